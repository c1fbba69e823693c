// SPDX-License-Identifier: GPL-3.0-or-later
#include "parallel/ordered_work.h"

#include "io/env.h"

#include <sched.h>

#include <algorithm>
#include <atomic>

namespace sieve {
namespace {}  // namespace

unsigned processorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

uint64_t partBytes(uint64_t size, unsigned workers, uint64_t most) {
  if (workers <= 1 || size == 0) return 0;
  if (const uint64_t fixed = env().fixedPartBytes()) return fixed;
  // Several parts a worker, so that workers that finish early take more and
  // all end near the same time; parts large enough that starting one costs
  // nothing next to reading it.
  constexpr uint64_t kMin = uint64_t{1} << 20;
  const uint64_t part =
      std::clamp<uint64_t>(size / (uint64_t{8} * workers), kMin, std::max(most, kMin));
  return size >= 2 * part ? part : 0;
}

size_t outputWaiting(uint64_t part) {
  // An export's group spans a part and up to a session more; its sessions'
  // ends add a few lines each.
  return static_cast<size_t>(std::max<uint64_t>(part + part / 2, 4 * LineWriter::kBufferSize));
}

}  // namespace sieve
