// SPDX-License-Identifier: GPL-3.0-or-later
// `list --follow` and `find --follow`: after the sessions there are, each
// new session of a growing source once it is whole, until SIGINT or
// SIGTERM; then the last session as it stands.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "session/state.h"
#include "session/window.h"

namespace sieve::cli {

// Prints the rows of sessions `first` to `last` of the table as it stands,
// and flushes them.
using PrintSessions = std::function<void(int64_t first, int64_t last)>;

// How the follow learns that the file may have changed.
enum class ChangeNotices : std::uint8_t {
  kInotify,  // told by the kernel; a look every `sleep` where it cannot be had
  kSleep,    // a look every `sleep`
};

struct FollowWay {
  ChangeNotices notices = ChangeNotices::kInotify;
  std::chrono::milliseconds sleep{1000};
};

// Follows st.source.srcPath, scanned: prints the whole sessions (all but a last one
// no line has stopped yet), then, at each change of the file, the sessions
// it made whole, reading only the bytes it gained (a file that shrank or
// was replaced is read again from its start, said on `err`, and its
// sessions printed from the first); on SIGINT or SIGTERM, which it blocks
// on the calling thread while it runs, the sessions not printed yet. Throws
// the engine's Error.
void followSource(WorkingState& st, Window& win, const PrintSessions& print, std::FILE* err,
                  FollowWay way = {});

}  // namespace sieve::cli
