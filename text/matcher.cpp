// SPDX-License-Identifier: GPL-3.0-or-later
#define PCRE2_CODE_UNIT_WIDTH 8
#include "text/matcher.h"

#include <pcre2.h>

#include <array>
#include <cctype>
#include <cstring>

#include "io/byte_scan.h"
#include "text/case_table.h"
#include "text/text_errors.h"

namespace sieve {
namespace {

// pcre2_maketables's layout: the small letters, the other case, the class
// bit maps, and the byte kinds.
constexpr size_t kLcc = 0, kFcc = 256, kCbits = 512, kCtypes = 832, kTablesLength = 1088;
constexpr size_t kCbitSpace = 0, kCbitXdigit = 32, kCbitDigit = 64, kCbitUpper = 96,
                 kCbitLower = 128, kCbitWord = 160, kCbitGraph = 192, kCbitPrint = 224,
                 kCbitPunct = 256, kCbitCntrl = 288;
constexpr unsigned char kCtypeSpace = 0x01, kCtypeLetter = 0x02, kCtypeSmall = 0x04,
                        kCtypeDigit = 0x08, kCtypeWord = 0x10;

using Tables = std::array<unsigned char, kTablesLength>;

Tables makeTables(Encoding e) {
  const CaseTable& c = caseTable(e);
  Tables t{};
  for (unsigned b = 0; b < 256; ++b) {
    const std::uint16_t k = c.classes[b];
    const bool small = (k & ByteClass::kSmall) != 0;
    const bool word = (k & (ByteClass::kLetter | ByteClass::kDigit)) != 0 || b == '_';
    t[kLcc + b] = c.small[b];
    t[kFcc + b] = small ? c.capital[b] : c.small[b];
    const auto set = [&](size_t map, bool on) {
      if (on) t[kCbits + map + b / 8] |= static_cast<unsigned char>(1u << (b % 8));
    };
    set(kCbitSpace, (k & ByteClass::kSpace) != 0);
    set(kCbitXdigit, (k & ByteClass::kXdigit) != 0);
    set(kCbitDigit, (k & ByteClass::kDigit) != 0);
    set(kCbitUpper, (k & ByteClass::kCapital) != 0);
    set(kCbitLower, small);
    set(kCbitWord, word);
    set(kCbitGraph, (k & ByteClass::kGraph) != 0);
    set(kCbitPrint, (k & ByteClass::kPrint) != 0);
    set(kCbitPunct, (k & ByteClass::kPunct) != 0);
    set(kCbitCntrl, (k & ByteClass::kCntrl) != 0);
    unsigned char type = 0;
    if ((k & ByteClass::kSpace) != 0) type |= kCtypeSpace;
    if ((k & ByteClass::kLetter) != 0) type |= kCtypeLetter;
    if (small) type |= kCtypeSmall;
    if ((k & ByteClass::kDigit) != 0) type |= kCtypeDigit;
    if (word) type |= kCtypeWord;
    t[kCtypes + b] = type;
  }
  return t;
}

// A thread's match data, match context and JIT stack: a match allocates
// nothing.
struct Scratch {
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
  Scratch() { pcre2_jit_stack_assign(context, nullptr, stack); }
  ~Scratch() {
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

std::string pcre2Message(int code) {
  std::array<PCRE2_UCHAR, 256> text{};
  const int n = pcre2_get_error_message(code, text.data(), text.size());
  return n < 0 ? "error " + std::to_string(code)
               : std::string(reinterpret_cast<const char*>(text.data()), static_cast<size_t>(n));
}

// The length of the UTF-8 character that starts at `s[i]` (1 for a byte
// that starts none).
size_t charLength(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  const size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

constexpr std::string_view kYoLetters[] = {"е", "ё", "Е", "Ё"};
constexpr std::string_view kYoClass = "еёЕЁ";

bool isYoLetter(std::string_view s, size_t i) {
  for (std::string_view l : kYoLetters) {
    if (s.substr(i, l.size()) == l) return true;
  }
  return false;
}

// How much of a long line a pattern carries over from piece to piece.
constexpr size_t kPatternCarry = 64 * 1024;

}  // namespace

PatternError::PatternError(const std::string& pattern, size_t offset, const std::string& reason)
    : Error(std::string(kPatternError), {pattern, std::to_string(offset), reason}) {}

const unsigned char* pcre2TablesFor(Encoding e) {
  static const auto all = [] {
    std::array<Tables, kEncodings.size()> t{};
    for (Encoding x : kEncodings) {
      if (isSingleByte(x)) t[static_cast<size_t>(x)] = makeTables(x);
    }
    return t;
  }();
  return all[static_cast<size_t>(e)].data();
}

std::string patternFor(std::string_view utf8, bool ignoreCase, bool regex) {
  std::string out;
  if (!regex) {
    // Every ASCII mark escaped stands for itself; letters, digits and the
    // rest of Unicode do already.
    for (size_t i = 0; i < utf8.size(); ++i) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (ignoreCase && isYoLetter(utf8, i)) {
        out += "[" + std::string(kYoClass) + "]";
        i += 1;  // the letters are two bytes
        continue;
      }
      if (c < 0x80 && !std::isalnum(c)) out += '\\';
      out += static_cast<char>(c);
    }
    return out;
  }
  if (!ignoreCase) return std::string(utf8);
  // Ignoring case, each of е ё Е Ё becomes the class of the four: outside a
  // class as a class, inside one as its four members, within \Q...\E by
  // leaving the quote for it. A letter that is an end of a range stays.
  bool inClass = false, quoted = false;
  for (size_t i = 0; i < utf8.size();) {
    if (quoted) {
      if (utf8.substr(i, 2) == "\\E") {
        quoted = false;
        out += "\\E";
        i += 2;
      } else if (isYoLetter(utf8, i)) {
        out += "\\E[" + std::string(kYoClass) + "]\\Q";
        i += 2;
      } else {
        out += utf8[i++];
      }
      continue;
    }
    const char c = utf8[i];
    if (c == '\\' && i + 1 < utf8.size()) {
      if (utf8[i + 1] == 'Q') quoted = true;
      const size_t n = 1 + charLength(utf8, i + 1);
      out.append(utf8.substr(i, n));
      i += n;
      continue;
    }
    if (!inClass && c == '[') {
      inClass = true;
      out += c;
      ++i;
      if (i < utf8.size() && utf8[i] == '^') out += utf8[i++];
      if (i < utf8.size() && utf8[i] == ']') out += utf8[i++];  // a ']' first stands for itself
      continue;
    }
    if (inClass && c == '[' && utf8.substr(i, 2) == "[:") {
      const size_t close = utf8.find(":]", i + 2);
      if (close != std::string_view::npos) {
        out.append(utf8.substr(i, close + 2 - i));
        i = close + 2;
        continue;
      }
    }
    if (inClass && c == ']') inClass = false;
    if (isYoLetter(utf8, i)) {
      const bool rangeEnd =
          inClass && ((i > 0 && utf8[i - 1] == '-') || (i + 2 < utf8.size() && utf8[i + 2] == '-'));
      if (rangeEnd) {
        out.append(utf8.substr(i, 2));
      } else {
        out += inClass ? std::string(kYoClass) : "[" + std::string(kYoClass) + "]";
      }
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

struct TermTest::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

TermTest::TermTest(std::string_view utf8, Encoding e, bool ignoreCase, bool regex) : text_(utf8) {
  if (!regex && !ignoreCase) {
    std::optional<std::string> bytes = encode(utf8, e);
    if (!bytes) throw UnencodableText(text_, encodingName(e));
    never_ = bytes->find_first_of("\r\n\x1A") != std::string::npos;
    literal_.emplace(*bytes, e);
    return;
  }
  // A literal in any case holds no CR or LF either where a line's text can.
  never_ = !regex && utf8.find_first_of("\r\n\x1A") != std::string_view::npos;
  perLine_ = regex;
  const std::string pattern = patternFor(utf8, ignoreCase, regex);
  std::optional<std::string> bytes =
      e == Encoding::kUtf8 ? std::optional(pattern) : encode(pattern, e);
  if (!bytes) throw UnencodableText(text_, encodingName(e));
  uint32_t options = ignoreCase ? PCRE2_CASELESS : 0;
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (e == Encoding::kUtf8) {
    options |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  } else {
    pcre2_set_character_tables(context, pcre2TablesFor(e));
  }
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(bytes->data()), bytes->size(),
                                   options, &error, &offset, context);
  pcre2_compile_context_free(context);
  if (code == nullptr) {
    // The offset in characters: in UTF-8 PCRE2 counts bytes.
    size_t at = offset;
    if (e == Encoding::kUtf8) {
      at = 0;
      for (size_t i = 0; i < offset && i < bytes->size(); ++i) {
        at += (static_cast<unsigned char>((*bytes)[i]) & 0xC0) != 0x80;
      }
    }
    throw PatternError(text_, at, pcre2Message(error));
  }
  auto held = std::make_shared<Code>();
  held->code = code;
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without the JIT it is matched all the same
  code_ = std::move(held);
}

bool TermTest::matches(std::string_view subject, size_t from, size_t* begin, size_t* end) const {
  Scratch& s = scratch();
  const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), from, 0, s.data, s.context);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) throw Error(std::string(kMatchFailed), {text_, pcre2Message(rc)});
  if (begin != nullptr) {
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(s.data);
    *begin = v[0];
    *end = v[1];
  }
  return true;
}

bool TermTest::in(std::string_view line) const {
  if (never_) return false;
  if (literal_) return literal_->in(line);
  return matches(line, 0, nullptr, nullptr);
}

size_t TermTest::firstIn(const char* run, size_t n) const {
  if (never_) return npos;
  if (literal_) return literal_->find(run, n);
  if (!perLine_) {
    size_t begin = 0, end = 0;
    return matches(std::string_view(run, n), 0, &begin, &end) ? begin : npos;
  }
  for (size_t at = 0; at < n;) {
    const void* lf = std::memchr(run + at, kLf, n - at);
    const size_t next = lf ? static_cast<size_t>(static_cast<const char*>(lf) - run) + 1 : n;
    size_t length = next - at - (lf ? 1 : 0);
    if (length > 0 && run[at + length - 1] == kCr) --length;
    if (matches(std::string_view(run + at, length), 0, nullptr, nullptr)) return at;
    at = next;
  }
  return npos;
}

size_t TermTest::longest() const {
  if (literal_) return literal_->longest();
  return perLine_ ? kPatternCarry : text_.size() * 4 + 1;
}

std::optional<std::pair<size_t, size_t>> TermTest::occurrence(std::string_view line,
                                                              size_t from) const {
  if (never_) return std::nullopt;
  if (literal_) {
    if (from > line.size()) return std::nullopt;
    const size_t at = literal_->find(line.data() + from, line.size() - from);
    if (at == npos) return std::nullopt;
    return std::pair(from + at, from + at + literal_->needle().size());
  }
  while (from <= line.size()) {
    size_t begin = 0, end = 0;
    if (!matches(line, from, &begin, &end)) return std::nullopt;
    if (end > begin) return std::pair(begin, end);
    from = begin + 1;  // an empty match marks nothing: on from the next byte
  }
  return std::nullopt;
}

QueryTest::QueryTest(const Query& q, Encoding e) {
  terms_.reserve(q.containing.size() + q.notContaining.size());
  for (const std::string& t : q.containing) terms_.push_back(termFor(t, e, q));
  for (const std::string& t : q.notContaining) terms_.push_back(termFor(t, e, q));
  required_ = q.containing.size();
}

}  // namespace sieve
