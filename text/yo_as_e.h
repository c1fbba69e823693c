// SPDX-License-Identifier: GPL-3.0-or-later
// Ignoring case, ё is е (and Ё is Е): a line is matched as if each ё and Ё
// in it were е and Е, and so is the term, where its ё stands for the
// letter. Both keep every length, so the offsets of a match are the line's
// and a pattern's error is placed in the pattern as given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/encoding.h"

namespace sieve {

// The text PCRE2 is given for a term, in UTF-8 (before it is put into the
// source's encoding).
struct PatternRewrite {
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

// A literal escaped; with `ignoreCase` each ё and Ё that stands for the
// letter written е and Е. A pattern is read as PCRE2 reads it, so that only
// what stands for the letter changes: a literal, a member of a class, a
// quoted one, an escape that gives its code (\x{451}; \xB8 in
// windows-1251, which `e` tells), a name; a range that begins or ends at
// it stays, with е added to its class; a comment stays.
PatternRewrite rewriteForPcre2(std::string_view utf8, bool ignoreCase, bool regex, Encoding e);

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
