// SPDX-License-Identifier: GPL-3.0-or-later
// The check of an invariant the code states: SIEVE_INVARIANT(cond) stops the
// program, naming the condition and where it stands, when `cond` is false.
//
// The checks are compiled in when SIEVELINE_CHECK_INVARIANTS is defined (the
// CMake option of that name, on in the asan and tsan presets) and leave no
// code otherwise: the condition is then not evaluated, so it may cost what
// a test build can afford but must have no effect the program relies on.
// This is not assert(): the tsan build is RelWithDebInfo, where NDEBUG
// turns assert() off, and the checks are wanted there most.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace sieve {

#ifdef SIEVELINE_CHECK_INVARIANTS
inline constexpr bool kInvariantsChecked = true;
#else
inline constexpr bool kInvariantsChecked = false;
#endif

// Tells which invariant broke, and where, then aborts: what follows a
// broken invariant would only hide where it broke.
[[noreturn]] inline void invariantBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace sieve

#ifdef SIEVELINE_CHECK_INVARIANTS
#define SIEVE_INVARIANT(cond) \
  ((cond) ? static_cast<void>(0) : ::sieve::invariantBroken(#cond, __FILE__, __LINE__))
#else
// Still compiled, so that a check cannot rot in the builds that skip it.
#define SIEVE_INVARIANT(cond) static_cast<void>(sizeof(!(cond)))
#endif
