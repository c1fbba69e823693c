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
#include <new>
#include <utility>
#include <vector>

#include "io/byte_scan.h"
#include "text/case_table.h"
#include "text/pcre2_compile.h"
#include "text/text_errors.h"
#include "text/yo_as_e.h"

namespace sieve {
namespace {

// pcre2_maketables's layout: the small letters, the other case, the class
// bit maps, and the byte kinds.
constexpr size_t kLcc = 0, kFcc = 256, kCbits = 512, kCtypes = 832, kTablesLength = 1088;
// Each class map has one bit per byte value, 32 bytes in all, so the offsets step by 32. The ten
// maps take 320 bytes and fill the space from kCbits to kCtypes exactly.
constexpr size_t kCbitSpace = 0, kCbitXdigit = 32, kCbitDigit = 64, kCbitUpper = 96,
                 kCbitLower = 128, kCbitWord = 160, kCbitGraph = 192, kCbitPrint = 224,
                 kCbitPunct = 256, kCbitCntrl = 288;
// The library reads these bits straight from the table, so the values have to agree with its own.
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
    // Only a small letter maps to its capital here; any other byte takes its entry in c.small,
    // which turns a capital the other way.
    t[kFcc + b] = small ? c.capital[b] : c.small[b];
    const auto set = [&](size_t map, bool on) {
      // The lowest bit stands for the lowest byte value: 'A' is 65, so it sets bit 1 of byte 8 in
      // the map.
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
  MatchRoom room{1};
  std::string folded;  // a line with ё read as е, ignoring case
};

// Match data may not be shared by matches that run at the same time, so each thread has its own.
// The next match on the thread overwrites the offsets, which must be read before it.
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

std::string pcre2Message(int code) {
  std::array<PCRE2_UCHAR, 256> text{};
  const int n = pcre2_get_error_message(code, text.data(), text.size());
  // A negative result means the code is unknown or the message did not fit, and then the bare
  // number has to do.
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

}  // namespace

PatternError::PatternError(const std::string& pattern, size_t offset, const std::string& reason)
    : Error(std::string(kPatternError), {pattern, std::to_string(offset), reason}) {}

// Built on first use and kept until the program ends: a compiled pattern goes on pointing to its
// tables and does not copy them. The entry of an encoding that is not single-byte stays zeroed,
// and TermTest does not ask for it.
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

pcre2_code* compileFor(std::string_view bytes, Encoding e, uint32_t options, int& error,
                       PCRE2_SIZE& offset) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (context == nullptr) throw std::bad_alloc();
  if (e == Encoding::kUtf8) {
    options |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  } else {
    pcre2_set_character_tables(context, pcre2TablesFor(e));
  }
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(bytes.data()), bytes.size(),
                                   options, &error, &offset, context);
  pcre2_compile_context_free(context);
  return code;
}

std::string patternFor(std::string_view utf8, bool ignoreCase, bool regex, Encoding e) {
  return rewriteForPcre2(utf8, ignoreCase, regex, e).pattern;
}

struct TermTest::Code {
  pcre2_code* code = nullptr;
  std::optional<YoAsE> yoAsE;  // ignoring case: ё and Ё in a line are read as е and Е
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
  PatternRewrite rewritten = rewriteForPcre2(utf8, ignoreCase, regex, e);
  const uint32_t options = ignoreCase ? PCRE2_CASELESS : 0;
  int error = 0;
  PCRE2_SIZE offset = 0;
  const auto compile = [&](const std::string& pattern, uint32_t with) -> pcre2_code* {
    std::optional<std::string> bytes =
        e == Encoding::kUtf8 ? std::optional(pattern) : encode(pattern, e);
    if (!bytes) throw UnencodableText(text_, encodingName(e));
    pcre2_code* code = compileFor(*bytes, e, with, error, offset);
    if (code != nullptr && e != Encoding::kUtf8 && startUnitsMissTheOtherCase(code, e)) {
      pcre2_code_free(code);
      code = compileFor(*bytes, e, with | PCRE2_NO_START_OPTIMIZE, error, offset);
    }
    return code;
  };
  pcre2_code* code = compile(rewritten.pattern, options);
  if (code == nullptr && rewritten.yo == YoWay::kInPattern && ignoreCase) {
    // The error as the pattern given tells it, through the rewrite that
    // changes no length.
    rewritten = rewriteForPcre2(utf8, ignoreCase, regex, e, YoWay::kInLines);
    code = compile(rewritten.pattern, options);
  }
  const std::string& pattern = rewritten.pattern;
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
  if (rewritten.yo == YoWay::kInLines) held->yoAsE.emplace(e);
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without the JIT it is matched all the same
  code_ = std::move(held);
}

bool TermTest::matches(std::string_view subject, size_t from, size_t* begin, size_t* end) const {
  if (code_->yoAsE) subject = code_->yoAsE->apply(subject, scratch().folded);
  return matchesAsRead(subject, from, begin, end);
}

bool TermTest::matchesAsRead(std::string_view subject, size_t from, size_t* begin,
                             size_t* end) const {
  Scratch& s = scratch();
  const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), from, 0, s.room.data, s.room.context);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) throw Error(std::string(kMatchFailed), {text_, pcre2Message(rc)});
  if (begin != nullptr) {
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(s.room.data);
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
  // A literal in any case has no line feed in it, or never_ would be set, so a hit cannot span two
  // lines and the run is searched in one call.
  if (!perLine_) {
    size_t begin = 0, end = 0;
    return matches(std::string_view(run, n), 0, &begin, &end) ? begin : npos;
  }
  for (size_t at = 0; at < n;) {
    const void* lf = std::memchr(run + at, kLf, n - at);
    const size_t next = lf ? static_cast<size_t>(static_cast<const char*>(lf) - run) + 1 : n;
    // The line's text is cut free of its ending, so that $ and \s do not meet the CR or LF: for
    // "ab\r\n" the length goes from 3 to 2. The last line may lack its LF.
    size_t length = next - at - (lf ? 1 : 0);
    if (length > 0 && run[at + length - 1] == kCr) --length;
    if (matches(std::string_view(run + at, length), 0, nullptr, nullptr)) return at;
    at = next;
  }
  return npos;
}

bool TermTest::inWhole(WholeLine& line) const {
  if (never_) return false;
  if (literal_) return literal_->in(line.text());
  return matchesAsRead(code_->yoAsE ? line.yoAsE(*code_->yoAsE) : line.text(), 0, nullptr, nullptr);
}

size_t TermTest::longest() const {
  if (literal_) return literal_->longest();
  return perLine_ ? 0 : text_.size() * 4 + 1;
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
  // Empty matches are stepped over: a* on "baa" matches emptily at 0, and the search from 1 then
  // gives 1 to 3. An offset equal to the line's length is still tried, and the loop ends after it.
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
