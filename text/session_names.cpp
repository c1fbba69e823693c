// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/session_names.h"

#include "text/paths.h"

namespace sieve {

// Checks a name template and expands it for one session. The expansion is a single pass, so a
// "{n}" inside the source's own name is not replaced.
bool isSessionNameTemplate(std::string_view nameTemplate) {
  return nameTemplate.find("{n}") != std::string_view::npos &&
         nameTemplate.find('/') == std::string_view::npos;
}

std::string sessionFileName(std::string_view nameTemplate, std::string_view srcPath, int64_t k,
                            int64_t total) {
  const std::string digits = std::to_string(total);
  std::string number = std::to_string(k);
  // Session 12 of 345 becomes "012"; a number already as long as the total is left alone.
  if (number.size() < digits.size()) number.insert(0, digits.size() - number.size(), '0');
  std::string name;
  for (size_t i = 0; i < nameTemplate.size();) {
    if (nameTemplate.substr(i).starts_with("{n}")) {
      name += number;
      i += 3;
    } else if (nameTemplate.substr(i).starts_with("{base}")) {
      name += baseName(srcPath);
      i += 6;
    } else {
      // Braces that open neither placeholder are copied like other bytes.
      name += nameTemplate[i++];
    }
  }
  return name;
}

}  // namespace sieve
