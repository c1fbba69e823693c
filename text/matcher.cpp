// SPDX-License-Identifier: GPL-3.0-or-later
#define PCRE2_CODE_UNIT_WIDTH 8
#include "text/matcher.h"

#include <pcre2.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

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
  std::string folded;  // a line with ё read as е, ignoring case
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

// Whether the code's first or last code unit is byte 0xFF and that byte is
// a letter with another case. The library's 8-bit compiler marks such a
// unit as caseless only below 0xFF (so in 10.42), and its quick checks
// before a match then look for 0xFF alone and pass over lines that hold the
// other case (ДНЯ for дня in windows-1251; also a class [яЯ], which it
// makes one caseless letter). Without those checks the match itself is
// right; they are left off only for such a pattern.
bool startUnitsMissTheOtherCase(const pcre2_code* code, Encoding e) {
  if (caseTable(e).small[0xFF] == 0xFF && caseTable(e).capital[0xFF] == 0xFF) return false;
  for (const auto& [type, unit] : {std::pair{PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT},
                                   std::pair{PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT}}) {
    uint32_t set = 0, value = 0;
    if (pcre2_pattern_info(code, type, &set) == 0 && set == 1 &&
        pcre2_pattern_info(code, unit, &value) == 0 && value == 0xFF) {
      return true;
    }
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

namespace {

// Ignoring case, ё is е: the lines are matched with each ё and Ё read as е
// and Е (Subject below), and the pattern has each ё and Ё that stands for
// the letter written as е and Е. Both keep every length, so the offsets of
// a match are the line's. The pattern is read as PCRE2 reads it, so that
// only what stands for the letter changes: a literal, a member of a class,
// a quoted one, an escape that gives its code (\x{451}, \xB8 in
// windows-1251); a range that begins or ends at it stays, with е added to
// its class.
struct Rewrite {
  std::string pattern;
  std::vector<size_t> from;  // for each byte of `pattern`, and its end, the given pattern's byte

  // `bytes` in the place of the given pattern's bytes from `at` on.
  void put(std::string_view bytes, size_t at) {
    pattern.append(bytes);
    from.insert(from.end(), bytes.size(), at);
  }
  // The given pattern's bytes [begin, end) as they are.
  void keep(std::string_view given, size_t begin, size_t end) {
    pattern.append(given.substr(begin, end - begin));
    for (size_t i = begin; i < end; ++i) from.push_back(i);
  }
};

// The code point of the UTF-8 character at `s[i]`, `n` bytes long.
char32_t codeAt(std::string_view s, size_t i, size_t n) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  switch (n) {
    case 1: return b(0);
    case 2: return char32_t{b(0) & 0x1Fu} << 6 | (b(1) & 0x3Fu);
    case 3: return char32_t{b(0) & 0x0Fu} << 12 | char32_t{b(1) & 0x3Fu} << 6 | (b(2) & 0x3Fu);
    default:
      return char32_t{b(0) & 0x07u} << 18 | char32_t{b(1) & 0x3Fu} << 12 |
             char32_t{b(2) & 0x3Fu} << 6 | (b(3) & 0x3Fu);
  }
}

// е or Е for ё or Ё; empty for any other.
std::string_view plainYo(char32_t c) {
  return c == U'ё' ? std::string_view("е") : c == U'Ё' ? std::string_view("Е") : "";
}

// One item of a pattern: its bytes [begin, end) and the character it
// stands for, when it stands for one (0 when not: an escape of a kind, a
// class name).
struct Item {
  size_t begin, end;
  char32_t code;
};

class PatternReader {
 public:
  PatternReader(std::string_view p, Encoding e) : p_(p), e_(e) {}

  Rewrite run() {
    for (size_t i = 0; i < p_.size();) {
      if (quoted_) {
        i = quotedItem(i);
      } else if (p_[i] == '[') {
        i = readClass(i);
      } else if (p_.substr(i, 3) == "(?#") {
        const size_t close = p_.find(')', i);  // a comment: as it is
        const size_t end = close == std::string_view::npos ? p_.size() : close + 1;
        out_.keep(p_, i, end);
        i = end;
      } else if (p_.substr(i, 2) == "\\Q") {
        quoted_ = true;
        out_.keep(p_, i, i + 2);
        i += 2;
      } else {
        const Item item = readItem(i);
        putItem(item);
        i = item.end;
      }
    }
    out_.from.push_back(p_.size());
    return std::move(out_);
  }

 private:
  // Within \Q...\E: each character stands for itself.
  size_t quotedItem(size_t i) {
    if (p_.substr(i, 2) == "\\E") {
      quoted_ = false;
      out_.keep(p_, i, i + 2);
      return i + 2;
    }
    const size_t n = charLength(p_, i);
    putItem({i, i + n, codeAt(p_, i, n)});
    return i + n;
  }

  void putItem(const Item& item) {
    const std::string_view plain = plainYo(item.code);
    if (!plain.empty()) {
      out_.put(plain, item.begin);
      return;
    }
    // An escape of more than one character: a name in it (\k<ёж>) is
    // written as where the group is named, with е.
    for (size_t i = item.begin; i < item.end;) {
      const size_t n = charLength(p_, i);
      const std::string_view inName = item.code == 0 ? plainYo(codeAt(p_, i, n)) : "";
      if (inName.empty()) {
        out_.keep(p_, i, i + n);
      } else {
        out_.put(inName, i);
      }
      i += n;
    }
  }

  static bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

  // The character a code given in an escape stands for: in UTF-8 the code
  // point, in a single-byte encoding the byte's character.
  char32_t character(unsigned long code) const {
    if (e_ == Encoding::kUtf8) return static_cast<char32_t>(code);
    if (code > 0xFF) return 0;  // no byte: PCRE2 refuses it
    const std::string one = decode(std::string(1, static_cast<char>(code)), e_);
    return codeAt(one, 0, std::min<size_t>(one.size(), 4));
  }

  // The item at `i` outside \Q...\E: an escape, or one character.
  Item readItem(size_t i) const {
    if (p_[i] != '\\' || i + 1 == p_.size()) {
      const size_t n = charLength(p_, i);
      return {i, i + n, codeAt(p_, i, n)};
    }
    const char c = p_[i + 1];
    // \x{HHH}, \o{OOO}, \N{U+HHH}, and the braced or bracketed names and
    // properties, whose insides are no pattern.
    const auto braced = [&](size_t open, int base) -> Item {
      const char closer = p_[open] == '{' ? '}' : p_[open] == '<' ? '>' : '\'';
      const size_t close = p_.find(closer, open + 1);
      if (close == std::string_view::npos) return {i, i + 2, 0};
      if (base == 0) return {i, close + 1, 0};
      size_t digits = open + 1;
      if (p_.substr(digits, 2) == "U+") digits += 2;
      const std::string text(p_.substr(digits, close - digits));
      char* stop = nullptr;
      const unsigned long code = std::strtoul(text.c_str(), &stop, base);
      const bool whole = !text.empty() && stop == text.c_str() + text.size();
      return {i, close + 1, whole ? character(code) : 0};
    };
    if (c == 'x' && i + 2 < p_.size() && p_[i + 2] == '{') return braced(i + 2, 16);
    if (c == 'x') {
      size_t end = i + 2;
      while (end < p_.size() && end < i + 4 && isHex(p_[end])) ++end;
      const std::string text(p_.substr(i + 2, end - i - 2));
      return {i, end, character(text.empty() ? 0 : std::strtoul(text.c_str(), nullptr, 16))};
    }
    if (c == 'o' && i + 2 < p_.size() && p_[i + 2] == '{') return braced(i + 2, 8);
    if (c == 'N' && p_.substr(i + 2, 3) == "{U+") return braced(i + 2, 16);
    if (std::strchr("pPgkN", c) != nullptr && i + 2 < p_.size() &&
        std::strchr("{<'", p_[i + 2]) != nullptr) {
      return braced(i + 2, 0);
    }
    if (c == 'c' && i + 2 < p_.size()) return {i, i + 2 + charLength(p_, i + 2), 0};
    const size_t n = charLength(p_, i + 1);
    // A backslash before a character that is no ASCII letter or digit
    // makes it stand for itself.
    const char32_t code = codeAt(p_, i + 1, n);
    return {i, i + 1 + n, std::isalnum(static_cast<unsigned char>(c)) != 0 ? 0 : code};
  }

  // A class from its '[' to its ']': its members one by one, a range's
  // ends kept as they are.
  size_t readClass(size_t i) {
    out_.put("[", i);
    ++i;
    if (i < p_.size() && p_[i] == '^') out_.put("^", i++);
    bool first = true;  // a ']' first stands for itself
    bool addPlain = false;
    bool inQuote = false;
    while (i < p_.size()) {
      if (inQuote) {
        if (p_.substr(i, 2) == "\\E") {
          inQuote = false;
          out_.keep(p_, i, i + 2);
          i += 2;
          continue;
        }
        const size_t n = charLength(p_, i);
        putItem({i, i + n, codeAt(p_, i, n)});
        i += n;
        first = false;
        continue;
      }
      if (p_.substr(i, 2) == "\\Q") {
        inQuote = true;
        out_.keep(p_, i, i + 2);
        i += 2;
        continue;
      }
      if (p_.substr(i, 2) == "\\E") {  // an \E without \Q is nothing
        out_.keep(p_, i, i + 2);
        i += 2;
        continue;
      }
      if (p_[i] == ']' && !first) {
        if (addPlain) out_.put("е", i);  // the letter of a range's end, as lines are read
        out_.put("]", i);
        return i + 1;
      }
      first = false;
      if (p_.substr(i, 2) == "[:" || p_.substr(i, 2) == "[=" || p_.substr(i, 2) == "[.") {
        const std::string closer = std::string(1, p_[i + 1]) + "]";
        const size_t close = p_.find(closer, i + 2);
        if (close != std::string_view::npos) {
          out_.keep(p_, i, close + 2);
          i = close + 2;
          continue;
        }
      }
      const Item low = readItem(i);
      const size_t dash = low.end;
      if (dash + 1 < p_.size() && p_[dash] == '-' && p_[dash + 1] != ']' &&
          p_.substr(dash + 1, 2) != "[:" && p_.substr(dash + 1, 2) != "\\Q") {
        const Item high = readItem(dash + 1);
        out_.keep(p_, low.begin, high.end);
        addPlain = addPlain || !plainYo(low.code).empty() || !plainYo(high.code).empty();
        i = high.end;
        continue;
      }
      putItem(low);
      i = low.end;
    }
    return i;  // not closed: PCRE2 says so
  }

  std::string_view p_;
  Encoding e_;
  Rewrite out_;
  bool quoted_ = false;
};

Rewrite rewrite(std::string_view utf8, bool ignoreCase, bool regex, Encoding e) {
  Rewrite r;
  if (!regex) {
    // Every ASCII mark escaped stands for itself; letters, digits and the
    // rest of Unicode do already.
    for (size_t i = 0; i < utf8.size();) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      const size_t n = charLength(utf8, i);
      const std::string_view plain = ignoreCase ? plainYo(codeAt(utf8, i, n)) : "";
      if (!plain.empty()) {
        r.put(plain, i);
      } else {
        if (c < 0x80 && !std::isalnum(c)) r.put("\\", i);
        r.keep(utf8, i, i + n);
      }
      i += n;
    }
    r.from.push_back(utf8.size());
    return r;
  }
  if (!ignoreCase) {
    r.keep(utf8, 0, utf8.size());
    r.from.push_back(utf8.size());
    return r;
  }
  return PatternReader(utf8, e).run();
}

}  // namespace

