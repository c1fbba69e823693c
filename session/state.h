// SPDX-License-Identifier: GPL-3.0-or-later
// The working state shared by all commands, from start to exit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/compressed_source.h"
#include "io/line_reader.h"
#include "io/line_writer.h"
#include "parallel/chunked_vector.h"
#include "presets/precedence.h"
#include "session/resume.h"
#include "session/session_choice.h"
#include "text/encoding.h"

namespace sieve {

// sessStart: slot k holds the 1-based line number of session k's start-mark
// line. The table grows as a scan needs it and never shrinks, so slots above
// sessTotal keep what an earlier, longer scan wrote. A slot that was never
// written, or lies below 0, reads as 0. Only slots and line numbers of at
// least 0 are written (checked).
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
// CommandSettings::keptLineLimit is not held: where the line starts is kept
// instead, and what needs the text reads it again from the source.
struct KeptLine {
  std::string text;     // the text, unless cut
  bool cut = false;     // the text was too long to keep
  uint64_t start = 0;   // cut: the line's start offset in the source
  uint64_t length = 0;  // cut: how many of its first text bytes count
  // The ending it had in the source; none for a line a command made (a
  // trailer) or read past the end.
  LineEnd ending = LineEnd::kNone;

  bool operator==(const KeptLine&) const = default;
};

// How long a text the commands keep in memory: any longer line is read
// again where its text is needed, so no command holds a whole line however
// long the lines of a file are.
inline constexpr size_t kKeptLineLimit = 1 << 20;

// The session table a scan built, and what goes with it: the counters, the
// resume points, the line read last and the file it was built from. A copy
// of it is what a cancelled command puts back (setTableAside).
struct ScannedTable {
  int64_t lineNo = 0;      // 1-based number of the line being scanned
  int64_t lineEnd = 0;     // lines of the source plus one (scan or deletion)
  int64_t sessTotal = 0;   // sessions found by the last scan
  int64_t sessNum = 0;     // session last shown or exported
  int64_t nextSlot = 0;    // next free slot while a scan runs
  int64_t lineOffset = 0;  // first line offset taken by the first-session display
  SessionTable sessStart;  // the session table

  ResumeIndex resume;  // where reading may resume, for the file scanned last
  // The line most recently read from the source, by whichever command read
  // it. It outlives the command: a display that reads no line of its own (a
  // window that is empty, or a notice instead of a display) makes its
  // trailer from the line the command before left here.
  KeptLine curLine;
  // The file the session table was built from: its path and identity.
  std::string scannedPath;
  FileIdentity scannedFile;
};

// How a command reads the front end's first line offset field: when it
// needs the value (the display of session 1, a preset remembered), as the
// field reads then. The user may change the field while a long command
// runs, and a file choice may set it from a preset, so the value is asked
// for, not taken when the command starts. A front end without such a field
// leaves it reading 0.
class OffsetInput {
 public:
  OffsetInput() : read_([] { return 0; }) {}
  explicit OffsetInput(std::function<int()> read) : read_(std::move(read)) {}
  int now() const { return read_(); }

 private:
  std::function<int()> read_;
};

// What a command reads and writes by: the marks, the encoding, the threads,
// the outputs' form and the presets. Set by the front end and the file
// choice; the commands read it.
struct CommandSettings {
  // The texts the commands look for are held as text (UTF-8), as the user
  // typed them, and put into the source's encoding by each command.
  std::string endMark;         // end mark in effect
  std::string startMark;       // start mark in effect
  bool marksAreRegex = false;  // both marks are patterns (PCRE2), matched within a line

  // The source's encoding: as the user chose it ("auto" or a fixed one),
  // and the one in effect for the file chosen. With "auto" it is detected
  // when a file is chosen; a UTF-16 or UTF-32 file found so is named in
  // unsupportedEncoding, and the commands refuse to read it.
  EncodingChoice encodingChoice{EncodingChoice::Kind::kAuto, Encoding::kWindows1251};
  Encoding encoding = Encoding::kWindows1251;
  std::string unsupportedEncoding;

  // How many threads the long commands (scan, export, cleaned copy) may
  // share their work among: 0 for as many as the processors the process
  // may run on, 1 for one thread, which reads as the commands always did.
  unsigned workers = 0;
  size_t keptLineLimit = kKeptLineLimit;  // smaller in tests

