// SPDX-License-Identifier: GPL-3.0-or-later
// The program's texts in the user's language: the translations loaded for
// the message locale (language.h), and the engine's English texts in them.
// Both front ends use it; the command-line tool has no application object,
// so the lookups here go to the loaded translations themselves.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "io/error.h"
#include "session/window.h"

namespace sieve::l10n {

// The context of the engine's texts in the translation files.
inline constexpr const char* kEngineContext = "Engine";

// Loads the program's translation for `language` ("" for English: nothing
// is loaded) from `folder`, and Qt's own from Qt's translations folder, and
// installs both into the application object when there is one. False when
// the program's translation could not be loaded; the texts stay English.
bool load(const std::string& language, const QString& folder);

// load() for the message locale, from the folder the translations are
// installed in beside the program.
bool loadForLocale();

// Installs what load() loaded into the application object created since.
void install();

// The folder the program's translations are installed in.
QString installedFolder();

// `source` of `context` in the loaded language; `source` itself when there
// is no translation.
QString translate(const char* context, const char* source);
std::string translateUtf8(const char* context, std::string_view source);

// An engine text with no values (a notice, a message of a code).
std::string engineWording(std::string_view english);
// A failure's message (without the full stop the error box adds).
std::string errorMessage(const Error& error);
// A shown text in the user's language, its values set in as they are and
// its file names through `fileName` when given (as they are when not).
std::string shownBytes(const ShownText& text,
                       const std::function<std::string(const std::string&)>& fileName = {});

}  // namespace sieve::l10n
