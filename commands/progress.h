// SPDX-License-Identifier: GPL-3.0-or-later
// The progress caption in the window title while a file is written.
#pragma once

#include <cstdint>
#include <string>

#include "session/window.h"

namespace sieve {

class ProgressCaption {
 public:
  ProgressCaption(Window& win, std::string fileName) : win_(win), fileName_(std::move(fileName)) {}

  // Shows "Proceeding file NAME : P%". The title is only rewritten when the
  // percentage changes: what the user sees is the same, and the window, not
  // the file, would otherwise set the pace.
  void show(int64_t percent);

  // Shows, in order, each percentage `counter` * 100 / `whole` takes as the
  // counter runs from `from` + 1 to `to`: the captions a caption per line
  // would have shown, without computing one per line.
  void advance(int64_t from, int64_t to, int64_t whole);

 private:
  Window& win_;
  std::string fileName_;
  int64_t shown_ = -1;  // the percentage in the title, or -1 before the first
};

}  // namespace sieve
