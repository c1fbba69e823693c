// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/session_rows.h"

#include <algorithm>
#include <optional>

#include "io/byte_scan.h"
#include "io/line_rules.h"
#include "session/session_pass.h"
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
  return k == 1 || k == st.table.sessTotal ? fullWindow(st.table, k) : shortWindow(st.table, k);
}

// The rows' sink: the first line's first kRowTextLimit bytes, and how many
// lines the body has; the reads past the end are not counted.
class RowLines final : public SessionSink {
 public:
  RowLines(WorkingState& reader, SessionRow& row) : reader_(reader), row_(row) {}

  ReadOn run(std::string_view lines, uint64_t start) override {
    // No lines counted yet means this run holds the body's first line, the only one whose text is
    // kept; later runs move just the count and the end.
    if (row_.lines == 0) {
      const size_t lf = lines.find(kLf);
      size_t end = lf;
      if (end > 0 && lines[end - 1] == kCr) --end;
      first(lines.substr(0, end), start);
    }
    row_.lines += static_cast<int64_t>(countLineFeeds(lines.data(), lines.size()));
    end_ = start + lines.size();
    return ReadOn::kYes;
  }
  ReadOn line(const BodyLine& line) override {
    if (row_.lines == 0) {
      if (line.kept != nullptr) {
        first(*line.kept);
      } else {
        first(line.text, line.start);
      }
    }
    ++row_.lines;
    end_ = reader_.source.srcFile.offset();  // the line is read whole by now
    return ReadOn::kYes;
  }
  // end_ stays as it is too, so `bytes` covers only what the source holds.
  ReadOn pastEnd(int64_t) override { return ReadOn::kYes; }

  // Where the lines counted end, from `start`, where the body begins.
  void beginAt(uint64_t start) { end_ = start; }
  uint64_t end() const { return end_; }

  // The first kRowTextLimit bytes of `line`'s text.
  std::string leading(const KeptLine& line) {
    // A cut line does not hold its whole text, so the start is gathered from the pieces keptText
    // gives; pieces after the limit add nothing.
    if (!line.cut) return line.text.substr(0, kRowTextLimit);
    std::string text;
    keptText(reader_, line, [&](std::string_view piece) {
      if (text.size() < kRowTextLimit) text.append(piece.substr(0, kRowTextLimit - text.size()));
    });
    return text;
  }

 private:
  void first(std::string_view text, uint64_t start) {
    row_.text.assign(text.substr(0, kRowTextLimit));
    dropMark(start);
  }
  void first(const KeptLine& line) {
    row_.text = leading(line);
    dropMark(line.start);
  }
  // The view leaves out a UTF-8 source's byte order mark.
  void dropMark(uint64_t start) {
    // Only at offset 0 are these bytes a mark; at the start of a later line they are text and
    // stay.
    if (start == 0 && reader_.settings.encoding == Encoding::kUtf8 &&
        row_.text.starts_with(kUtf8Bom)) {
      row_.text.erase(0, kUtf8Bom.size());
    }
  }

  WorkingState& reader_;
  SessionRow& row_;
  uint64_t end_ = 0;
};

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
    // `need` is how many continuation bytes the lead calls for. A text ending in E2 82 has need 2
    // and back 1, so both bytes go; E2 82 AC matches and stays. After an ASCII byte, stray
    // continuation bytes go and that byte stays.
    if (need != back) text.resize(lead >= 0xC0 ? end - 1 : end);
  }
}

}  // namespace

SessionRowReader::SessionRowReader(const WorkingState& st, size_t bufferSize)
    : st_(st), stops_(stopTestFor(st)), reader_(bufferSize) {
  // This state is the row reader's own, so reading rows does not move the reader of `st`; it is
  // given the path, encoding and line limit that reading needs.
  reader_.source.srcPath = st.source.srcPath;
  reader_.settings.encoding = st.settings.encoding;
  reader_.settings.keptLineLimit = st.settings.keptLineLimit;
}

