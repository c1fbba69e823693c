// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/detectors.h"

#include <enca.h>

#include <memory>
#include <type_traits>

namespace sieve {

std::optional<Encoding> encaOpinion(std::string_view sample) {
  // The analyser as enca sets it up for Russian: its five Cyrillic
  // candidates and its multibyte tests.
  std::unique_ptr<std::remove_pointer_t<EncaAnalyser>, decltype(&enca_analyser_free)> analyser(
      enca_analyser_alloc("ru"), &enca_analyser_free);
  if (!analyser) return std::nullopt;
  const EncaEncoding e = enca_analyse_const(
      analyser.get(), reinterpret_cast<const unsigned char*>(sample.data()), sample.size());
  if (e.charset == ENCA_CS_UNKNOWN) return std::nullopt;
  const char* name = enca_charset_name(e.charset, ENCA_NAME_STYLE_ICONV);
  if (name == nullptr) return std::nullopt;
  // enca's names CP1251, MACCYRILLIC, KOI8-R, ISO-8859-5, IBM866 and UTF-8
  // are all names findEncoding knows.
  return findEncoding(name);
}

}  // namespace sieve
