#include <algorithm>

#include "rewrite/commands.h"
#include "rewrite/progress.h"
#include "session/display.h"
#include "session/finder.h"
#include "session/paths.h"
#include "session/text_ops.h"
#include "session/texts.h"

namespace sieve {
namespace {

// A line of spaces only. Every byte is examined: a line of spaces that ends
// in one other byte holds real text and is kept.
bool isBlank(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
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

  // Two passes over the source: the count, then the copy.
  openSource(st);
  const uint64_t size = static_cast<uint64_t>(st.srcFile.identity().size);
  reportReads(st, win, 0, 2 * size);
  st.lineEnd = st.srcFile.countLinesToEnd(st.curLine) + 1;
  st.srcFile.close();

  st.bakPath = outputPath(st.workDir, st.srcPath, kCleanedSuffix);
  st.bakFile.bind(st.bakPath);
  st.bakFile.openWrite();
  openSource(st);
  reportReads(st, win, size, 2 * size);

  ProgressCaption progress(win, fileNamePart(st.srcPath));
  const Finder delText(st.delText);
  int64_t lineCounter = 1;
  if (!dropEmpty && !dropBlank && delText.plainInRuns()) {
    // Only the text decides: runs of lines are copied as they stand, less
    // the lines that hold it.
    int64_t lines = 0;
    uint64_t lastStart = 0;
    while (st.srcFile.copyRunWithout(delText, st.bakFile, lines, lastStart)) {
      progress.advance(lineCounter, lines + 1, st.lineEnd);
      lineCounter = lines + 1;
    }
    if (lines > 0) {
      // The line buffer ends as a pass a line at a time leaves it.
      st.srcFile.seek(lastStart);
      st.srcFile.readLine(st.curLine);
      if (delText.in(st.curLine)) st.curLine.clear();
    }
  } else {
    while (!st.srcFile.atEnd()) {
      st.srcFile.readLine(st.curLine);
      if (!dropEmpty && st.curLine.empty()) st.bakFile.writeLine({});
      const bool blank = dropBlank && !st.curLine.empty() && isBlank(st.curLine);
      if (delText.in(st.curLine)) st.curLine.clear();
      if (!st.curLine.empty() && !blank) st.bakFile.writeLine(st.curLine);
      ++lineCounter;
      progress.show(lineCounter * 100 / st.lineEnd);
    }
  }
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
