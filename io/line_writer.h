// SPDX-License-Identifier: GPL-3.0-or-later
// A new output file written line by line (each line a text followed by its
// ending, through a buffer), which replaces the file at its path whole or not
// at all (io/replacing_file.h); or the same lines handed on in blocks, or
// written to a descriptor given.
//
// The commands hand the writer the source's bytes; its form (OutputForm)
// says how the output ends its lines (CR LF unless set otherwise) and, with
// a conversion, which encoding the bytes are put into on their way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/error.h"
#include "io/line_copy.h"
#include "io/line_ends.h"
#include "io/line_reader.h"
#include "io/replacing_file.h"

namespace sieve {

// A change of encoding on the way out, for one writer (it may hold the start
// of a character cut between two pieces of a line's text).
class OutputConversion {
 public:
  // What has no form in the output: thrown by convert() and endLine(). `at`
  // is the offset in the bytes given of where it starts; `wording` says what
  // it is with %1 for the output's line number, `values` fill %2 on.
  struct Failure {
    size_t at;
    std::string wording;
    std::vector<std::string> values;
  };

  virtual ~OutputConversion() = default;
  // Appends `bytes` in the output encoding to `out`: a line's text, a piece
  // of it, or whole lines (a CR and a LF stay as they are: every encoding
  // keeps ASCII). Throws Failure.
  virtual void convert(std::string_view bytes, std::string& out) = 0;
  // A line's text ends: a character still cut there fails (at 0).
  virtual void endLine() = 0;
};
using ConversionMaker = std::function<std::unique_ptr<OutputConversion>()>;

// How an output is written.
struct OutputForm {
  LineEnds ends = LineEnds::kCrLf;
  // With kSource, the ending of the lines that have none and of the lines a
  // command adds.
  LineEnd fallback = LineEnd::kCrLf;
  // Makes the conversion each writer uses; empty for the source's bytes.
  ConversionMaker conversion;
};

// A text that has no form in an output's encoding, at a line of the output.
// The path is the output's; in a writer of blocks it is empty and the line
// counts from the blocks' start, until the writer of the file says where
// they went (within()).
class UnconvertibleOutput : public IoError {
 public:
  UnconvertibleOutput(std::string path, uint64_t line, std::string wording,
                      std::vector<std::string> values);
  uint64_t line() const { return line_; }
  const std::string& detailWording() const { return detail_; }
  const std::vector<std::string>& detailValues() const { return details_; }
  // The same failure in the output `path`, whose first `before` lines came
  // before the blocks it was found in.
  UnconvertibleOutput within(const std::string& path, uint64_t before) const;

 private:
  uint64_t line_;
  std::string detail_;
  std::vector<std::string> details_;
};

class LineWriter {
 public:
  static constexpr size_t kBufferSize = 256 * 1024;

  // `bufferSize` (at least 1) is for tests that move the buffer's edges.
  explicit LineWriter(size_t bufferSize = kBufferSize);
  // Drops a file still being written, as discard() does.
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Starts the file that is to replace `path`, as a new temporary file in
  // the same folder (created exclusively, never through a link). A file
  // still being written is discarded first. When `source` is given and
  // `path` names that file (the same device and inode, through any link),
  // nothing is made and the error says the new file would overwrite the
  // source. A file at `path` the user may not write, one without any write
  // bit (root too is refused it) and an immutable one are refused access,
  // with nothing made. Throws IoError naming `path`.
  void open(const std::string& path, const FileIdentity* source = nullptr);
  // The same with any of `sources` refused.
  void open(const std::string& path, std::span<const FileIdentity> sources);

  // One file of `run` (io/replacing_file.h: FolderRun), its path found free
  // or taken when the run's names were decided.
  void openInRun(FolderRun& run, const std::string& path, NameAt at);

  // Instead of a file: the output goes to `sink` a buffer at a time, in
  // order, whenever the buffer is full and at close. The sink gets the
  // buffer holding just the bytes written and may swap it for another one
  // (a spare, or an empty vector): the writer goes on in whatever it is left
  // with. For a worker whose output another thread writes to the file. A
  // file still being written is discarded first; close() and discard() end
  // the blocks as they end a file.
  // Instead of a new file: the output goes to the open descriptor `fd`
  // (standard output) as it is written, which nothing can take back; close()
  // writes what is pending and leaves `fd` open, discard() drops only that.
  void openOn(int fd);

  using BlockSink = std::function<void(std::vector<char>& block)>;
  void openBlocks(BlockSink sink);

  // The form of the files opened from now on (and of a file open now, from
  // its next byte); CR LF and no conversion until set.
  void setForm(const OutputForm& form);
  const OutputForm& form() const { return form_; }
  // Whether the bytes of a run of lines that all end in CR LF are exactly
  // what this writer writes for them: CR LF lines and no conversion.
  bool copiesCrLfRuns() const { return form_.ends == LineEnds::kCrLf && !conversion_; }

