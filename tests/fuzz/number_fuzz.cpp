// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the engine against its model (see checks.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string diff = sieve::fuzz::checkNumber({reinterpret_cast<const char*>(data), size});
  if (!diff.empty()) {
    std::fprintf(stderr, "difference: %s\n", diff.c_str());
    std::abort();
  }
  return 0;
}
