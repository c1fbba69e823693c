// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's own texts in the user's language. Each is marked where it is
// written with QT_TRANSLATE_NOOP("Cli", ...), which lupdate collects into the
// translation files, and looked up when it is said.
#pragma once

#include <QtGlobal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sieve {
class Error;
}

namespace sieve::cli {

// `text` in the user's language, its %1, %2, ... filled in with `values`
// (fillIn); English, the text itself, when no translation is loaded.
std::string said(std::string_view text, const std::vector<std::string>& values = {});

// The tool's error line on `err`: "sieveline-cli: TEXT", or
// "sieveline-cli: WHERE: TEXT" for a failure on a file or a folder (its path
// as the user gave it), its controls escaped (a file name, or a text from a
// file, may hold them), and a line end. TEXT is in the user's language
// already (said, failureText). Every error line of the tool is written here.
void sayError(std::FILE* err, std::string_view text, std::string_view where = {});

// "sieveline-cli: warning: TEXT", as sayError writes it.
void sayWarning(std::FILE* err, std::string_view text);

// "Standard output is closed.", in the user's language.
std::string closedOutputText();

// The engine's failure `e` in the user's language, as its box says it.
std::string failureText(const Error& e);

}  // namespace sieve::cli
