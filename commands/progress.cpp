// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/progress.h"

#include <algorithm>

#include "commands/messages.h"
#include "text/number.h"

namespace sieve {

void ProgressCaption::show(int64_t percent) {
  // The initial -1 lets a first 0% through.
  if (percent == shown_) return;
  shown_ = percent;
  win_.setTitle(ShownText(std::string(kProgressPrefix))
                    .addFileName(fileName_)
                    .add(std::string(kProgressSeparator))
                    .addValue(decimal(percent))
                    .add("%"));
}

// `whole` must be above 0 whenever `to` exceeds `from`, since it divides. With `whole` 7, counter
// 1 gives 14%, then (15 * 7 + 99) / 100 = 2 is the next counter, giving 28%.
void ProgressCaption::advance(int64_t from, int64_t to, int64_t whole) {
  for (int64_t c = from + 1; c <= to;) {
    const int64_t percent = c * 100 / whole;
    show(percent);
    // The first counter past c whose percentage is larger.
    c = std::max(c + 1, ((percent + 1) * whole + 99) / 100);
  }
}

}  // namespace sieve
