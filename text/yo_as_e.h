// SPDX-License-Identifier: GPL-3.0-or-later
// Ignoring case, ё is е (and Ё is Е), as a letter is its other case: where
// a term takes one it takes the other. Mostly the pattern says so itself
// (each е or ё of it, and each class that holds one, takes both), and the
// lines are matched as they are. A pattern whose matches compare the text
// (a back reference) instead has the lines read with each ё and Ё as е and
// Е, and its ё written е. Either keeps the lines' lengths, so the offsets of
// a match are the line's and a pattern's error is placed in the pattern as
// given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/encoding.h"

namespace sieve {

// How a term in any case takes ё as е.
enum class YoWay : std::uint8_t {
  kInPattern,  // the pattern takes both letters; the lines are matched as they are
  kInLines,    // the lines are read with ё as е (YoAsE), and so is the pattern
};

// The text PCRE2 is given for a term, in UTF-8 (before it is put into the
// source's encoding).
struct PatternRewrite {
  std::string pattern;
  std::vector<size_t> from;  // for each byte of `pattern`, and its end, the given pattern's byte
  YoWay yo = YoWay::kInPattern;

  // `bytes` in the place of the given pattern's bytes from `at` on.
  void put(std::string_view bytes, size_t at) {
    pattern.append(bytes);
    from.insert(from.end(), bytes.size(), at);
  }
  // `bytes` at `pos` of `pattern`, in the place of the given pattern's
  // bytes from `at` on.
  void insert(size_t pos, std::string_view bytes, size_t at) {
    pattern.insert(pos, bytes);
    from.insert(from.begin() + static_cast<std::ptrdiff_t>(pos), bytes.size(), at);
  }
  // The given pattern's bytes [begin, end) as they are.
  void keep(std::string_view given, size_t begin, size_t end) {
    pattern.append(given.substr(begin, end - begin));
    for (size_t i = begin; i < end; ++i) from.push_back(i);
  }
};

// A literal escaped. With `ignoreCase`, ё taken as е, kInPattern where
// that gives the same matches as kInLines would.
//
// A pattern is read as PCRE2 reads it, so that only what stands for a
// letter changes: a literal, a member of a class, a quoted one, an escape
// that gives its code (\x{451}; \xB8 in windows-1251, which `e` tells); a
// comment, (?#...) or a # in (?x), stays as it is. kInPattern writes each е
// and ё [её] (Е and Ё [ЕЁ]). kInLines writes each ё е, names included, and
// keeps a range that begins or ends at ё, with е added to its class. Both
// add to a class the pair of which it takes one letter (asking PCRE2 which
// it takes), so that a range with ё inside takes е.
PatternRewrite rewriteForPcre2(std::string_view utf8, bool ignoreCase, bool regex, Encoding e);
// The same in the way given: kInLines, or kInPattern where it gives the
// same matches (and kInLines elsewhere).
PatternRewrite rewriteForPcre2(std::string_view utf8, bool ignoreCase, bool regex, Encoding e,
                               YoWay way);

// A line with ё and Ё read as е and Е, in an encoding's bytes.
class YoAsE {
 public:
  explicit YoAsE(Encoding e);
  // `line`, or a copy of it in `buffer` with ё and Ё as е and Е when it
  // holds them.
  std::string_view apply(std::string_view line, std::string& buffer) const;
  // The same in place.
  void applyInPlace(char* text, size_t n) const;

 private:
  // The index of the first ё or Ё in [p, p + n), or npos.
  size_t next(const char* p, size_t n) const;
  bool utf8_;
  std::string yo_, capitalYo_, e_, capitalE_;
};

}  // namespace sieve
