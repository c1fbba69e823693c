// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/session_rows.h"

#include <algorithm>
#include <optional>

#include "io/byte_scan.h"
#include "io/line_rules.h"
#include "session/session_window.h"
#include "session/source.h"
#include "text/encoding.h"
#include "text/finder.h"
#include "text/session_end.h"

namespace sieve {
namespace {

// The window "Let's go !" reads: the first and the last session are shown
// in their full windows, the others in their short ones.
LineRange shownWindow(const WorkingState& st, int64_t k) {
  return k == 1 || k == st.sessTotal ? fullWindow(st, k) : shortWindow(st, k);
}

// A line's first kRowTextLimit bytes, whether the stop test holds in the
// whole line, and the trailer's length when it does.
struct ReadLine {
  std::string text;
  bool stops = false;
  uint64_t trailerLength = 0;
};

ReadLine readRowLine(LineReader& in, const StopTest& stops) {
  ReadLine line;
  // A line that comes in one piece (nearly every one) is tested whole; a
  // longer one through the scanners that see across its pieces. A piece
  // lives in the reader's buffer only until the next: the first is kept,
  // in the text when it fits there.
  bool any = false, pieces = false;
  std::string longFirst;
  const auto firstPiece = [&]() -> std::string_view {
    return longFirst.empty() ? line.text : longFirst;
  };
  std::optional<PieceScan> scan;
  std::optional<TrailerCut> trailer;
  readLine(in, [&](std::string_view piece) {
    if (!any) {
      any = true;
      line.text.assign(piece.substr(0, kRowTextLimit));
      if (piece.size() > kRowTextLimit) longFirst.assign(piece);
      return;
    }
    if (!pieces) {
      pieces = true;
      scan.emplace(stops);
      trailer.emplace(stops);
      scan->feed(firstPiece());
      trailer->feed(firstPiece());
    }
    if (line.text.size() < kRowTextLimit)
      line.text.append(piece.substr(0, kRowTextLimit - line.text.size()));
    scan->feed(piece);
    trailer->feed(piece);
  });
  if (!pieces) {
    line.stops = stops.in(firstPiece());
    if (line.stops) {
      std::string whole(firstPiece());
      stops.trim(whole);
      line.trailerLength = whole.size();
    }
    return line;
  }
  line.stops = scan->found();
  if (line.stops) line.trailerLength = trailer->length();
  return line;
}

// Reads `count` lines without keeping them, as discardLines does, but looks
// at no more of the buffer than those lines: a row passes over a few lines
// only, and the buffer holds thousands.
void passOver(LineReader& in, int64_t count) {
  while (count > 0) {
    std::string_view lines = in.buffered();
    if (const char* after =
            afterLineFeeds(lines.data(), lines.size(), static_cast<size_t>(count))) {
      lines = lines.substr(0, static_cast<size_t>(after - lines.data()));
    }
    lines = lines.substr(0, plainRun(lines));
    if (lines.empty()) {
      discardLine(in);
      --count;
      continue;
    }
    count -= static_cast<int64_t>(countLineFeeds(lines.data(), lines.size()));
    in.consume(lines.size());
  }
}

// A cut text ends at a whole character.
void endAtCharacter(std::string& text, Encoding e) {
  if (e != Encoding::kUtf8 || text.size() < kRowTextLimit) return;
  size_t end = text.size();
  size_t back = 0;
  while (end > 0 && back < 4 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) {
    --end;
    ++back;
  }
  if (end > 0) {
    const auto lead = static_cast<unsigned char>(text[end - 1]);
    const size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (need != back) text.resize(lead >= 0xC0 ? end - 1 : end);
  }
}

}  // namespace

SessionRowReader::SessionRowReader(const WorkingState& st, size_t bufferSize)
    : st_(st), stops_(stopTestFor(st)), in_(bufferSize) {}

SessionRow readSessionRow(const WorkingState& st, int64_t k) {
  return SessionRowReader(st).read(k);
}

SessionRow SessionRowReader::read(int64_t k) {
  const WorkingState& st = st_;
  const StopTest& stops = stops_;
  LineReader& in = in_;
  const LineRange w = shownWindow(st, k);
  SessionRow row;
  row.number = k;
  row.firstLine = std::max<int64_t>(w.start, 1);

  if (!in.isOpen()) {
    in.open(st.srcPath);
    // The bytes the table is of (a range's), as the commands' reader keeps.
    in.keepBytes(st.srcFile.keptFrom(), st.srcFile.keptTo());
    resumable_ = st.resume.describes(st.srcPath, in);
  }
  ResumeIndex::Point from;  // the start of the file
  ResumeIndex::Point point;
  const int64_t skip = w.skipCount();
  if (resumable_ && st.resume.pointFor(k, point) && point.line <= skip) {
    from = point;
  }
  in.seek(from.offset);
  if (skip - from.line + 1 > 0) passOver(in, skip - from.line + 1);
  row.offset = in.offset();
  uint64_t counted = row.offset;  // where the lines counted so far end

  const bool runs = stops.plainInRuns();
  for (int64_t i = 0; i < w.readCount() && !atEnd(in);) {
    // Whole plain lines past the first are passed over in runs, looked
    // through for the stop test at once.
    if (i > 0 && runs) {
      // Only as far as the window reaches: the buffer may hold far more.
      std::string_view lines = in.buffered();
      const auto left = static_cast<size_t>(w.readCount() - i);
      if (const char* after = afterLineFeeds(lines.data(), lines.size(), left)) {
        lines = lines.substr(0, static_cast<size_t>(after - lines.data()));
      }
      lines = lines.substr(0, plainRun(lines));
      if (!lines.empty()) {
        const size_t hit = stops.firstIn(lines.data(), lines.size());
        if (hit != LineTest::npos) {
          // Up to the start of the line that stops the session.
          const size_t lf = lines.rfind('\n', hit);
          lines = lines.substr(0, lf == std::string_view::npos ? 0 : lf + 1);
        }
        const auto n = static_cast<int64_t>(countLineFeeds(lines.data(), lines.size()));
        in.consume(lines.size());
        i += n;
        row.lines += n;
        counted = in.offset();
        if (hit == LineTest::npos || n == 0) {
          if (hit == LineTest::npos) continue;
        } else {
          continue;  // the stop line is read on its own next
        }
      }
    }
    const bool atFileStart = in.offset() == 0;
    ReadLine line = readRowLine(in, stops);
    if (line.stops) {
      row.stopped = true;
      line.text.resize(
          static_cast<size_t>(std::min<uint64_t>(line.trailerLength, line.text.size())));
      row.trailer = std::move(line.text);
      break;
    }
    if (i == 0) {
      // The view leaves out a UTF-8 source's byte order mark.
      if (atFileStart && st.encoding == Encoding::kUtf8 && line.text.starts_with(kUtf8Bom)) {
        line.text.erase(0, kUtf8Bom.size());
      }
      row.text = std::move(line.text);
    }
    ++row.lines;
    ++i;
    counted = in.offset();
  }
  row.bytes = counted - row.offset;
  endAtCharacter(row.text, st.encoding);
  endAtCharacter(row.trailer, st.encoding);
  return row;
}

SessionRows::Basis SessionRows::basisOf(const WorkingState& st) {
  return {st.srcPath,   st.scannedFile, st.startMark,  st.endMark,
          st.sessTotal, st.lineEnd,     st.lineOffset, st.encoding};
}

const SessionRow& SessionRows::row(const WorkingState& st, int64_t k) {
  if (Basis now = basisOf(st); !(now == basis_)) {
    clear();
    basis_ = std::move(now);
  }
  if (auto it = rows_.find(k); it != rows_.end()) {
    order_.splice(order_.begin(), order_, it->second);
    return *it->second;
  }
  if (!reader_) reader_.emplace(st);
  SessionRow read = reader_->read(k);
  if (rows_.size() >= capacity_ && !order_.empty()) {
    rows_.erase(order_.back().number);
    order_.pop_back();
  }
  order_.push_front(std::move(read));
  rows_.emplace(k, order_.begin());
  return order_.front();
}

void SessionRows::clear() {
  order_.clear();
  rows_.clear();
  reader_.reset();
}

}  // namespace sieve
