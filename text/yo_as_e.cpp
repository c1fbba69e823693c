// SPDX-License-Identifier: GPL-3.0-or-later
#define PCRE2_CODE_UNIT_WIDTH 8
#include "text/yo_as_e.h"

#include <pcre2.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "text/matcher.h"
#include "text/pcre2_compile.h"

namespace sieve {
namespace {

// The length of the UTF-8 character that starts at `s[i]` (1 for a byte
// that starts none).
size_t charLength(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  const size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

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

// The letters a class may hold of the two pairs, in their order.
constexpr std::array<std::string_view, 4> kPairs = {"е", "ё", "Е", "Ё"};

// Which of kPairs the class `klass` (after `prefix`, the pattern's leading
// verbs and its (?xx)) takes in their case, as PCRE2 compiles it for `e`;
// nothing when it does not compile alone.
std::optional<std::array<bool, 4>> classTakes(const std::string& prefix, std::string_view klass,
                                              Encoding e) {
  const std::string utf8 = prefix + std::string(klass);
  const std::optional<std::string> bytes =
      e == Encoding::kUtf8 ? std::optional(utf8) : encode(utf8, e);
  if (!bytes) return std::nullopt;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = compileFor(*bytes, e, PCRE2_ANCHORED | PCRE2_ENDANCHORED, error, offset);
  if (code == nullptr) return std::nullopt;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  std::array<bool, 4> takes{};
  for (size_t k = 0; k < kPairs.size(); ++k) {
    const std::optional<std::string> letter = encode(kPairs[k], e);
    takes[k] = letter && pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(letter->data()),
                                     letter->size(), 0, 0, data, nullptr) > 0;
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return takes;
}

class PatternReader {
 public:
  PatternReader(std::string_view p, Encoding e, YoWay way) : p_(p), e_(e), way_(way) {}

  // The rewrite; nothing when kInPattern cannot give the matches kInLines
  // gives.
  std::optional<PatternRewrite> run() {
    // Verbs at the start ((*UTF), (*UCP)) set how a class is read: a class
    // asked alone gets them too.
    for (size_t i = 0; p_.substr(i, 2) == "(*";) {
      const size_t close = p_.find(')', i);
      if (close == std::string_view::npos) break;
      verbs_.append(p_.substr(i, close + 1 - i));
      i = close + 1;
    }
    for (size_t i = 0; i < p_.size() && !refused_;) {
      if (quoted_) {
        i = quotedItem(i);
      } else if (p_[i] == '[') {
        i = classTakingBoth(i);
      } else if (p_.substr(i, 3) == "(?#" || (extended_ != 0 && p_[i] == '#')) {
        // A comment, to its ')' or, in (?x), to the line's end: as it is.
        const size_t close = p_.find(p_[i] == '#' ? '\n' : ')', i);
        const size_t end = close == std::string_view::npos ? p_.size() : close + 1;
        out_.keep(p_, i, end);
        i = end;
      } else if (p_.substr(i, 2) == "\\Q") {
        quoted_ = true;
        out_.keep(p_, i, i + 2);
        i += 2;
      } else if (p_[i] == '(') {
        i = openGroup(i);
      } else if (p_[i] == ')') {
        if (!groups_.empty()) {
          extended_ = groups_.back();
          groups_.pop_back();
        }
        out_.keep(p_, i, i + 1);
        ++i;
      } else {
        const Item item = readItem(i);
        refused_ = way_ == YoWay::kInPattern && comparesText(item);
        putItem(item);
        i = item.end;
      }
    }
    if (refused_) return std::nullopt;
    out_.from.push_back(p_.size());
    out_.yo = way_;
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
    if (way_ == YoWay::kInPattern) {
      const bool small = item.code == U'е' || item.code == U'ё';
      if (small || item.code == U'Е' || item.code == U'Ё') {
        const std::string_view both = small ? "[её]" : "[ЕЁ]";
        out_.put(quoted_ ? "\\E" + std::string(both) + "\\Q" : both, item.begin);
      } else {
        out_.keep(p_, item.begin, item.end);
      }
      return;
    }
    if (!plain.empty()) {
      out_.put(plain, item.begin);
      return;
    }
    // An escape of more than one character: a name in it (\k<ёж>) is
    // written as where the group is named, with е.
    putName(item.begin, item.end, item.code == 0);
  }

  // The bytes [begin, end) of a name, or of what holds one; kInLines
  // writes a ё of a name е, as a name is written everywhere it stands.
  void putName(size_t begin, size_t end, bool name = true) {
    for (size_t i = begin; i < end;) {
      const size_t n = charLength(p_, i);
      const std::string_view inName =
          name && way_ == YoWay::kInLines ? plainYo(codeAt(p_, i, n)) : "";
      if (inName.empty()) {
        out_.keep(p_, i, i + n);
      } else {
        out_.put(inName, i);
      }
      i += n;
    }
  }

  // Whether an item compares the text itself, which kInPattern cannot
  // make take both letters: a back reference, a callout's text, a code
  // unit alone.
  bool comparesText(const Item& item) const {
    if (p_[item.begin] != '\\' || item.end < item.begin + 2) return false;
    const char c = p_[item.begin + 1];
    const char next = item.begin + 2 < p_.size() ? p_[item.begin + 2] : '\0';
    return (c >= '1' && c <= '9') || c == 'k' || c == 'C' ||
           (c == 'g' && (std::isdigit(static_cast<unsigned char>(next)) != 0 || next == '-' ||
                         next == '+' || next == '{'));
  }

  // A group's opening at `i` ('('): the options it sets, kept for its
  // end; a name in it as a name.
  size_t openGroup(size_t i) {
    const size_t n = p_.size();
    const auto until = [&](char closer, size_t from) {
      const size_t close = p_.find(closer, from);
      return close == std::string_view::npos ? n : close;
    };
    if (p_.substr(i, 2) == "(*") {
      size_t k = i + 2;
      while (k < n && (std::isalpha(static_cast<unsigned char>(p_[k])) != 0 || p_[k] == '_')) ++k;
      const std::string_view name = p_.substr(i + 2, k - i - 2);
      // Verbs are written in capitals, assertions by name in small letters.
      const bool verb = name.empty() || std::isupper(static_cast<unsigned char>(name[0])) != 0;
      if (k < n && p_[k] == ':' && !verb) {  // (*pla:...), a group by its name
        groups_.push_back(extended_);
        out_.keep(p_, i, k + 1);
        return k + 1;
      }
      const size_t end = std::min(until(')', k) + 1, n);  // a verb, which closes no group
      putName(i, end);
      return end;
    }
    groups_.push_back(extended_);
    if (p_.substr(i, 2) != "(?") {
      out_.keep(p_, i, i + 1);
      return i + 1;
    }
    const size_t j = i + 2;
    size_t k = j;
    while (k < n && p_[k] != '\0' && std::strchr("imnsxJU^-", p_[k]) != nullptr) ++k;
    if (k < n && (p_[k] == ')' || p_[k] == ':')) {
      int set = extended_;
      bool off = false;
      for (size_t m = j; m < k; ++m) {
        if (p_[m] == '^') set = 0;
        if (p_[m] == '-') off = true;
        if (p_[m] != 'x') continue;
        const bool twice = m + 1 < k && p_[m + 1] == 'x';
        set = off ? 0 : std::max(set, twice ? 2 : 1);
        m += twice ? 1 : 0;
      }
      if (p_[k] == ')') {  // options for the rest of the group around
        groups_.pop_back();
      }
      extended_ = static_cast<std::uint8_t>(set);
      out_.keep(p_, i, k + 1);
      return k + 1;
    }
    const std::string_view kind = p_.substr(j, 2);
    size_t nameEnd = j;  // past the name that follows, where one does
    if (kind.starts_with("<") && kind != "<=" && kind != "<!") {
      nameEnd = until('>', j) + 1;
    } else if (kind.starts_with("'")) {
      nameEnd = until('\'', j + 1) + 1;
    } else if (kind == "P<") {
      nameEnd = until('>', j) + 1;
    } else if (kind == "P=" || kind == "P>" || kind.starts_with("&")) {
      refused_ = refused_ || (way_ == YoWay::kInPattern && kind == "P=");
      nameEnd = until(')', j);
    } else if (kind.starts_with("C")) {
      refused_ = refused_ || way_ == YoWay::kInPattern;
    } else if (kind.starts_with("(") && kind != "(?" && kind != "(*") {
      nameEnd = until(')', j) + 1;  // a condition by a group's name or number
    }
    nameEnd = std::min(nameEnd, n);
    if (nameEnd > j) {
      putName(i, nameEnd);
      return nameEnd;
    }
    out_.keep(p_, i, j);
    return j;
  }

  // A class with the pair added of which it takes one letter (both then,
  // or neither when it is negated): kInPattern keeps the class as it is;
  // kInLines writes its ё е (readClass), and the pair added makes a range
  // with ё inside take е, as its lines read ё.
  size_t classTakingBoth(size_t i) {
    const size_t at = out_.pattern.size();
    size_t end = 0;
    if (way_ == YoWay::kInLines) {
      end = readClass(i);
      if (!closed_) return end;  // PCRE2 tells the error
    } else {
      // Its end, as kInLines reads it.
      PatternRewrite kept = std::move(out_);
      out_ = {};
      way_ = YoWay::kInLines;
      end = readClass(i);
      way_ = YoWay::kInPattern;
      out_ = std::move(kept);
      if (!closed_) {
        refused_ = true;  // kInLines tells PCRE2's error
        return p_.size();
      }
      out_.keep(p_, i, end);
    }
    const std::string klass = out_.pattern.substr(at);
    const std::optional<std::array<bool, 4>> takes =
        classTakes(verbs_ + (extended_ == 2 ? "(?xx)" : ""), klass, e_);
    std::string add;
    if (takes && (*takes)[0] != (*takes)[1]) add += "её";
    if (takes && (*takes)[2] != (*takes)[3]) add += "ЕЁ";
    if (!takes || (!add.empty() && !encode(add, e_))) {
      // Not compiled alone: as kInLines reads it, or refused.
      refused_ = way_ == YoWay::kInPattern;
      return end;
    }
    if (add.empty()) return end;
    const bool negated = klass[1] == '^';
    const size_t head = negated ? 2 : 1;
    // The pair goes first in the class, unless what is first there would
    // change its meaning after them (a ']' or '-' first stands for itself;
    // in (?xx) a space may stand before them).
    const char first = klass[head];
    const bool inside = extended_ < 2 && first != ']' && first != '-' &&
                        !(first == '\\' && (klass[head + 1] == 'Q' || klass[head + 1] == 'E'));
    if (inside) {
      out_.insert(at + head, add, i + head);
    } else if (!negated) {
      out_.insert(at, "(?:", i);
      out_.put("|[" + add + "])", end);
    } else {
      out_.insert(at, "(?:(?![" + add + "])", i);
      out_.put(")", end);
    }
    return end;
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
    closed_ = false;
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
        closed_ = true;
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
  YoWay way_;
  PatternRewrite out_;
  std::string verbs_;                 // the pattern's leading verbs
  std::uint8_t extended_ = 0;         // 1 in (?x), 2 in (?xx)
  std::vector<std::uint8_t> groups_;  // extended_ outside each open group
  bool quoted_ = false;
  bool closed_ = false;   // the last class read ends with its ']'
  bool refused_ = false;  // kInPattern cannot give kInLines's matches
};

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

}  // namespace

PatternRewrite rewriteForPcre2(std::string_view utf8, bool ignoreCase, bool regex, Encoding e,
                               YoWay way) {
  PatternRewrite r;
  r.yo = ignoreCase ? way : YoWay::kInPattern;
  if (!regex) {
    // Every ASCII mark escaped stands for itself; letters, digits and the
    // rest of Unicode do already.
    for (size_t i = 0; i < utf8.size();) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      const size_t n = charLength(utf8, i);
      const char32_t code = codeAt(utf8, i, n);
      const std::string_view plain = ignoreCase ? plainYo(code) : "";
      const bool small = code == U'е' || code == U'ё';
      if (ignoreCase && way == YoWay::kInPattern && (small || code == U'Е' || code == U'Ё')) {
        r.put(small ? "[её]" : "[ЕЁ]", i);
      } else if (way == YoWay::kInLines && !plain.empty()) {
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
  if (way == YoWay::kInPattern) {
    if (std::optional<PatternRewrite> both = PatternReader(utf8, e, way).run()) return *both;
  }
  return *PatternReader(utf8, e, YoWay::kInLines).run();
}

PatternRewrite rewriteForPcre2(std::string_view utf8, bool ignoreCase, bool regex, Encoding e) {
  return rewriteForPcre2(utf8, ignoreCase, regex, e, YoWay::kInPattern);
}

YoAsE::YoAsE(Encoding e) : utf8_(e == Encoding::kUtf8) {
  const auto in = [&](std::string_view utf8) { return encode(utf8, e).value_or(""); };
  yo_ = in("ё");
  capitalYo_ = in("Ё");
  e_ = in("е");
  capitalE_ = in("Е");
}

size_t YoAsE::next(const char* p, size_t n) const {
  if (utf8_) return firstYoInUtf8(p, n);
  const char* a = yo_.size() == 1 ? static_cast<const char*>(std::memchr(p, yo_[0], n)) : nullptr;
  const char* b = capitalYo_.size() == 1
                      ? static_cast<const char*>(
                            std::memchr(p, capitalYo_[0], a ? static_cast<size_t>(a - p) : n))
                      : nullptr;
  const char* first = b != nullptr ? b : a;
  return first == nullptr ? std::string_view::npos : static_cast<size_t>(first - p);
}

std::string_view YoAsE::apply(std::string_view subject, std::string& buffer) const {
  const size_t at = next(subject.data(), subject.size());
  if (at == std::string_view::npos) return subject;
  buffer.assign(subject);
  applyInPlace(buffer.data() + at, buffer.size() - at);
  return buffer;
}

void YoAsE::applyInPlace(char* text, size_t n) const {
  const std::string_view all(text, n);
  size_t at = next(text, n);
  while (at != std::string_view::npos) {
    const bool small = all.compare(at, yo_.size(), yo_) == 0;
    const std::string& to = small ? e_ : capitalE_;
    std::memcpy(text + at, to.data(), to.size());
    at += to.size();
    const size_t more = next(text + at, n - at);
    at = more == std::string_view::npos ? more : at + more;
  }
}

}  // namespace sieve
