// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/env.h"

#include <atomic>

namespace sieve {
namespace {

// Keeps the Env in effect in one atomic pointer, with null standing for the default.
Env& defaultEnv() {
  static Env e;
  return e;
}

std::atomic<Env*> current{nullptr};

}  // namespace

Env& env() {
  Env* e = current.load(std::memory_order_acquire);
  return e != nullptr ? *e : defaultEnv();
}

ScopedEnv::ScopedEnv(Env& e) : before_(current.exchange(&e, std::memory_order_acq_rel)) {}

// Nested scopes must end in reverse order, or a stale pointer comes back.
ScopedEnv::~ScopedEnv() { current.store(before_, std::memory_order_release); }

}  // namespace sieve
