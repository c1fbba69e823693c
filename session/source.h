// SPDX-License-Identifier: GPL-3.0-or-later
// The source as the commands read it: opened afresh by every command that
// needs it, with the window told how far reading has got, and passed over to
// the start of a session's window.
#pragma once

#include <cstdint>

#include <functional>
#include <string>
#include <string_view>

#include "session/encoded_text.h"
#include "session/state.h"
#include "session/window.h"
#include "text/finder.h"
#include "text/session_end.h"

namespace sieve {

// The path the source goes by: srcName, or srcPath when that is empty.
const std::string& sourceName(const WorkingState& st);

// The path of the output with `suffix` (NAME_fil.txt, NAME_bak.txt) in the
// output folder, or the one the front end gave (outputTarget; "" for
// standard output).
std::string outputPathFor(const WorkingState& st, std::string_view suffix);

// Opens `out` on `path` as outputPathFor gave it, refusing the source as
// its target.
void openOutput(const WorkingState& st, LineWriter& out, const std::string& path,
                const FileIdentity& source);

// Opens srcFile on srcPath at the first line. A file of an encoding the
// tool does not read (UTF-16, UTF-32) is refused with a message that says
// which. With oneSource, a file that is not the one scanned, as it was, is
// refused as a changed source.
void openSource(WorkingState& st);
// Closes srcFile; with oneSource, first fails as requireSourceUnchanged
// does when the file is no longer the one scanned, as it was.
void closeSource(WorkingState& st);
// That refusal alone, for a command that would write something before it
// reads the source.
void requireSupportedEncoding(const WorkingState& st);

// Sets the encoding in effect for the file chosen: the fixed one; or with
// "auto" the one its preset (appliedPreset) names, when it names one; else
// the one detected from the file's first bytes (windows-1251 when it cannot
// be read: the commands will say why).
void settleEncoding(WorkingState& st);

// From now on the window is told how far srcFile, just opened, has been
// read: `before` bytes read earlier in the command plus the offset reached,
// of `total` (the source's size, when 0, is taken for the total).
void reportReads(WorkingState& st, Window& win, uint64_t before = 0, uint64_t total = 0);

// Fails with "The source file changed while it was read" when the file open
// on srcFile is no longer as it was at `start` (its size, unless that read
// 0 as /proc files do, or its change time), or srcPath no longer names it.
void requireSourceUnchanged(const WorkingState& st, const FileIdentity& start);

// The folder of the outputs: workDir, which the file choice sets. Fails when
// it is not known (the current folder could not be found then).
const std::string& outputFolder(const WorkingState& st);

// Records that the session table is being built from the file open on
// srcFile, and whether it was: the export scans again when the file chosen
// now is another one, or the same one changed since (its size or change
// time).
void noteScannedFile(WorkingState& st);
bool tableIsOfChosenFile(const WorkingState& st);

// Reads the next line of srcFile into `line`, its text kept up to
// st.settings.keptLineLimit bytes (a longer one is cut: its start is kept). Returns
// whether `test`, when given, holds in the whole text: in a cut line, a
// test that must see it whole (a pattern) is given it through a LineCopy
// made as it is read, any other looks at its pieces.
bool readKept(WorkingState& st, KeptLine& line, const LineTest* test = nullptr);

// The text of a kept line whole, for the tests that must see it so: a cut
// line is read again, once, when first asked for, into this thread's
// LineCopy and given from its mapping, so no line is held in memory however
// long it is (one at a time in a thread). A cut line read again shorter than it was fails with "The
// source file changed while it was read".
class WholeKeptLine final : public WholeLine {
 public:
  WholeKeptLine(WorkingState& st, const KeptLine& line) : st_(st), line_(line) {}
  // Of a cut line whose text this thread's LineCopy already holds, copied as
  // it was read.
  struct Copied {};
  WholeKeptLine(WorkingState& st, const KeptLine& line, Copied)
      : st_(st), line_(line), made_(Made::kAsIs) {}
  ~WholeKeptLine() override;
  WholeKeptLine(const WholeKeptLine&) = delete;
  WholeKeptLine& operator=(const WholeKeptLine&) = delete;
  std::string_view text() override;
  std::string_view yoAsE(const YoAsE& yo) override;

 private:
  enum class Made : std::uint8_t { kNone, kAsIs, kYoAsE };
  WorkingState& st_;
  const KeptLine& line_;
  Made made_ = Made::kNone;
  std::string folded_;  // a kept line's text with ё as е
};

// Hands `line`'s text to `text(std::string_view)` in pieces: from memory,
// or, when it was cut, read again from the source, which is opened for it
// when closed; the reading position stays where it was. A cut line that
// reads shorter than it was fails with "The source file changed while it
// was read".
void keptText(WorkingState& st, const KeptLine& line,
              const std::function<void(std::string_view)>& text);

// Turns `line` into its trailer line (StopTest::trim's rule). A cut line
// is read again for it, and kept whole when the trailer is short enough.
void makeKeptTrailer(WorkingState& st, KeptLine& line, const StopTest& stops);

// Writes `line` to `out` as a line, as LineWriter::writeLine does.
void writeKept(WorkingState& st, LineWriter& out, const KeptLine& line);
// Appends `line` to the session view.
void appendKeptToView(WorkingState& st, Window& win, const KeptLine& line);

// Whether srcFile, just opened, holds the file the scan's resume points
// describe, unchanged.
bool canResume(const WorkingState& st);

}  // namespace sieve
