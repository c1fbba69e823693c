// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's own texts in the user's language. Each is marked where it is
// written with QT_TRANSLATE_NOOP("Cli", ...), which lupdate collects into the
// translation files, and looked up when it is said.
#pragma once

#include <QtGlobal>
#include <string>
#include <string_view>
#include <vector>

namespace sieve::cli {

// `text` in the user's language, its %1, %2, ... filled in with `values`
// (fillIn); English, the text itself, when no translation is loaded.
std::string said(std::string_view text, const std::vector<std::string>& values = {});

}  // namespace sieve::cli
