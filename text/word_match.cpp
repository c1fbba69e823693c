// SPDX-License-Identifier: GPL-3.0-or-later
#define PCRE2_CODE_UNIT_WIDTH 8
#include "text/word_match.h"

#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "text/keyboard_layout.h"
#include "text/pcre2_compile.h"
#include "text/text_errors.h"
#include "text/word_forms.h"
#include "text/word_stem.h"

namespace sieve {
namespace {

// A thread's match data: room for a term of many words' groups.
MatchRoom& scratch() {
  thread_local MatchRoom s(64);
  return s;
}

// How much of a long line is carried from one piece to the next.
constexpr size_t kCarry = 64 * 1024;

// A letter of a folded word as PCRE2 is given it, in any case: е as the
// class of е, ё and their capitals, a mark escaped.
std::string letterPattern(char32_t c) {
  if (c == U'е') return "[еёЕЁ]";
  const std::string utf8 = toUtf8(std::u32string(1, c));
  return c < 0x80 && std::isalnum(static_cast<int>(c)) == 0 ? "\\" + utf8 : utf8;
}

std::string literalPattern(std::u32string_view folded) {
  std::string out;
  for (char32_t c : folded) out += letterPattern(c);
  return out;
}

// The alternation of `words` (sorted, one prefix to `depth`) from `depth`
// on, as a tree: the forms share their stem, which a match then reads once
// instead of once a form.
std::string treeOf(const std::vector<std::u32string>& words, size_t first, size_t last,
                   size_t depth) {
  bool whole = false;  // a word ends here
  std::vector<std::string> branches;
  for (size_t i = first; i < last;) {
    if (words[i].size() == depth) {
      whole = true;
      ++i;
      continue;
    }
    size_t j = i;
    while (j < last && words[j].size() > depth && words[j][depth] == words[i][depth]) ++j;
    branches.push_back(letterPattern(words[i][depth]) + treeOf(words, i, j, depth + 1));
    i = j;
  }
  if (branches.empty()) return {};
  if (branches.size() == 1 && !whole) return branches.front();
  std::string out = "(?:";
  for (size_t i = 0; i < branches.size(); ++i) out += (i > 0 ? "|" : "") + branches[i];
  return out + (whole ? "|)" : ")");
}

// A word's forms that the encoding has, as one alternation.
std::string alternationOf(const std::vector<std::string>& forms, Encoding e) {
  std::vector<std::u32string> kept;
  for (const std::string& f : forms) {
    if (encode(f, e)) kept.push_back(foldYo(lowerWord(f)));
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  if (kept.empty()) return {};
  return "(?:" + treeOf(kept, 0, kept.size(), 0) + ")";
}

}  // namespace

std::vector<std::string> termWords(std::string_view utf8) {
  const std::u32string s = fromUtf8(utf8);
  std::vector<std::string> out;
  std::u32string word;
  for (size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    if (isWordLetter(c)) {
      word += c;
    } else if (c == U'-' && !word.empty() && i + 1 < s.size() && isWordLetter(s[i + 1])) {
      word += c;
    } else if (!word.empty()) {
      out.push_back(toUtf8(word));
      word.clear();
    }
  }
  if (!word.empty()) out.push_back(toUtf8(word));
  return out;
}

struct WordFormsTest::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

WordFormsTest::WordFormsTest(std::string_view utf8, Encoding e, const Morphology& m)
    : WordFormsTest(std::vector<std::string>{std::string(utf8)}, e, m) {}

WordFormsTest::WordFormsTest(const std::vector<std::string>& alternatives, Encoding e,
                             const Morphology& m)
    : encoding_(e) {
  const bool utf8 = e == Encoding::kUtf8;
  const std::string letter = utf8 ? "\\p{L}" : "[[:alpha:]]";
  const std::string separator = utf8 ? "[^\\p{L}\\p{N}\\r\\n]+" : "[^[:alpha:][:digit:]\\r\\n]+";
  // A word's edges: no letter next to it, nor a hyphen with a letter
  // beyond.
  const std::string before = "(?<!" + letter + ")(?<!" + letter + "-)";
  const std::string after = "(?!" + letter + ")(?!-" + letter + ")";
  std::vector<std::string> branches;
  for (const std::string& text : alternatives) {
    const std::vector<std::string> words = termWords(text);
    if (words.empty()) continue;
    std::string branch;
    bool possible = true;
    const size_t branchStems = stems_.size();
    for (size_t w = 0; w < words.size(); ++w) {
      if (w > 0) branch += separator;
      const std::vector<std::string> forms = m.formsOf(words[w]);
      std::string piece;
      if (!forms.empty()) {
        piece = alternationOf(forms, e);
      } else {
        // Unknown: a word that begins with the stem, checked whole.
        const std::string lower = toUtf8(foldYo(lowerWord(words[w])));
        std::string stem = snowballStem(lower);
        if (stem.empty()) stem = lower;
        if (encode(stem, e)) {
          piece = "(" + literalPattern(fromUtf8(stem)) + letter + "*(?:-" + letter + "+)*)";
          stems_.push_back(stem);
        }
      }
      if (piece.empty()) {
        possible = false;
        break;
      }
      branch += before + piece + after;
    }
    if (possible) {
      branches.push_back(branch);
    } else {
      stems_.resize(branchStems);
    }
  }
  if (branches.empty()) {
    never_ = true;
    return;
  }
  // The capture groups are the unknown words', in the order of stems_;
  // those of a branch that did not match are unset.
  if (branches.size() == 1) {
    pattern_ = branches.front();
  } else {
    pattern_ = "(?:";
    for (size_t i = 0; i < branches.size(); ++i) pattern_ += (i > 0 ? "|" : "") + branches[i];
    pattern_ += ")";
  }
  std::optional<std::string> bytes = utf8 ? std::optional(pattern_) : encode(pattern_, e);
  if (!bytes) throw UnencodableText(alternatives.front(), encodingName(e));
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = compileFor(*bytes, e, PCRE2_CASELESS, error, offset);
  if (code == nullptr) {
    std::array<PCRE2_UCHAR, 256> text{};
    pcre2_get_error_message(error, text.data(), text.size());
    throw PatternError(alternatives.front(), offset, reinterpret_cast<const char*>(text.data()));
  }
  auto held = std::make_shared<Code>();
  held->code = code;
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  code_ = std::move(held);
}

WordFormsTest::~WordFormsTest() = default;

bool WordFormsTest::match(std::string_view subject, size_t from, size_t* begin, size_t* end) const {
  if (never_) return false;
  MatchRoom& s = scratch();
  while (from <= subject.size()) {
    const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                               subject.size(), from, 0, s.data, s.context);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) throw Error(std::string(kMatchFailed), {pattern_, std::to_string(rc)});
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(s.data);
    bool stems = true;
    // Each unknown word's group: the word found has the stem asked for.
    for (int g = 1; g < rc && stems; ++g) {
      if (v[2 * g] == PCRE2_UNSET) continue;
      const std::string_view found = subject.substr(v[2 * g], v[2 * g + 1] - v[2 * g]);
      const std::string word = toUtf8(foldYo(
          lowerWord(encoding_ == Encoding::kUtf8 ? std::string(found) : decode(found, encoding_))));
      const auto which = static_cast<size_t>(g - 1);
      stems = which < stems_.size() && snowballStem(word) == stems_[which];
    }
    if (stems) {
      if (begin != nullptr) {
        *begin = v[0];
        *end = v[1];
      }
      return true;
    }
    // On past the start of this match, a whole character.
    from = v[0] + 1;
    while (encoding_ == Encoding::kUtf8 && from < subject.size() &&
           (static_cast<unsigned char>(subject[from]) & 0xC0) == 0x80) {
      ++from;
    }
  }
  return false;
}