  // Writes the bytes of `text`, then the line's ending: `ending` is the one
  // the line had in the source, which the form keeps or replaces.
  void writeLine(std::string_view text, LineEnd ending = LineEnd::kNone);
  // A line's text a piece at a time: the pieces, then endLine.
  void writeText(std::string_view piece);
  void endLine(LineEnd ending = LineEnd::kNone);
  // Writes whole lines of a source as writeLine would write each: a plain
  // run (io/line_rules.h: every line ends in LF or CR LF, no lone CR, no
  // 0x1A), each line with its own ending. `crLf`: they all end in CR LF.
  void writeRun(std::string_view lines, bool crLf = false);
  // Writes `bytes` as they stand, with no change of ending or encoding.
  void write(std::string_view bytes);
  // Writes the pending output and then `bytes`, straight from where they
  // stand (no copy through the buffer): for large blocks made elsewhere,
  // in their final form already.
  void writeBlock(std::string_view bytes);
  // The same, copied through the buffer first. A block another thread made
  // comes from memory, out of this thread's caches, and the system copies
  // such a block into the file's pages at about half the speed it copies
  // one this thread has just touched; a copy into the buffer, which stays
  // in this thread's cache, costs less than the difference.
  void copyBlock(std::string_view bytes);
  // The lines written since the open; counted only with a conversion (for
  // the line a failure names).
  uint64_t linesWritten() const { return lines_; }

  // Holds what is written from now on: none of it leaves the writer until
  // keepHeld() lets it go on as written or dropHeld() takes it back as if it
  // had not been written (a session whose fate is known at its end). The
  // bytes before it go on as usual, so a block handed to a sink while bytes
  // are held ends where the holding began. Up to kHeldInMemory bytes are
  // held in the buffer (which grows to hold them); beyond, they wait in an
  // unnamed temporary file (io/line_copy.h), so that memory stays bounded
  // whatever is held.
  static constexpr size_t kHeldInMemory = 4 << 20;
  void hold();
  // The bytes held since hold().
  uint64_t heldBytes() const;
  void keepHeld();
  void dropHeld();

  // Writes out pending output, closes the temporary file and renames it over
  // the path; a link at the path is replaced, never followed. The new file
  // gets the mode of the file it replaces, or 0666 less the umask. On any
  // failure the temporary file is removed, the path keeps what it held, and
  // the error names the path. Throws IoError 103 when no file is open.
  void close();

  // Drops the file being written: the temporary file is removed and the
  // path keeps what it held. Nothing happens when no file is open.
  void discard() noexcept;

  bool isOpen() const { return file_.isOpen() || sink_ != nullptr; }
  // The path last opened (kept after a close).
  const std::string& path() const { return path_; }
  // The named temporary file while one is open (empty while the file has
  // no name); for tests.
  const std::string& temporaryPath() const { return file_.temporaryPath(); }
  // The bytes taken that still wait in the buffer; for tests.
  size_t pendingBytes() const { return pending_; }
  // For tests: from the next open on, the file holds at most `bytes`; a
  // write past them fails as on a full disk.
  void limitSizeForTests(uint64_t bytes) { file_.limitSizeForTests(bytes); }

 private:
  void requireOpen() const;
  void flush();
  // The buffer is full while bytes are held: the bytes before them go on,
  // or the buffer grows, or the held bytes go to spill_.
  void makeRoomWhileHeld();
  // Writes `bytes` on as flush() writes the buffer.
  void writeOn(std::string_view bytes);
  // Writes [p, p + n) to the temporary file.
  void writeOut(const char* p, size_t n);
  // Writes the text bytes `bytes` (perhaps several lines), converted.
  void writeConverted(std::string_view bytes);
  // Discards the file being written and throws the failure of a conversion
  // of `bytes`.
  [[noreturn]] void failConversion(const OutputConversion::Failure& f, std::string_view bytes);
  // The ending written for a line whose source ending was `ending`.
  std::string_view endingFor(LineEnd ending) const;

  std::string path_;       // the file to replace; the one opened last
  ReplacingFile file_;     // the output, unless in block mode
  const size_t cap_;       // the buffer's size
  std::vector<char> buf_;  // pending output in buf_[0, pending_)
  size_t pending_ = 0;
  BlockSink sink_;  // in block mode, where the buffers go; else empty
  OutputForm form_;
  std::unique_ptr<OutputConversion> conversion_;  // the form's, when it has one
  std::string converted_;                         // a conversion's output on its way into buf_
  uint64_t lines_ = 0;
  // While holding: the held bytes are those of spill_, then buf_ from
  // holdFrom_ to pending_.
  bool holding_ = false;
  size_t holdFrom_ = 0;
  uint64_t holdLines_ = 0;  // lines_ when the holding began
  std::unique_ptr<LineCopy> spill_;
};

}  // namespace sieve