std::string patternFor(std::string_view utf8, bool ignoreCase, bool regex, Encoding e) {
  return rewrite(utf8, ignoreCase, regex, e).pattern;
}

// The offset of the first ё (D1 91) or Ё (D0 81) in UTF-8 bytes, or npos.
// Eight bytes at a time: their second bytes follow half the Cyrillic
// letters' first bytes, so a search for either byte stops too often.
size_t firstYoInUtf8(const char* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
  // 0x80 in each byte of `v` that is 0, and 0 in the others, exactly.
  const auto zeros = [](uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
  const auto at = [&](size_t i) { return static_cast<unsigned char>(p[i]); };
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t leadD1 = 0, leadD0 = 0;  // the byte before the word was D1 or D0: 0x80
    for (; i + 8 <= n; i += 8) {
      uint64_t w = 0;
      std::memcpy(&w, p + i, 8);
      const uint64_t d1 = zeros(w ^ (kOnes * 0xD1)), d0 = zeros(w ^ (kOnes * 0xD0));
      const uint64_t hit = (zeros(w ^ (kOnes * 0x91)) & (d1 << 8 | leadD1)) |
                           (zeros(w ^ (kOnes * 0x81)) & (d0 << 8 | leadD0));
      if (hit != 0) return i + static_cast<size_t>(std::countr_zero(hit) / 8) - 1;
      leadD1 = d1 >> 56;
      leadD0 = d0 >> 56;
    }
    if (i > 0) --i;  // the last byte of the last word may lead a letter
  }
  for (; i + 1 < n; ++i) {
    if ((at(i) == 0xD1 && at(i + 1) == 0x91) || (at(i) == 0xD0 && at(i + 1) == 0x81)) return i;
  }
  return std::string_view::npos;
}

