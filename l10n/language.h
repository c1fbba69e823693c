// SPDX-License-Identifier: GPL-3.0-or-later
// Which language the program speaks: the message locale, decided as the C
// library's message catalogues decide it. Qt-free, so that the rule can be
// checked on its own.
#pragma once

#include <string>

namespace sieve::l10n {

// The languages the program has texts in beside English, its own.
inline constexpr const char* kTranslated[] = {"ru"};

// The language of the messages for these values of LC_ALL, LC_MESSAGES,
// LANG and LANGUAGE (null or empty when unset): "ru", or "" for English.
// The locale is the first of LC_ALL, LC_MESSAGES and LANG that is set; C
// and POSIX (C.UTF-8 too) speak English whatever LANGUAGE says. Otherwise a
// LANGUAGE list, when given, picks: its first entry in a language the
// program has, English included ("en:ru" is English); an entry in no such
// language is passed over, and a list of only those leaves English.
// Without LANGUAGE the locale's own language decides.
std::string messageLanguage(const char* lcAll, const char* lcMessages, const char* lang,
                            const char* language);

// The same for this process's environment.
std::string messageLanguage();

}  // namespace sieve::l10n
