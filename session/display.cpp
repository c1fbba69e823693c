// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/display.h"

#include "io/line_rules.h"
#include "session/session_pass.h"
#include "session/source.h"
#include "text/number.h"

namespace sieve {

namespace {

// The display's sink: each line of the body into the view, a line at a time
// (the view leaves out a UTF-8 source's byte order mark, which it tells by
// the line's start).
class ViewLines final : public SessionSink {
 public:
  ViewLines(WorkingState& st, Window& win) : st_(st), win_(win) {}

  ReadOn run(std::string_view lines, uint64_t start) override {
    for (size_t from = 0; from < lines.size();) {
      const size_t lf = lines.find(kLf, from);
      size_t end = lf;
      if (end > from && lines[end - 1] == kCr) --end;
      line_.text.assign(lines.substr(from, end - from));
      line_.start = start + from;
      appendKeptToView(st_, win_, line_);
      from = lf + 1;
    }
    return ReadOn::kYes;
  }
  ReadOn line(const BodyLine& line) override {
    if (line.kept != nullptr) {
      appendKeptToView(st_, win_, *line.kept);
    } else {
      line_.text.assign(line.text);
      line_.start = line.start;
      appendKeptToView(st_, win_, line_);
    }
    return ReadOn::kYes;
  }
  ReadOn pastEnd(int64_t count) override {
    for (int64_t i = 0; i < count; ++i) win_.appendViewLine({});
    return ReadOn::kYes;
  }

 private:
  WorkingState& st_;
  Window& win_;
  KeptLine line_;  // a line whole in the buffer, as appendKeptToView takes it
};

}  // namespace

void readWindowIntoView(WorkingState& st, Window& win, int64_t k, const LineRange& lines,
                        const StopTest& stops) {
  const int64_t skip = lines.skipCount();
  ResumeIndex::Point from;  // the start of the file
  ResumeIndex::Point point;
  if (canResume(st) && st.table.resume.pointFor(k, point) && point.line <= skip) from = point;
  st.source.srcFile.seek(from.offset);
  SessionCursor cursor(st, stops, 0, from.line);
  if (skip >= 1) {
    cursor.goToAfterRead(skip + 1);
    st.table.curLine = cursor.lastLine();
  }
  ViewLines view(st, win);
  int64_t read = 0;
  cursor.readBody(lines.readCount(), view, BodyRuns::kNone, PastEnd::kReadAsLines, &read);
  if (read > 0) st.table.curLine = cursor.lastLine();
}

void appendTrailer(WorkingState& st, Window& win, const StopTest& stops) {
  win.appendViewLine({});
  makeKeptTrailer(st, st.table.curLine, stops);
  appendKeptToView(st, win, st.table.curLine);
}

void numberRefresh(const ScannedTable& t, Window& win) {
  win.setFieldText(Field::kSessionNumber, decimal(t.sessNum));
  win.setFieldText(Field::kSessionTotal, decimal(t.sessTotal));
}

}  // namespace sieve
