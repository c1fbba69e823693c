// SPDX-License-Identifier: GPL-3.0-or-later
#include "l10n/language.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace sieve::l10n {
namespace {

// Reduces locale names to a language code and matches it against the translated ones. Unset and
// empty variables count alike. The overload without arguments only reads the environment, so the
// rule itself depends on its arguments alone.
bool given(const char* value) { return value != nullptr && *value != '\0'; }

// "ru_RU.UTF-8@euro" -> "ru".
std::string_view languageOf(std::string_view locale) {
  return locale.substr(0, locale.find_first_of("_.@"));
}

bool isCLocale(std::string_view locale) {
  const std::string_view name = languageOf(locale);
  return name == "C" || name == "POSIX";
}

// `code` when the program speaks it ("en" for English), else nothing.
std::optional<std::string> spoken(std::string_view code) {
  // The empty string is an answer, English, and ends the search of a LANGUAGE list; nullopt lets
  // it go on.
  if (code == "en") return std::string();
  for (const char* t : kTranslated) {
    if (code == t) return std::string(code);
  }
  return std::nullopt;
}

}  // namespace

std::string messageLanguage(const char* lcAll, const char* lcMessages, const char* lang,
                            const char* language) {
  const char* locale = given(lcAll) ? lcAll : given(lcMessages) ? lcMessages : lang;
  if (!given(locale) || isCLocale(locale)) return {};
  if (given(language)) {
    std::string_view list(language);
    while (!list.empty()) {
      const size_t colon = list.find(':');
      if (auto code = spoken(languageOf(list.substr(0, colon)))) return *code;
      // After the last entry the list becomes empty and the loop ends. Empty entries match
      // nothing, so "::ru" still gives "ru".
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return {};
  }
  return spoken(languageOf(locale)).value_or(std::string());
}

std::string messageLanguage() {
  return messageLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                         std::getenv("LANGUAGE"));
}

}  // namespace sieve::l10n
