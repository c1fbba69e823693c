// SPDX-License-Identifier: GPL-3.0-or-later
// The one forward read of a source, session after session: a cursor that
// goes to a line and reads a session's body, up to its stop, into a sink.
// What a command does with the lines (write them, test them against a
// query, show them) is the sink's; where the lines come from, how runs of
// whole lines are passed at once, how a window that starts a few lines back
// is reached, and what the reads past the end give, is the cursor's alone.
//
// A session's window starts after the one before or a few lines back (an
// offset down to -7, a window above line 1 reading from line 1 on), so the
// cursor keeps the start offsets of the last lines it read in a ring and
// reaches such a window by a seek. What a session reads is what reading it
// afresh from the first line would give, whether or not the session table
// still matches the file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "io/line_ends.h"
#include "io/line_rules.h"
#include "session/state.h"
#include "text/session_end.h"

namespace sieve {

// One line of a body, read a line at a time: whole in `text` when it stands
// whole in the reader's buffer and is no longer than a kept line, else in
// `kept` (its text held, or cut and read again where needed).
struct BodyLine {
  std::string_view text;
  LineEnd ending = LineEnd::kNone;
  const KeptLine* kept = nullptr;  // set when the line is not in `text`
  int64_t number = 0;              // its line number
  uint64_t start = 0;              // its start offset in the source
};

// Whether the cursor reads on after a sink has taken lines.
enum class ReadOn : std::uint8_t { kYes, kStop };

// What a command does with a session's body. Every line of the body is
// given once, in order, as part of a run or alone; the line that meets the
// stop test is not part of the body.
class SessionSink {
 public:
  virtual ~SessionSink() = default;
  // Whole lines of the body at once, as they stand in the source from
  // offset `start`: LF-ended, CR LF allowed, no lone CR and no 0x1A (a plain
  // run, or a CR LF run when the cursor was asked for those).
  virtual ReadOn run(std::string_view lines, uint64_t start) = 0;
  virtual ReadOn line(const BodyLine& line) = 0;
  // `count` reads past the source's end, each an empty line without an
  // ending that meets no stop test (PastEnd::kEmptyLines).
  virtual ReadOn pastEnd(int64_t count) = 0;
};

// Which runs of whole lines the cursor gives a sink at once.
enum class BodyRuns : std::uint8_t {
  kNone,   // a line at a time
  kPlain,  // plain runs (io/line_rules.h)
  kCrLf,   // CR LF runs only: a sink that copies them as they stand
};

// What the reads past the source's end give.
enum class PastEnd : std::uint8_t {
  kEmptyLines,   // empty lines that meet no stop test, given at once (SessionSink::pastEnd)
  kReadAsLines,  // each read as a line, the stop test asked of its empty text (the displays)
};

// How a body's read ended.
enum class BodyEnd : std::uint8_t {
  kCount,      // it read the lines it was asked for
  kStopLine,   // a line met the stop test; lastLine() holds it
  kSinkStops,  // the sink asked for no more
};

// Reads the source open on a state's srcFile, forward from a line.
class SessionCursor {
 public:
  // The reader of `ws` stands at the start of line `firstLine` (the first
  // line of the file, or a session's resume point). `linesBack` is how many
  // lines before the last one read a later window may go back to (at most
  // kRing); further back, the cursor reads from the first line again.
  SessionCursor(WorkingState& ws, const StopTest& stops, int64_t linesBack, int64_t firstLine = 1);

  // How many lines back the windows of `offset` may go: with an offset of
  // -n a window starts up to n lines before its start-mark line, and one
  // that would start above line 1 reads its lines from line 1 on, so up to
  // n lines past its end; the next window's line before it then lies up to
  // 2n lines before the last line read.
  static int64_t linesBackFor(int64_t offset);

  // The number of the line the next read gives.
  int64_t nextLine() const { return next_; }

  // Makes the next read give line `line` (at least 1).
  void goTo(int64_t line);
  // The same, and lastLine() then holds line `line` - 1 as read (`line` at
  // least 2): the line a window's trailer is made of when its body is empty.
  void goToAfterRead(int64_t line);

  // Reads at most `count` lines of a body into `sink`, ending after the
  // first line that meets the stop test or when the sink stops. Returns how
  // it ended and, in `read`, how many lines it read, the stop line
  // included; after any line read, lastLine() holds the last of them.
  BodyEnd readBody(int64_t count, SessionSink& sink, BodyRuns runs, PastEnd pastEnd,
                   int64_t* read = nullptr);

  // The last line read, as it stood in the source; valid after goToAfterRead
  // and after a body that read a line.
  const KeptLine& lastLine() const { return last_; }

 private:
  // The most lines back a window can go: 2 * 7 + 1 for the offsets the
  // front ends allow, and one to spare.
  static constexpr int64_t kRing = 16;

  // Line next_ starts at `offset`.
  void record(uint64_t offset);
  // `n` lines were read whose starts are not recorded.
  void skipUnrecorded(int64_t n);
  // Records the starts of the `n` whole lines `lines`, which start at the
  // reader's offset, and consumes them; only the last linesBack_ of them
  // can be needed.
  void passWhole(std::string_view lines, int64_t n);
  // Whether every byte of the source has been read.
  bool pastTheEnd();
  // `count` reads past the end, which move nothing: each starts at the end.
  void passEnd(int64_t count);
  // Reads `count` lines without keeping them, recording the last kRing.
  void passLines(int64_t count);
  // Reads line next_ into `line`: into its text when whole in the buffer,
  // else into kept_. Returns whether the stop test holds in it.
  bool readLine(BodyLine& line);
  // Sets last_ from a line read a line at a time.
  void keepLast(const BodyLine& line);

  WorkingState& ws_;
  const StopTest& stops_;
  const bool runsAllowed_;  // whether the stop test and the tests allow runs
  const int64_t linesBack_;
  int64_t next_;  // the number of the line the next read gives
  // Invariant: ring_[n % kRing] is the start offset of line n for every n
  // from heldFrom_ to next_ - 1, and heldFrom_ >= next_ - kRing (lines
  // passed a run at a time leave no more than the last linesBack_ held).
  std::array<uint64_t, kRing> ring_{};
  int64_t heldFrom_;
  KeptLine last_;  // the last line read, when lastNumber_ is its number
  int64_t lastNumber_ = 0;
  KeptLine kept_;  // a body line not whole in the buffer
  RunMemo bodyRuns_;
};

}  // namespace sieve
