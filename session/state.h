// SPDX-License-Identifier: GPL-3.0-or-later
// The working state shared by all commands, from start to exit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parallel/chunked_vector.h"
#include "presets/preset_file.h"
#include "session/resume.h"
#include "io/line_reader.h"
#include "io/line_writer.h"
#include "text/encoding.h"

namespace sieve {

// sessStart: slot k holds the 1-based line number of session k's start-mark
// line. The table grows as a scan needs it and never shrinks, so slots above
// sessTotal keep what an earlier, longer scan wrote. A slot that was never
// written, or lies below 0, reads as 0.
class SessionTable {
 public:
  int64_t operator[](int64_t slot) const {
    return slot >= 0 && static_cast<uint64_t>(slot) < slots_.size()
               ? slots_[static_cast<size_t>(slot)]
               : 0;
  }
  void set(int64_t slot, int64_t line);
  // Number of slots ever written to (slot 0 included).
  size_t size() const { return slots_.size(); }

 private:
  ChunkedVector<int64_t> slots_;
};

// A line of the source as the commands keep it. A text longer than
// WorkingState::keptLineLimit is not held: where the line starts is kept
// instead, and what needs the text reads it again from the source.
struct KeptLine {
  std::string text;     // the text, unless cut
  bool cut = false;     // the text was too long to keep
  uint64_t start = 0;   // cut: the line's start offset in the source
  uint64_t length = 0;  // cut: how many of its first text bytes count

  bool operator==(const KeptLine&) const = default;
};

// How long a text the commands keep in memory: any longer line is read
// again where its text is needed, so no command holds a whole line however
// long the lines of a file are.
inline constexpr size_t kKeptLineLimit = 1 << 20;

struct WorkingState {
  // `bufferSize` is for tests that move the buffers' edges.
  explicit WorkingState(size_t bufferSize = LineReader::kBlockSize)
      : srcFile(bufferSize), filFile(bufferSize), bakFile(bufferSize) {}

  LineReader srcFile;  // reads the source
  LineWriter filFile;  // writes the export file
  LineWriter bakFile;  // writes the cleaned copy

  int64_t lineNo = 0;      // 1-based number of the line being scanned
  int64_t lineEnd = 0;     // lines of the source plus one (scan or deletion)
  int64_t sessTotal = 0;   // sessions found by the last scan
  int64_t sessNum = 0;     // session last shown or exported
  int64_t nextSlot = 0;    // next free slot while a scan runs
  int64_t lineOffset = 0;  // first line offset taken by the first-session display
  SessionTable sessStart;  // the session table

  // The line most recently read from the source, by whichever command read
  // it. It outlives the command: a display that reads no line of its own (a
  // window that is empty, or a notice instead of a display) makes its
  // trailer from the line the command before left here.
  KeptLine curLine;
  size_t keptLineLimit = kKeptLineLimit;  // smaller in tests
  // How many threads the long commands (scan, export, cleaned copy) may
  // share their work among: 0 for as many as the processors the process
  // may run on, 1 for one thread, which reads as the commands always did.
  unsigned workers = 0;
  // The texts the commands look for are held as text (UTF-8), as the user
  // typed them, and put into the source's encoding by each command.
  std::string endMark;    // end mark in effect
  std::string startMark;  // start mark in effect
  bool marksAreRegex = false;  // both marks are patterns (PCRE2), matched within a line
  std::string workDir;    // folder of all outputs
  std::string srcPath;    // full path of the chosen source
  std::string filPath;    // full path of the export file
  std::string bakPath;    // full path of the cleaned copy
  std::string delText;    // text whose lines the deletion drops

  // The source's encoding: as the user chose it ("auto" or a fixed one),
  // and the one in effect for the file chosen. With "auto" it is detected
  // when a file is chosen; a UTF-16 or UTF-32 file found so is named in
  // unsupportedEncoding, and the commands refuse to read it.
  EncodingChoice encodingChoice{EncodingChoice::Kind::kAuto, Encoding::kWindows1251};
  Encoding encoding = Encoding::kWindows1251;
  std::string unsupportedEncoding;

  // The presets in effect: read at the first file choice, unless the front
  // end set them before; shared, as the tool gives the same to every file.
  std::shared_ptr<const PresetBook> presets;
  // The preset the file choice applied to the file chosen, if any: with
  // "auto", its encoding stands for detection (settleEncoding).
  std::optional<PresetEntry> appliedPreset;

  ResumeIndex resume;  // where reading may resume, for the file scanned last
  // The file the session table was built from: its path and identity.
  std::string scannedPath;
  FileIdentity scannedFile;

  // After a failed command: the new files it was writing are dropped, and
  // their paths keep what they held before.
  void discardOutputs() noexcept {
    filFile.discard();
    bakFile.discard();
  }
};

}  // namespace sieve
