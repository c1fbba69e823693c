// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/word_stem.h"

#include <libstemmer.h>

#include "text/word_forms.h"

namespace sieve {
namespace {

// A stemmer keeps its state between calls: one per thread and language.
struct Stemmer {
  sb_stemmer* s;
  // Null when libstemmer has no such language or encoding; snowballStem checks for that before
  // use.
  explicit Stemmer(const char* language) : s(sb_stemmer_new(language, "UTF_8")) {}
  ~Stemmer() { sb_stemmer_delete(s); }
  // A copy would hold the same pointer and delete the stemmer twice.
  Stemmer(const Stemmer&) = delete;
  Stemmer& operator=(const Stemmer&) = delete;
};

}  // namespace

std::string snowballStem(std::string_view word) {
  thread_local Stemmer russian("russian"), english("english");
  const std::u32string letters = fromUtf8(word);
  bool cyrillic = false;
  // One Cyrillic letter anywhere is enough for Russian, so a word of mixed scripts goes there too.
  for (char32_t c : letters) cyrillic = cyrillic || isCyrillicLetter(c);
  sb_stemmer* s = cyrillic ? russian.s : english.s;
  if (s == nullptr) return std::string(word);
  const sb_symbol* out = sb_stemmer_stem(s, reinterpret_cast<const sb_symbol*>(word.data()),
                                         static_cast<int>(word.size()));
  if (out == nullptr) return std::string(word);
  // The bytes belong to the stemmer and last only until its next call, hence the copy.
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(sb_stemmer_length(s)));
}

}  // namespace sieve
