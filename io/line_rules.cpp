// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/line_rules.h"

#include <algorithm>
#include <cstring>

namespace sieve {

bool atEnd(LineReader& in) {
  if (in.buffered().empty() && in.fill() == 0) return true;
  return in.buffered().front() == kEndOfText;
}

bool textEndsBefore(LineReader& in, uint64_t limit) {
  in.seek(0);
  bool lineStart = true;  // the next byte begins a line
  bool cut = false;       // the line it is in was cut short by a 0x1A
  while (in.offset() < limit) {
    std::string_view b = in.buffered();
    if (b.empty()) {
      if (in.fill() == 0) return false;
      b = in.buffered();
    }
    b = b.substr(0, static_cast<size_t>(std::min<uint64_t>(b.size(), limit - in.offset())));
    const auto* sub = static_cast<const char*>(std::memchr(b.data(), kEndOfText, b.size()));
    const size_t upTo = sub != nullptr ? static_cast<size_t>(sub - b.data()) : b.size();
    // The line the bytes before the 0x1A (or all of them) leave it in.
    if (upTo > 0) {
      if (std::memchr(b.data(), kLf, upTo) != nullptr) cut = false;
      lineStart = b[upTo - 1] == kLf;
    }
    if (sub == nullptr) {
      in.consume(b.size());
      continue;
    }
    if (lineStart || cut) return true;
    cut = true;
    lineStart = false;
    in.consume(upTo + 1);
  }
  return false;
}

LineEnd skipAfterEndOfText(LineReader& in) {
  char before = 0;  // the byte consumed last (the 0x1A at first)
  for (;;) {
    std::string_view b = in.buffered();
    if (b.empty()) {
      if (in.fill() == 0) return LineEnd::kNone;
      b = in.buffered();
    }
    const void* lf = std::memchr(b.data(), kLf, b.size());
    const size_t scope =
        lf ? static_cast<size_t>(static_cast<const char*>(lf) - b.data()) : b.size();
    if (const void* sub = std::memchr(b.data(), kEndOfText, scope)) {
      // Left for the next read, which meets the end test there.
      in.consume(static_cast<size_t>(static_cast<const char*>(sub) - b.data()));
      return LineEnd::kNone;
    }
    if (lf != nullptr) {
      if (scope > 0) before = b[scope - 1];
      in.consume(scope + 1);
      return before == kCr ? LineEnd::kCrLf : LineEnd::kLf;
    }
    before = b.back();
    in.consume(b.size());
  }
}

void readLine(LineReader& in, std::string& line) {
  line.clear();
  readLine(in, [&line](std::string_view piece) { line.append(piece); });
}

void discardLine(LineReader& in) {
  readLine(in, [](std::string_view) {});
}

void discardLines(LineReader& in, int64_t count) {
  while (count > 0) {
    const size_t run = nextPlainRun(in);
    if (run == 0) {
      if (in.buffered().empty()) return;  // reads past the end move nothing
      discardLine(in);
      --count;
      continue;
    }
    const char* const p = in.buffered().data();
    // A run of n bytes holds at most n lines.
    if (static_cast<uint64_t>(count) < run) {
      if (const char* after = afterLineFeeds(p, run, static_cast<size_t>(count))) {
        in.consume(static_cast<size_t>(after - p));
        return;
      }
    }
    count -= static_cast<int64_t>(countLineFeeds(p, run));
    in.consume(run);
  }
}

int64_t countLinesToEnd(LineReader& in, uint64_t& lastStart, uint64_t limit) {
  int64_t count = 0;
  while (in.offset() < limit && !atEnd(in)) {
    // Whole lines that hold no 0x1A are counted by their LFs, a buffer at a
    // time; a line with 0x1A, or one that runs past the buffer, is read.
    const std::string_view b = in.buffered();
    const void* sub = std::memchr(b.data(), kEndOfText, b.size());
    const size_t whole = wholeLines(b.substr(
        0, sub ? static_cast<size_t>(static_cast<const char*>(sub) - b.data()) : b.size()));
    const size_t plain = linesBefore(b.substr(0, whole), in.offset(), limit);
    if (plain == 0) {
      lastStart = in.offset();
      discardLine(in);
      ++count;
      continue;
    }
    lastStart = in.offset() + lastLineStart(b.substr(0, plain));
    count += static_cast<int64_t>(countLineFeeds(b.data(), plain));
    in.consume(plain);
  }
  return count;
}

bool seekLineStart(LineReader& in, uint64_t begin, uint64_t limit) {
  if (begin >= limit) return false;
  if (begin == 0) {
    in.seek(0);
    return true;
  }
  // A line starts just past each LF: the LFs from begin - 1 up to limit - 2
  // start the part's lines, the first of them its first line.
  in.seek(begin - 1);
  const uint64_t past = limit - 1;  // a LF here or later starts no line of the part
  while (in.offset() < past) {
    std::string_view b = in.buffered();
    if (b.empty()) {
      if (in.fill() == 0) return false;  // the file ends inside a line
      b = in.buffered();
    }
    b = b.substr(0, static_cast<size_t>(std::min<uint64_t>(b.size(), past - in.offset())));
    if (const void* lf = std::memchr(b.data(), kLf, b.size())) {
      in.consume(static_cast<size_t>(static_cast<const char*>(lf) - b.data()) + 1);
      return true;
    }
    in.consume(b.size());
  }
  return false;
}

size_t linesBefore(std::string_view lines, uint64_t offset, uint64_t limit) {
  if (limit >= offset + lines.size()) return lines.size();
  if (limit <= offset) return 0;
  // The last line that starts before the limit holds the byte before it.
  const size_t from = static_cast<size_t>(limit - 1 - offset);
  const void* lf = std::memchr(lines.data() + from, kLf, lines.size() - from);
  return lf ? static_cast<size_t>(static_cast<const char*>(lf) - lines.data()) + 1 : lines.size();
}

size_t wholeLines(std::string_view bytes) {
  const void* lastLf = ::memrchr(bytes.data(), kLf, bytes.size());
  return lastLf ? static_cast<size_t>(static_cast<const char*>(lastLf) - bytes.data()) + 1 : 0;
}

size_t plainRun(std::string_view bytes) {
  const char* stop = findRunBreak(bytes.data(), bytes.size());
  return wholeLines(stop ? bytes.substr(0, static_cast<size_t>(stop - bytes.data())) : bytes);
}

size_t crLfRun(std::string_view bytes) {
  const char* stop = findRunBreak(bytes.data(), bytes.size());
  size_t scope = stop ? static_cast<size_t>(stop - bytes.data()) : bytes.size();
  if (const char* bare = findBareLf(bytes.data(), scope)) {
    scope = static_cast<size_t>(bare - bytes.data());
  }
  return wholeLines(bytes.substr(0, scope));
}

namespace {

// Reads on while the buffered bytes hold no LF, the buffer has room and the
// file goes on, so that the next line is whole in the buffer if it fits.
void fillLine(LineReader& in) {
  for (;;) {
    const std::string_view b = in.buffered();
    if (std::memchr(b.data(), kLf, b.size()) != nullptr || in.full()) return;
    if (b.empty() ? in.fill() == 0 : (in.atFileEnd() || in.fill() == 0)) return;
  }
}

}  // namespace

size_t nextPlainRun(LineReader& in) {
  fillLine(in);
  return plainRun(in.buffered());
}

size_t nextCrLfRun(LineReader& in) {
  fillLine(in);
  return crLfRun(in.buffered());
}

size_t RunMemo::next(LineReader& in, size_t (*find)(LineReader&)) {
  const uint64_t at = in.offset();
  // The run's bytes must still be buffered: a seek may have dropped them.
  if (begin_ <= at && at < end_ && end_ <= at + in.buffered().size()) {
    return static_cast<size_t>(end_ - at);
  }
  const size_t run = find(in);
  begin_ = in.offset();
  end_ = begin_ + run;
  return run;
}

LineSpan lineAround(std::string_view run, size_t at) {
  const void* lf = ::memrchr(run.data(), kLf, at);
  const size_t begin = lf ? static_cast<size_t>(static_cast<const char*>(lf) - run.data()) + 1 : 0;
  const void* end = std::memchr(run.data() + at, kLf, run.size() - at);
  return {begin, static_cast<size_t>(static_cast<const char*>(end) - run.data()) + 1};
}

size_t lastLineStart(std::string_view run) {
  const void* prevLf = ::memrchr(run.data(), kLf, run.size() - 1);
  return prevLf ? static_cast<size_t>(static_cast<const char*>(prevLf) - run.data()) + 1 : 0;
}

bool lineStartBefore(const LineReader& in, uint64_t lineStart, int64_t back, uint64_t& out) {
  const std::string_view held = in.held();
  const uint64_t base = in.heldOffset();
  if (lineStart < base || lineStart > base + held.size()) return false;
  const char* const b = held.data();
  const char* const from = b + (lineStart - base);
  if (back <= 0) {
    out = lineStart;
    return back == 0;
  }
  // The LF before `from` ends the line before; the line `back` lines
  // before starts after the LF before that one's, or at the file's start.
  // A line that starts otherwise (at a 0x1A) is not walked back from.
  if (from == b || from[-1] != kLf) return false;
  const size_t k = static_cast<size_t>(back);
  const char* start;
  if (const char* lf = beforeLineFeeds(b, from, k + 1)) {
    start = lf + 1;
  } else if (base == 0 && beforeLineFeeds(b, from, k) != nullptr) {
    start = b;
  } else {
    return false;  // not in view
  }
  if (std::memchr(start, kEndOfText, static_cast<size_t>(from - start)) != nullptr) return false;
  out = base + static_cast<uint64_t>(start - b);
  return true;
}

}  // namespace sieve

namespace sieve {

uint64_t lineStartBack(LineReader& in, uint64_t lineStart, int64_t back, int64_t& found) {
  SIEVE_INVARIANT(back >= 1);
  // A line starts just past each LF. The one at lineStart - 1 ends the line
  // before; the LFs before it start the lines further back.
  found = 0;
  if (lineStart == 0) return 0;
  const uint64_t step = std::min<uint64_t>(in.capacity(), 64 << 10);
  uint64_t end = lineStart - 1;  // [0, end) is still to be looked at
  while (end > 0) {
    const uint64_t from = end - std::min(end, step);
    in.seek(from);
    while (in.buffered().size() < end - from && in.fill() > 0) {
    }
    std::string_view b = in.buffered().substr(0, static_cast<size_t>(end - from));
    if (b.size() < end - from) break;  // the file is shorter than it was: no more lines
    while (const void* lf = ::memrchr(b.data(), kLf, b.size())) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(lf) - b.data());
      if (++found == back) return from + at + 1;
      b = b.substr(0, at);
    }
    end = from;
  }
  // The first line is the last one back.
  ++found;
  return 0;
}

}  // namespace sieve
