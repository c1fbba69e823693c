// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/substring.h"

#include <string.h>

#include "text/utf8.h"

namespace sieve {

// Finds and erases bytes by 1-based position. Since pos gives 0 for no match and cut ignores 0, a
// result can be passed on untested.
size_t pos(std::string_view text, std::string_view line) {
  if (text.empty() || line.size() < text.size()) return 0;
  const void* hit = ::memmem(line.data(), line.size(), text.data(), text.size());
  return hit ? static_cast<const char*>(hit) - line.data() + 1 : 0;
}

void cut(std::string& line, long long at, long long count) {
  const long long length = static_cast<long long>(line.size());
  if (length == 0 || at < 1 || at > length || count <= 0) return;
  // From position 3 of a 5-byte line, a count of 10 removes three bytes.
  line.erase(static_cast<size_t>(at - 1), static_cast<size_t>(count < length ? count : length));
}

}  // namespace sieve
