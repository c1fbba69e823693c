// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the files of an export of one file per session. A template
// holds {base}, the source's base name (its name without its extension),
// and {n}, the session's table number padded with zeros to the digits of
// the session count; every other character stands for itself. The default
// is "{base}_{n}.txt": digest.txt's session 7 of 1200 is digest_0007.txt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sieve {

inline constexpr std::string_view kDefaultSessionName = "{base}_{n}.txt";

// Whether `nameTemplate` can name the files: it holds {n} (or two sessions
// would get one name) and no "/" (the files go into the output folder).
bool isSessionNameTemplate(std::string_view nameTemplate);

// The file name of session `k` of `total` from `nameTemplate`, for the
// source `srcPath`.
std::string sessionFileName(std::string_view nameTemplate, std::string_view srcPath, int64_t k,
                            int64_t total);

}  // namespace sieve