bool WordFormsTest::in(std::string_view line) const { return match(line, 0, nullptr, nullptr); }

size_t WordFormsTest::firstIn(const char* run, size_t n) const {
  // A match stays within a line: the separators hold no CR or LF.
  size_t begin = 0, end = 0;
  return match(std::string_view(run, n), 0, &begin, &end) ? begin : npos;
}

size_t WordFormsTest::longest() const { return kCarry; }

std::optional<std::pair<size_t, size_t>> WordFormsTest::occurrence(std::string_view line,
                                                                   size_t from) const {
  size_t begin = 0, end = 0;
  if (from > line.size() || !match(line, from, &begin, &end)) return std::nullopt;
  return std::pair(begin, end);
}

size_t EitherTest::firstIn(const char* run, size_t n) const {
  const size_t a = a_->firstIn(run, n);
  // The second only before the first's: what stands after it is not asked.
  const size_t b = b_->firstIn(run, a == npos ? n : a);
  return b == npos ? a : b;
}

std::optional<std::pair<size_t, size_t>> EitherTest::occurrence(std::string_view line,
                                                                size_t from) const {
  const auto a = a_->occurrence(line, from);
  const auto b = b_->occurrence(line, from);
  if (!a) return b;
  if (!b) return a;
  return b->first < a->first ? b : a;
}

Term termFor(std::string_view utf8, Encoding e, const Query& q) {
  const std::optional<std::string> twin = q.anyLayout ? otherLayout(utf8) : std::nullopt;
  if (q.forms && !q.regex) {
    // The twin apart: one alternation of both would lose the search for
    // the first letter their forms share.
    auto test = std::make_shared<WordFormsTest>(utf8, e, Morphology::shared());
    if (!twin) return Term(test);
    return Term(std::make_shared<EitherTest>(
        std::move(test), std::make_shared<WordFormsTest>(*twin, e, Morphology::shared())));
  }
  auto test = std::make_shared<TermTest>(utf8, e, q.ignoreCase, q.regex);
  if (!twin || q.regex) return Term(test);
  // The twin of a text the encoding has is ASCII or Russian letters, which
  // every encoding has.
  auto other = std::make_shared<TermTest>(*twin, e, q.ignoreCase, false);
  return Term(std::make_shared<EitherTest>(std::move(test), std::move(other)));
}

}  // namespace sieve
