// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/session_rows.h"

#include <algorithm>

#include "io/line_rules.h"
#include "session/session_window.h"
#include "session/source.h"
#include "text/encoding.h"
#include "text/finder.h"
#include "text/month_stops.h"

namespace sieve {
namespace {

// The window "Let's go !" reads: the first and the last session are shown
// in their full windows, the others in their short ones.
ReadingWindow shownWindow(const WorkingState& st, int64_t k) {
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
  PieceScan scan(stops);
  TrailerCut trailer(stops);
  readLine(in, [&](std::string_view piece) {
    if (line.text.size() < kRowTextLimit) {
      line.text.append(piece.substr(0, kRowTextLimit - line.text.size()));
    }
    scan.feed(piece);
    trailer.feed(piece);
  });
  line.stops = scan.found();
  if (line.stops) line.trailerLength = trailer.length();
  return line;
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

SessionRow readSessionRow(const WorkingState& st, int64_t k) { return SessionRowReader(st).read(k); }

SessionRow SessionRowReader::read(int64_t k) {
  const WorkingState& st = st_;
  const StopTest& stops = stops_;
  LineReader& in = in_;
  const ReadingWindow w = shownWindow(st, k);
  SessionRow row;
  row.number = k;
  row.firstLine = std::max<int64_t>(w.start, 1);

  if (!in.isOpen()) in.open(st.srcPath);
  ResumeIndex::Point from;  // the start of the file
  ResumeIndex::Point point;
  const int64_t skip = w.skipCount();
  if (st.resume.describes(st.srcPath, in) && st.resume.pointFor(k, point) && point.line <= skip) {
    from = point;
  }
  in.seek(from.offset);
  if (skip - from.line + 1 > 0) discardLines(in, skip - from.line + 1);

  for (int64_t i = 0; i < w.readCount() && !atEnd(in); ++i) {
    const bool atFileStart = in.offset() == 0;
    ReadLine line = readRowLine(in, stops);
    if (line.stops) {
      row.stopped = true;
      line.text.resize(static_cast<size_t>(std::min<uint64_t>(line.trailerLength, line.text.size())));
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
  }
  endAtCharacter(row.text, st.encoding);
  endAtCharacter(row.trailer, st.encoding);
  return row;
}

SessionRows::Basis SessionRows::basisOf(const WorkingState& st) {
  return {st.srcPath, st.scannedFile, st.startMark, st.endMark, st.sessTotal,
          st.lineEnd, st.lineOffset, st.encoding};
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
