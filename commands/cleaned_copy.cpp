#include <algorithm>

#include "commands/commands.h"
#include "commands/fast_paths.h"
#include "commands/progress.h"
#include "commands/source.h"
#include "commands/texts.h"
#include "io/line_rules.h"
#include "text/finder.h"
#include "text/paths.h"

namespace sieve {
namespace {

// A line of spaces only. Every byte is examined: a line of spaces that ends
// in one other byte holds real text and is kept.
bool isBlank(WorkingState& st, const KeptLine& line) {
  bool spaces = true;
  keptText(st, line, [&spaces](std::string_view piece) {
    spaces = spaces && piece.find_first_not_of(' ') == std::string_view::npos;
  });
  return spaces;
}

// The copy when only the delete text decides: CR LF runs of lines go to the
// copy as they stand, less the lines that hold the text; a line that breaks
// a run is read and written on its own. `progress` is told the line counter
// after each run.
template <typename Progress>
void copyWithoutText(WorkingState& st, const Finder& drop, Progress&& progress) {
  LineReader& in = st.srcFile;
  int64_t lines = 0;        // lines read so far
  uint64_t lastStart = 0;   // the start offset of the last line read
  while (!atEnd(in)) {
    const size_t run = nextCrLfRun(in);
    if (run == 0) {
      lastStart = in.offset();
      ++lines;
      if (!readKept(st, st.curLine, &drop)) writeKept(st, st.bakFile, st.curLine);
    } else {
      const std::string_view bytes = in.buffered().substr(0, run);
      size_t from = 0;  // bytes from here on are still to be copied
      while (from < run) {
        const size_t hit = drop.find(bytes.data() + from, run - from);
        if (hit == Finder::npos) break;
        const LineSpan line = lineAround(bytes, from + hit);
        st.bakFile.write(bytes.substr(from, line.begin - from));
        from = line.end;
      }
      st.bakFile.write(bytes.substr(from));
      lastStart = in.offset() + lastLineStart(bytes);
      lines += static_cast<int64_t>(countLineFeeds(bytes.data(), run));
      in.consume(run);
    }
    progress(lines + 1);
  }
  if (lines > 0) {
    // The line buffer ends as a pass a line at a time leaves it.
    in.seek(lastStart);
    if (readKept(st, st.curLine, &drop)) st.curLine = KeptLine();
  }
}

}  // namespace

void writeCleanedCopy(WorkingState& st, Window& win) {
  st.delText = win.fieldText(Field::deleteText);
  // The boxes as they stand at the click hold for the whole pass.
  const bool dropEmpty = win.isChecked(Box::dropEmpty);
  const bool dropBlank = win.isChecked(Box::dropBlank);
  if (!dropEmpty && !dropBlank && st.delText.empty()) {
    win.setEnabled(Control::cleanButton, false);
    win.showMessage(ShownText(std::string(notice::kNothingToDelete)));
    return;
  }

  const Finder delText(encoded(st, st.delText), st.encoding);
  // Two passes over the source: the count, then the copy.
  openSource(st);
  const FileIdentity start = st.srcFile.identity();
  const uint64_t size = static_cast<uint64_t>(start.size);
  reportReads(st, win, 0, 2 * size);
  uint64_t lastStart = 0;
  const int64_t lines = countLinesToEnd(st.srcFile, lastStart);
  st.lineEnd = lines + 1;
  if (lines > 0) {
    // The last line counted is the line last read.
    st.srcFile.seek(lastStart);
    readKept(st, st.curLine);
  }
  st.srcFile.close();

  st.bakPath = outputPath(outputFolder(st), st.srcPath, kCleanedSuffix);
  st.bakFile.open(st.bakPath, &start);
  openSource(st);
  // The copy must read the file the count read.
  requireSourceUnchanged(st, start);
  reportReads(st, win, size, 2 * size);

  ProgressCaption progress(win, fileNamePart(st.srcPath));
  int64_t lineCounter = 1;
  if (!dropEmpty && !dropBlank && delText.plainInRuns() && runsOfLinesAllowed()) {
    copyWithoutText(st, delText, [&](int64_t counter) {
      progress.advance(lineCounter, counter, st.lineEnd);
      lineCounter = counter;
    });
  } else {
    while (!atEnd(st.srcFile)) {
      const bool holdsText = readKept(st, st.curLine, &delText);
      const bool empty = st.curLine.length == 0 && st.curLine.text.empty();
      // An empty line is kept here, before the delete text is looked for:
      // a line the text empties below is dropped, not kept as empty.
      if (!dropEmpty && empty) st.bakFile.writeLine({});
      const bool blank = dropBlank && !empty && isBlank(st, st.curLine);
      if (holdsText) st.curLine = KeptLine();
      const bool nothingLeft = !st.curLine.cut && st.curLine.text.empty();
      if (!nothingLeft && !blank) writeKept(st, st.bakFile, st.curLine);
      ++lineCounter;
      progress.show(lineCounter * 100 / st.lineEnd);
    }
  }
  requireSourceUnchanged(st, start);
  st.srcFile.close();
  st.bakFile.close();

  win.showMessage(ShownText("All lines from File \"")
                      .addFileName(fileNamePart(st.srcPath))
                      .add("\" containing \"" + st.delText +
                           "\" were successfully deleted, new file was created and saved as \"")
                      .addFileName(fileNamePart(st.bakPath))
                      .add("\" !!!"));
  win.setTitle(fileTitle(st.srcPath));
  win.setFieldText(Field::sessionNumber, std::string());
}

void updateCleanButton(Window& win, Criterion changed) {
  const bool given[] = {!win.fieldText(Field::deleteText).empty(), win.isChecked(Box::dropEmpty),
                        win.isChecked(Box::dropBlank)};
  // A criterion that comes on enables the button; one that goes off
  // disables it only when no other is left. A button disabled while another
  // criterion stands (a refusal cannot leave it so, but a front end may set
  // the fields itself) stays as it is until that one changes.
  if (given[static_cast<int>(changed)]) {
    win.setEnabled(Control::cleanButton, true);
  } else if (!given[0] && !given[1] && !given[2]) {
    win.setEnabled(Control::cleanButton, false);
  }
}

}  // namespace sieve