  // How the outputs are written: what the front end fixed (the command
  // line), over what the file's preset says, over the front end's defaults
  // (the window's settings), over CR LF in the source's encoding. The
  // outputs' writers are set by outputFormFor (session/output_form.h).
  struct OutputChoice {
    std::optional<LineEnds> lineEnds;
    std::optional<Encoding> encoding;
  };
  OutputChoice outputGiven;
  OutputChoice outputDefaults;

  // The presets in effect: read at the first file choice, unless the front
  // end set them before; shared, as the tool gives the same to every file.
  std::shared_ptr<const PresetBook> presets;
  // The preset the file choice applied to the file chosen, if any: with
  // "auto", its encoding stands for detection (settleEncoding).
  std::optional<PresetEntry> appliedPreset;
  // What wins over any preset: the command line's marks and offset.
  PresetOverrides presetOverrides;

  // The first line offset field, given by the front end.
  OffsetInput offsetField;
};

// The source chosen and its reader.
struct ChosenSource {
  explicit ChosenSource(size_t bufferSize) : srcFile(bufferSize) {}

  LineReader srcFile;   // reads the source
  std::string workDir;  // folder of all outputs
  std::string srcPath;  // full path of the chosen source
  // The path the source goes by, when not srcPath (a copy of standard input,
  // a decompressed file): its outputs, its presets, its title and messages
  // take their name from it. Empty: srcPath.
  std::string srcName;
  // The name a front end gives the next file it chooses, when not its path
  // (the tool's "stdin" for its copy of standard input); the choice takes it.
  std::string chosenName;
  // A compressed source's text, decompressed at the choice: srcPath opens it.
  std::shared_ptr<DecompressedSource> sourceCopy;
  // The compressed file chosen, with sourceCopy (else empty): no output may
  // replace it either.
  std::string compressedPath;
  // Set by a front end whose one command scans and then reads the file
  // again (the tool's export and show): every later opening of the source
  // must find the file the scan opened, unchanged, else the command fails
  // instead of reading new bytes by the old table, and nothing is scanned
  // again.
  bool oneSource = false;
};

// The outputs: their writers and paths, and what the export and the
// cleaned copy write.
struct Outputs {
  explicit Outputs(size_t bufferSize) : filFile(bufferSize), bakFile(bufferSize) {}

  LineWriter filFile;  // writes the export file
  LineWriter bakFile;  // writes the cleaned copy
  // Where the export or the cleaned copy goes instead of NAME_fil.txt or
  // NAME_bak.txt in workDir: a path, or "" for standard output (written as
  // it comes, no temporary file).
  std::optional<std::string> outputTarget;
  std::string filPath;  // full path of the export file
  std::string bakPath;  // full path of the cleaned copy
  // The sessions the export writes (merged: mergedRanges); every session
  // of the table when absent.
  std::optional<std::vector<SessionRange>> chosenSessions;
  // With a name template (text/session_names.h), the export writes each
  // session into a file of its own in the output folder instead.
  std::optional<std::string> sessionFiles;
  std::string delText;  // text whose lines the deletion drops

  // After a failed command: the new files it was writing are dropped, and
  // their paths keep what they held before.
  void discard() noexcept {
    filFile.discard();
    bakFile.discard();
  }
};

// The working state shared by all commands, from start to exit, in four
// parts by what they hold.
struct WorkingState {
  // `bufferSize` is for tests that move the buffers' edges.
  explicit WorkingState(size_t bufferSize = LineReader::kBlockSize)
      : source(bufferSize), outputs(bufferSize) {}

  ScannedTable table;
  CommandSettings settings;
  ChosenSource source;
  Outputs outputs;

  // After a failed command: the new files it was writing are dropped, and
  // their paths keep what they held before.
  void discardOutputs() noexcept { outputs.discard(); }
};

// The session table set aside before a command that may build it anew (the
// scan, the export) and put back when that command is cancelled: the table,
// the counters and the display's lines stay as they were. The memory a
// command takes grows by one table while it runs.
inline ScannedTable setTableAside(const WorkingState& st) { return st.table; }
// Puts `aside` back and closes the source, which the command left open.
void putTableBack(WorkingState& st, ScannedTable&& aside);

}  // namespace sieve
