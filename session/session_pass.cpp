// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/session_pass.h"

#include <algorithm>

#include "io/byte_scan.h"
#include "io/env.h"
#include "io/invariant.h"
#include "session/source.h"

namespace sieve {

// Walks a source forward by line number and hands session bodies to a sink, in runs of whole lines
// where allowed and otherwise a line at a time. Lines passed are booked through record or
// skipUnrecorded, which move next_ and keep the ring of line starts in step with it; goTo relies
// on that ring to seek back. A line's offset must be taken before the reader moves past it, and
// the last line saved in last_ before the buffer changes.
SessionCursor::SessionCursor(WorkingState& ws, const StopTest& stops, int64_t linesBack,
                             int64_t firstLine)
    : ws_(ws),
      stops_(stops),
      runsAllowed_(stops.plainInRuns() && env().runsOfLines()),
      linesBack_(std::clamp<int64_t>(linesBack, 0, kRing)),
      next_(firstLine),
      heldFrom_(firstLine) {}

int64_t SessionCursor::linesBackFor(int64_t offset) {
  // An offset of -1 gives 3 and -7 gives 15; from -8 down the result stays at kRing, since the
  // ring holds no more.
  return offset < 0 ? std::min<int64_t>(1 - 2 * offset, kRing) : 0;
}

void SessionCursor::record(uint64_t offset) {
  ring_[static_cast<size_t>(next_ % kRing)] = offset;
  ++next_;
  heldFrom_ = std::max(heldFrom_, next_ - kRing);
  SIEVE_INVARIANT(heldFrom_ <= next_ && next_ - heldFrom_ <= kRing);
}

void SessionCursor::skipUnrecorded(int64_t n) {
  if (n <= 0) return;
  next_ += n;
  // The slots still hold the starts of older lines, so nothing before next_ may count as held;
  // otherwise goTo would seek to a wrong offset.
  heldFrom_ = next_;
}

void SessionCursor::passWhole(std::string_view lines, int64_t n) {
  LineReader& in = ws_.source.srcFile;
  const uint64_t base = in.offset();
  std::array<uint64_t, kRing> starts{};
  int64_t found = 0;
  const char* end = lines.data() + lines.size() - 1;  // the last LF
  for (; found < n && found < linesBack_; ++found) {
    const char* lf = beforeLineFeeds(lines.data(), end, 1);
    const char* start = lf ? lf + 1 : lines.data();
    starts[static_cast<size_t>(found)] = base + static_cast<uint64_t>(start - lines.data());
    end = lf;
  }
  skipUnrecorded(n - found);
  for (int64_t i = found - 1; i >= 0; --i) record(starts[static_cast<size_t>(i)]);
  in.consume(lines.size());
}

bool SessionCursor::pastTheEnd() {
  LineReader& in = ws_.source.srcFile;
  return in.buffered().empty() && (in.atFileEnd() || in.fill() == 0);
}

void SessionCursor::passEnd(int64_t count) {
  const int64_t kept = std::min(count, linesBack_);
  skipUnrecorded(count - kept);
  for (int64_t i = 0; i < kept; ++i) record(ws_.source.srcFile.offset());
}

void SessionCursor::passLines(int64_t count) {
  LineReader& in = ws_.source.srcFile;
  // Older starts would be overwritten in the ring anyway, so those lines are dropped in bulk
  // without recording.
  if (count > kRing) {
    discardLines(in, count - kRing);
    skipUnrecorded(count - kRing);
    count = kRing;
  }
  for (; count > 0; --count) {
    record(in.offset());
    discardLine(in);
  }
}

void SessionCursor::goTo(int64_t line) {
  LineReader& in = ws_.source.srcFile;
  if (line < next_) {
    if (line >= heldFrom_) {
      in.seek(ring_[static_cast<size_t>(line % kRing)]);
      next_ = line;
    } else {
      // Further back than the ring reaches (a window above line 1, or an
      // offset beyond those the front ends allow): from the first line
      // again, which is slow but reads the same bytes.
      in.seek(0);
      next_ = 1;
      heldFrom_ = 1;
    }
  }
  passLines(line - next_);
}

void SessionCursor::goToAfterRead(int64_t line) {
  // Both tests are needed: a goTo may have moved the reader since, while last_ still holds the
  // wanted line.
  if (lastNumber_ == line - 1 && next_ == line) return;
  goTo(line - 1);
  record(ws_.source.srcFile.offset());
  readKept(ws_, last_);
  lastNumber_ = line - 1;
}

bool SessionCursor::readLine(BodyLine& line) {
  LineReader& in = ws_.source.srcFile;
  line.number = next_;
  record(in.offset());
  for (;;) {
    const std::string_view b = in.buffered();
    const char* p = b.empty() ? nullptr : findLineByte(b.data(), b.size());
    if (p != nullptr) {
      const size_t length = static_cast<size_t>(p - b.data());
      size_t after = 0;
      if (*p == kLf) {
        after = length + 1;
      } else if (*p == kCr && length + 1 < b.size() && p[1] == kLf) {
        after = length + 2;
      }
      // `after` stays 0 for a CR with no LF behind it in the buffer, even where the next fill
      // might bring one. Nothing has been consumed yet, so readKept can read the line from its
      // start.
      if (after == 0 || length > ws_.settings.keptLineLimit) break;  // read by the line rules
      line.text = b.substr(0, length);
      line.ending = after == length + 1 ? LineEnd::kLf : LineEnd::kCrLf;
      line.kept = nullptr;
      line.start = in.offset();
      in.consume(after);
      return stops_.in(line.text);
    }
    if (in.atFileEnd() || in.full() || in.fill() == 0) break;
  }
  const bool stop = readKept(ws_, kept_, &stops_);
  line.text = {};
  line.ending = kept_.ending;
  line.kept = &kept_;
  line.start = kept_.start;
  return stop;
}

void SessionCursor::keepLast(const BodyLine& line) {
  lastNumber_ = line.number;
  if (line.kept != nullptr) {
    // The swap spares a copy of the text, but `line.kept` then points at the old last line, so
    // `line` must not be read after this.
    std::swap(last_, kept_);
    return;
  }
  last_.text.assign(line.text);
  last_.cut = false;
  last_.start = line.start;
  last_.length = line.text.size();
  last_.ending = line.ending;
}

BodyEnd SessionCursor::readBody(int64_t count, SessionSink& sink, BodyRuns runs, PastEnd pastEnd,
                                int64_t* read) {
  LineReader& in = ws_.source.srcFile;
  const bool byRuns = runs != BodyRuns::kNone && runsAllowed_;
  int64_t done = 0;
  BodyEnd end = BodyEnd::kCount;
  while (done < count) {
    const size_t run =
        byRuns ? bodyRuns_.next(in, runs == BodyRuns::kCrLf ? nextCrLfRun : nextPlainRun) : 0;
    if (run == 0) {
      if (pastEnd == PastEnd::kEmptyLines && pastTheEnd()) {
        const int64_t n = count - done;
        last_ = KeptLine();
        // Worked out before passEnd moves next_: with next_ at 101 and 5 reads left, the last
        // number is 105.
        lastNumber_ = next_ + n - 1;
        passEnd(n);
        done = count;
        if (sink.pastEnd(n) == ReadOn::kStop) end = BodyEnd::kSinkStops;
        break;
      }
      BodyLine line;
      ++done;
      if (readLine(line)) {
        keepLast(line);
        end = BodyEnd::kStopLine;
        break;
      }
      const ReadOn on = sink.line(line);
      // The last line is kept before anything else is read: its text may
      // stand in the buffer.
      if (on == ReadOn::kStop || done == count) keepLast(line);
      if (on == ReadOn::kStop) {
        end = BodyEnd::kSinkStops;
        break;
      }
      continue;
    }
    std::string_view lines = in.buffered().substr(0, run);
    int64_t n = -1;  // the lines of `lines`, when known
    // A run may hold more lines than are still wanted. Cutting it before the stop search keeps a
    // stop line beyond the count from ending the body.
    if (const char* after = afterLineFeeds(lines.data(), run, static_cast<size_t>(count - done))) {
      lines = lines.substr(0, static_cast<size_t>(after - lines.data()));
      n = count - done;
    }
    const size_t hit = stops_.firstIn(lines.data(), lines.size());
    ReadOn on = ReadOn::kYes;
    if (hit != LineTest::npos) {
      // The body is what stands before the stop line.
      const LineSpan stop = lineAround(lines, hit);
      if (stop.begin > 0) on = sink.run(lines.substr(0, stop.begin), in.offset());
      lines = lines.substr(0, stop.end);
      // The cut at the stop line makes an earlier count wrong, so the lines are counted again, the
      // stop line included.
      n = -1;
      end = on == ReadOn::kStop ? BodyEnd::kSinkStops : BodyEnd::kStopLine;
    } else {
      on = sink.run(lines, in.offset());
      if (on == ReadOn::kStop) end = BodyEnd::kSinkStops;
    }
    if (n < 0) n = static_cast<int64_t>(countLineFeeds(lines.data(), lines.size()));
    // The last line's text: less its LF, and the CR before that.
    const size_t last = lastLineStart(lines);
    size_t textEnd = lines.size() - 1;
    // For "ab" with CR LF, textEnd goes from 3 to 2. The first test keeps an empty line from
    // looking at a byte before its own start.
    if (textEnd > last && lines[textEnd - 1] == kCr) --textEnd;
    last_ = KeptLine();
    // Copied before passWhole consumes the bytes it comes from.
    last_.text.assign(lines.data() + last, textEnd - last);
    passWhole(lines, n);
    lastNumber_ = next_ - 1;
    done += n;
    if (hit != LineTest::npos || on == ReadOn::kStop) break;
  }
  if (read != nullptr) *read = done;
  return end;
}

}  // namespace sieve