SessionRow readSessionRow(const WorkingState& st, int64_t k) {
  return SessionRowReader(st).read(k);
}

SessionRow SessionRowReader::read(int64_t k) {
  const WorkingState& st = st_;
  LineReader& in = reader_.source.srcFile;
  const LineRange w = shownWindow(st, k);
  if (!in.isOpen()) {
    in.open(st.source.srcPath);
    // The bytes the table is of (a range's), as the commands' reader keeps.
    in.keepBytes(st.source.srcFile.keptFrom(), st.source.srcFile.keptTo());
    // Asked once, when the file is opened, and the answer serves the later reads; when it is
    // false, each row is reached from the first line.
    resumable_ = st.table.resume.describes(st.source.srcPath, in);
  }
  ResumeIndex::Point from;  // the start of the file
  ResumeIndex::Point point;
  const int64_t skip = w.skipCount();
  if (resumable_ && st.table.resume.pointFor(k, point) && point.line <= skip) from = point;
  in.seek(from.offset);
  SessionCursor cursor(reader_, stops_, 0, from.line);
  return readSessionRow(reader_, cursor, stops_, w, k);
}

SessionRow readSessionRow(WorkingState& reader, SessionCursor& cursor, const StopTest& stops,
                          const LineRange& w, int64_t k) {
  LineReader& in = reader.source.srcFile;
  SessionRow row;
  row.number = k;
  row.firstLine = std::max<int64_t>(w.start, 1);
  cursor.goTo(std::max<int64_t>(w.skipCount() + 1, 1));
  row.offset = in.offset();
  RowLines lines(reader, row);
  // When the first line read is the stop line, the sink gets nothing; the end set here then makes
  // `bytes` 0 rather than a wrapped difference.
  lines.beginAt(row.offset);
  if (cursor.readBody(w.readCount(), lines, BodyRuns::kPlain, PastEnd::kEmptyLines) ==
      BodyEnd::kStopLine) {
    row.stopped = true;
    KeptLine trailer = cursor.lastLine();
    makeKeptTrailer(reader, trailer, stops);
    row.trailer = lines.leading(trailer);
  }
  row.bytes = lines.end() - row.offset;
  endAtCharacter(row.text, reader.settings.encoding);
  endAtCharacter(row.trailer, reader.settings.encoding);
  return row;
}

SessionRows::Basis SessionRows::basisOf(const WorkingState& st) {
  // Cached rows hold only while all of these are equal; a change in any one makes row() drop the
  // whole cache.
  return {st.source.srcPath,  st.table.scannedFile, st.settings.startMark, st.settings.endMark,
          st.table.sessTotal, st.table.lineEnd,     st.table.lineOffset,   st.settings.encoding};
}

const SessionRow& SessionRows::row(const WorkingState& st, int64_t k) {
  if (Basis now = basisOf(st); !(now == basis_)) {
    clear();
    basis_ = std::move(now);
  }
  if (auto it = rows_.find(k); it != rows_.end()) {
    // Moves the row to the front as the latest used. splice keeps list iterators valid, so those
    // in rows_ need no update.
    order_.splice(order_.begin(), order_, it->second);
    return *it->second;
  }
  if (!reader_) reader_.emplace(st);
  SessionRow read = reader_->read(k);
  // The back of the list is the row unused longest, and its `number` is the key it was stored
  // under. The second test keeps back() off an empty list when the capacity is 0.
  if (rows_.size() >= capacity_ && !order_.empty()) {
    rows_.erase(order_.back().number);
    order_.pop_back();
  }
  order_.push_front(std::move(read));
  rows_.emplace(k, order_.begin());
  // The reference holds until this row is dropped to make room or clear runs.
  return order_.front();
}

void SessionRows::clear() {
  order_.clear();
  rows_.clear();
  // The next row then opens the source afresh and asks again whether the resume points fit it.
  reader_.reset();
}

}  // namespace sieve