// The bytes of ё, Ё, е and Е in an encoding; ё and Ё are matched as the
// other two ignoring case.
struct YoBytes {
  std::string yo, capitalYo, e, capitalE;
};

YoBytes yoBytes(Encoding e) {
  const auto in = [&](std::string_view utf8) { return encode(utf8, e).value_or(""); };
  return {in("ё"), in("Ё"), in("е"), in("Е")};
}

struct TermTest::Code {
  pcre2_code* code = nullptr;
  bool foldYo = false;  // ignoring case: ё and Ё in a line are read as е and Е
  bool utf8 = false;
  YoBytes bytes;
  ~Code() { pcre2_code_free(code); }

  // `subject`, or a copy in `buffer` with ё and Ё as е and Е when it holds
  // them: the same length, so a match's offsets stand in the line.
  std::string_view folded(std::string_view subject, std::string& buffer) const {
    const auto next = [&](const char* p, size_t n) -> size_t {
      if (utf8) return firstYoInUtf8(p, n);
      const char* a =
          bytes.yo.size() == 1 ? static_cast<const char*>(std::memchr(p, bytes.yo[0], n)) : nullptr;
      const char* b = bytes.capitalYo.size() == 1
                          ? static_cast<const char*>(std::memchr(
                                p, bytes.capitalYo[0], a ? static_cast<size_t>(a - p) : n))
                          : nullptr;
      const char* first = b != nullptr ? b : a;
      return first == nullptr ? std::string_view::npos : static_cast<size_t>(first - p);
    };
    size_t at = next(subject.data(), subject.size());
    if (at == std::string_view::npos) return subject;
    buffer.assign(subject);
    char* const data = buffer.data();
    while (at != std::string_view::npos) {
      const bool small = buffer.compare(at, bytes.yo.size(), bytes.yo) == 0;
      const std::string& to = small ? bytes.e : bytes.capitalE;
      std::memcpy(data + at, to.data(), to.size());
      at += to.size();
      const size_t more = next(data + at, buffer.size() - at);
      at = more == std::string_view::npos ? more : at + more;
    }
    return buffer;
  }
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
  const Rewrite rewritten = rewrite(utf8, ignoreCase, regex, e);
  const std::string& pattern = rewritten.pattern;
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
  const auto compile = [&](uint32_t with) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(bytes->data()), bytes->size(), with, &error,
                         &offset, context);
  };
  pcre2_code* code = compile(options);
  if (code != nullptr && e != Encoding::kUtf8 && startUnitsMissTheOtherCase(code, e)) {
    pcre2_code_free(code);
    code = compile(options | PCRE2_NO_START_OPTIMIZE);
  }
  pcre2_compile_context_free(context);
  if (code == nullptr) {
    // PCRE2 counts the bytes of what it was given: in UTF-8 those of the
    // pattern, in a single-byte encoding its characters. The offset told is
    // in characters of the pattern as given.
    size_t byte = offset;
    if (e != Encoding::kUtf8) {
      byte = 0;
      for (size_t k = 0; k < offset && byte < pattern.size(); ++k) {
        byte += charLength(pattern, byte);
      }
    }
    const size_t given = rewritten.from[std::min(byte, pattern.size())];
    size_t at = 0;
    for (size_t i = 0; i < given && i < utf8.size(); ++i) {
      at += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    }
    throw PatternError(text_, at, pcre2Message(error));
  }
  auto held = std::make_shared<Code>();
  held->code = code;
  // A literal without е matches a line with ё as е exactly when it matches
  // the line as it is: it is spared the copy.
  held->foldYo = ignoreCase && (regex || pattern.find("е") != std::string::npos ||
                                pattern.find("Е") != std::string::npos);
  held->utf8 = e == Encoding::kUtf8;
  if (ignoreCase) held->bytes = yoBytes(e);
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without the JIT it is matched all the same
  code_ = std::move(held);
}

bool TermTest::matches(std::string_view subject, size_t from, size_t* begin, size_t* end) const {
  Scratch& s = scratch();
  if (code_->foldYo) subject = code_->folded(subject, s.folded);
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
  for (const std::string& t : q.containing) terms_.emplace_back(t, e, q.ignoreCase, q.regex);
  for (const std::string& t : q.notContaining) terms_.emplace_back(t, e, q.ignoreCase, q.regex);
  required_ = q.containing.size();
}

}  // namespace sieve
