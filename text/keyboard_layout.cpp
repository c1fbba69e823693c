// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/keyboard_layout.h"

#include "text/word_forms.h"

namespace sieve {
namespace {

// The keys, one a column: what each gives in the English layout and in
// the Russian, without and with Shift.
constexpr std::u32string_view kEnglish =
    U"`qwertyuiop[]asdfghjkl;'zxcvbnm,./"
    U"~QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?";
constexpr std::u32string_view kRussian =
    U"ёйцукенгшщзхъфывапролджэячсмитьбю."
    U"ЁЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ,";
static_assert(kEnglish.size() == kRussian.size());

}  // namespace

std::optional<std::string> otherLayout(std::string_view utf8) {
  std::u32string s = fromUtf8(utf8);
  bool cyrillic = false, latin = false;
  for (char32_t c : s) {
    cyrillic = cyrillic || isCyrillicLetter(c);
    latin = latin || (c < 0x80 && ((c | 0x20) >= U'a' && (c | 0x20) <= U'z'));
  }
  if (!cyrillic && !latin) return std::nullopt;
  // From the Russian layout only its letters are taken back: its marks are
  // the same marks typed on purpose more often than not.
  const std::u32string_view from = cyrillic ? kRussian : kEnglish;
  const std::u32string_view to = cyrillic ? kEnglish : kRussian;
  for (char32_t& c : s) {
    const size_t at = from.find(c);
    if (at == std::u32string_view::npos) continue;
    if (cyrillic && !isCyrillicLetter(c)) continue;
    c = to[at];
  }
  std::string out = toUtf8(s);
  if (out == utf8) return std::nullopt;
  return out;
}

std::optional<Query> otherLayoutQuery(const Query& q) {
  if (q.anyLayout || q.regex) return std::nullopt;
  Query twin = q;
  bool changed = false;
  for (std::string& t : twin.containing) {
    if (std::optional<std::string> other = otherLayout(t)) {
      t = *other;
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return twin;
}

}  // namespace sieve
