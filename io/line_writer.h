// SPDX-License-Identifier: GPL-3.0-or-later
// A new output file written line by line (each line a text followed by
// CR LF, through a buffer), which replaces the file at its path whole or not
// at all: the lines go to a temporary file beside it, renamed over the path
// only when everything was written and closed without error. On Linux the
// temporary file has no name while it is written (O_TMPFILE), so that not
// even SIGKILL leaves it behind; it gets one (linkat) only to be renamed
// over the path. Where the folder's file system makes no unnamed file, it is
// a named one (".NAME.XXXXXX"), removed on failures and by the signals
// temp_files handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "io/line_reader.h"

namespace sieve {

class LineWriter {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;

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

  // Instead of a file: the output goes to `sink` a buffer at a time, in
  // order, whenever the buffer is full and at close. The sink gets the
  // buffer holding just the bytes written and may swap it for another one
  // (a spare, or an empty vector): the writer goes on in whatever it is left
  // with. For a worker whose output another thread writes to the file. A
  // file still being written is discarded first; close() and discard() end
  // the blocks as they end a file.
  using BlockSink = std::function<void(std::vector<char>& block)>;
  void openBlocks(BlockSink sink);

  // Writes the bytes of `text` unchanged, then CR LF.
  void writeLine(std::string_view text);
  // Writes `bytes` as they stand: runs of lines whose bytes are what
  // writeLine would write for their texts.
  void write(std::string_view bytes);
  // Writes the pending output and then `bytes`, straight from where they
  // stand (no copy through the buffer): for large blocks made elsewhere.
  void writeBlock(std::string_view bytes);

  // Writes out pending output, closes the temporary file and renames it over
  // the path; a link at the path is replaced, never followed. The new file
  // gets the mode of the file it replaces, or 0666 less the umask. On any
  // failure the temporary file is removed, the path keeps what it held, and
  // the error names the path. Throws IoError 103 when no file is open.
  void close();

  // Drops the file being written: the temporary file is removed and the
  // path keeps what it held. Nothing happens when no file is open.
  void discard() noexcept;

  bool isOpen() const { return fd_ >= 0 || sink_ != nullptr; }
  // The path last opened (kept after a close).
  const std::string& path() const { return path_; }
  // The named temporary file while one is open (empty while the file has
  // no name); for tests.
  const std::string& temporaryPath() const { return temp_; }
  // For tests: from the next open on, every writer makes a named temporary
  // file, as where the file system makes no unnamed one (true), or tries an
  // unnamed one first again (false).
  static void nameTemporariesForTests(bool named);
  // For tests: from the next open on, the file holds at most `bytes`; a
  // write past them fails as on a full disk.
  void limitSizeForTests(uint64_t bytes) { limit_ = bytes; }

 private:
  void requireOpen() const;
  void flush();
  // Writes [p, p + n) to the temporary file.
  void writeOut(const char* p, size_t n);
  // Removes the temporary file, which is closed already.
  void removeTemporary() noexcept;
  // Discards the file being written and throws the error for `err`.
  [[noreturn]] void fail(int err);

  std::string path_;       // the file to replace; the one opened last
  std::string temp_;       // the named temporary file while open, else empty
  std::string pattern_;    // an unnamed file's name to be: ".NAME.XXXXXX"
  int fd_ = -1;            // the temporary file's descriptor, or -1
  int tempSlot_ = -1;      // its registration for removal by a signal
  unsigned mode_ = 0;      // the mode the new file gets
  const size_t cap_;       // the buffer's size
  std::vector<char> buf_;  // pending output in buf_[0, pending_)
  size_t pending_ = 0;
  BlockSink sink_;         // in block mode, where the buffers go; else empty
  uint64_t written_ = 0;   // bytes written to the temporary file
  uint64_t limit_ = UINT64_MAX;
};

}  // namespace sieve
