// SPDX-License-Identifier: GPL-3.0-or-later
// The write of a new file that replaces the file at its path whole or not
// at all: the bytes go to a temporary file beside it, renamed over the path
// only when everything was written and closed without error. On Linux the
// temporary file has no name while it is written (O_TMPFILE), so that not
// even SIGKILL leaves it behind; it gets one (linkat) only to be renamed
// over the path. Where the folder's file system makes no unnamed file, it is
// a named one (".NAME.XXXXXX"), removed on failures and by the signals
// temp_files handles. Every output is written so: the export, the cleaned
// copy, the presets file, the places file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/line_reader.h"

namespace sieve {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  // Drops a file still being written, as discard() does.
  ~ReplacingFile() { discard(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Starts the file that is to replace `path`, as a new temporary file in
  // the same folder (created exclusively, never through a link). A file
  // still being written is discarded first. When `source` is given and
  // `path` names that file (the same device and inode, through any link),
  // nothing is made and the error says the new file would overwrite the
  // source. A file at `path` the user may not write, one without any write
  // bit (root too is refused it) and an immutable one are refused access,
  // with nothing made. Throws IoError naming `path`.
  void open(const std::string& path, const FileIdentity* source = nullptr);
  // Instead of a new file: the bytes go to the open descriptor `fd`
  // (standard output), which is neither named nor closed here.
  void openOn(int fd);

  // Writes [p, p + n). On a failure the file is discarded and the IoError
  // names the path.
  void write(const char* p, size_t n);

  // Closes the temporary file and renames it over the path; a link at the
  // path is replaced, never followed. The new file gets the mode of the file
  // it replaces, or 0666 less the umask. On any failure the temporary file
  // is removed, the path keeps what it held, and the error names the path.
  void commit();

  // Drops the file being written: the temporary file is removed and the
  // path keeps what it held. Nothing happens when no file is open.
  void discard() noexcept;

  bool isOpen() const { return fd_ >= 0; }
  // The path last opened (kept after a commit).
  const std::string& path() const { return path_; }
  // The named temporary file while one is open (empty while the file has
  // no name); for tests.
  const std::string& temporaryPath() const { return temp_; }
  // For tests: from the next open on, the file holds at most `bytes`; a
  // write past them fails as on a full disk.
  void limitSizeForTests(uint64_t bytes) { limit_ = bytes; }

 private:
  // Removes the temporary file, which is closed already.
  void removeTemporary() noexcept;
  // Discards the file being written and throws the error for `err`.
  [[noreturn]] void fail(int err);

  std::string path_;      // the file to replace; the one opened last
  std::string temp_;      // the named temporary file while open, else empty
  std::string pattern_;   // an unnamed file's name to be: ".NAME.XXXXXX"
  int fd_ = -1;           // the temporary file's descriptor, or -1
  bool stream_ = false;   // fd_ is a descriptor given to openOn
  int tempSlot_ = -1;     // its registration for removal by a signal
  unsigned mode_ = 0;     // the mode the new file gets
  uint64_t written_ = 0;  // bytes written since the open
  uint64_t limit_ = UINT64_MAX;
};

}  // namespace sieve
