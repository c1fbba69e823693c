// SPDX-License-Identifier: GPL-3.0-or-later
// The rules by which the tool reads text lines, on the bytes of a LineReader:
// - a line ends at LF;
// - a CR is never part of a line's text, so CR LF ends a line too;
// - byte 0x1A ends the text: the end test answers true at it, and inside a
//   line it cuts the line's text short and the rest of that line is passed
//   over, through its LF or up to a further 0x1A;
// - a read when nothing remains yields an empty line.
// A line's ending (LF, CR LF or none) is not part of its text; the reads
// answer it, for an output that keeps each line's own (io/line_ends.h).
//
// Besides reading a line at a time, the commands pass over many lines at
// once in runs: whole lines at the front of the buffer whose texts are their
// raw bytes less the CR of a CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/byte_scan.h"
#include "io/line_ends.h"
#include "io/line_reader.h"

namespace sieve {

// The end test: true when no byte remains or the next byte is 0x1A.
// Consumes nothing, but may read.
bool atEnd(LineReader& in);

// Whether the text read from the file's first byte ends before `limit`: at
// a 0x1A at a line's start, or at a second 0x1A in one line (the rest of a
// line after its first is passed over). Moves `in`; reads only up to
// `limit`.
bool textEndsBefore(LineReader& in, uint64_t limit);

// Passes over the rest of a line after its 0x1A; returns the ending it passed
// (none when a further 0x1A or the end of the file came first).
LineEnd skipAfterEndOfText(LineReader& in);

// Reads the next line, handing its text to `text(std::string_view)` in
// pieces, in order: a line that fits in the buffer and holds no lone CR
// comes as one piece, an empty line as none. Returns the line's ending.
template <typename Sink>
LineEnd readLine(LineReader& in, Sink&& text) {
  bool afterCr = false;  // the last byte consumed was a dropped CR
  for (;;) {
    std::string_view b = in.buffered();
    if (b.empty()) {
      if (in.fill() == 0) return LineEnd::kNone;  // the end of the file ends the line
      b = in.buffered();
    }
    const char* const special = findLineByte(b.data(), b.size());
    if (special == nullptr) {
      text(b);
      in.consume(b.size());
      afterCr = false;
      continue;
    }
    const size_t length = static_cast<size_t>(special - b.data());
    if (length > 0) {
      text(b.substr(0, length));
      afterCr = false;
    }
    in.consume(length + 1);
    if (*special == kLf) return afterCr ? LineEnd::kCrLf : LineEnd::kLf;
    if (*special == kEndOfText) return skipAfterEndOfText(in);
    // A CR: dropped; with a LF right after it the line ends. At the end of
    // the buffer the loop reads on, and a LF first in the next block ends
    // the line the same way.
    const std::string_view after = in.buffered();
    if (!after.empty() && after.front() == kLf) {
      in.consume(1);
      return LineEnd::kCrLf;
    }
    afterCr = after.empty();
  }
}

// Replaces `line` by the next line's text.
void readLine(LineReader& in, std::string& line);
// Reads the next line without keeping its text.
void discardLine(LineReader& in);
// Reads the next `count` lines without keeping them; runs of plain lines
// are passed over at once.
void discardLines(LineReader& in, int64_t count);
// Reads lines while the end test answers false and returns how many;
// `lastStart` gets the start offset of the last one (and stays as it was
// when there is none), to read it again from there. With `limit`, only the
// lines that start before that offset are read.
int64_t countLinesToEnd(LineReader& in, uint64_t& lastStart, uint64_t limit = UINT64_MAX);

// A part of a file read on its own: the lines that start in [begin, limit).
// Its first line is the first that starts at or after `begin`, which in a
// text that has not ended before `begin` is where `begin` stands when it is
// 0 or follows a LF, else just past the next LF. A line that crosses `limit`
// belongs to the part and is read to its end; every part but the first
// therefore starts where its predecessor's lines end.
//
// Goes to the first line start at or after `begin` and answers whether it
// lies before `limit`. When it does not (a line that starts before `begin`
// runs past `limit`, or the file ends first), the part holds no line and
// nothing past `limit` is read: the line's owner reads it, once, so the
// parts of one long line cost no more than the line.
bool seekLineStart(LineReader& in, uint64_t begin, uint64_t limit = UINT64_MAX);

// Of `lines`, whole lines that start at file offset `offset`, the length of
// those that start before `limit`.
size_t linesBefore(std::string_view lines, uint64_t offset, uint64_t limit);

// The length of the whole lines at the front of `bytes`: through its last
// LF, or 0.
size_t wholeLines(std::string_view bytes);

// The plain run at the front of `bytes`: whole lines that hold no 0x1A and
// no lone CR. In it a line's text is its bytes less the CR before its LF, so
// a text that holds neither CR, LF nor 0x1A is found in a line's text
// exactly where it stands in the run's bytes.
size_t plainRun(std::string_view bytes);
// The CR LF run at the front of `bytes`: a plain run whose lines all end in
// CR LF. Its bytes are exactly what writing its lines' texts writes.
size_t crLfRun(std::string_view bytes);

// The same at the front of what `in` has buffered, after reading on while
// the buffer holds no whole line, has room and the file goes on. 0 when the
// next line is no plain line, is longer than the buffer, or ends the file
// without a LF.
size_t nextPlainRun(LineReader& in);
size_t nextCrLfRun(LineReader& in);

// A run found once and used by many calls, each of which consumes only part
// of it (a session at a time): its bytes are searched once. What remains of
// a run after whole lines of it are consumed is still a run of its kind.
class RunMemo {
 public:
  // nextPlainRun(in) or nextCrLfRun(in), as `find` says, remembered.
  size_t next(LineReader& in, size_t (*find)(LineReader&));

 private:
  // The file offsets of the run found last: from any line start between
  // them, the bytes up to end_ are a run.
  uint64_t begin_ = 0, end_ = 0;
};

// A line within a run: [begin, end), end just past its LF.
struct LineSpan {
  size_t begin, end;
};
// The line of the run (whole lines) that holds the byte at `at`.
LineSpan lineAround(std::string_view run, size_t at);
// The start of the last line of a non-empty run.
size_t lastLineStart(std::string_view run);

// The start offset of the line `back` lines before the line that starts at
// `lineStart`, when the bytes between are still held by `in` and no line
// among them was cut short by 0x1A. False otherwise.
bool lineStartBefore(const LineReader& in, uint64_t lineStart, int64_t back, uint64_t& out);

// The start offset of the line `back` (at least 1) lines before the line
// that starts at `lineStart`, reading the file backwards from there as far
// as it takes; the text must not have ended before `lineStart`. `found` gets
// `back`, or, when the file holds fewer lines before `lineStart`, how many it
// holds (and the answer is 0, the first line's start). Moves `in`.
uint64_t lineStartBack(LineReader& in, uint64_t lineStart, int64_t back, int64_t& found);

}  // namespace sieve
