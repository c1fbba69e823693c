// SPDX-License-Identifier: GPL-3.0-or-later
// The write of a new file that replaces the file at its path whole or not
// at all: the bytes go to a temporary file beside it, renamed over the path
// only when everything was written and closed without error. On Linux the
// temporary file has no name while it is written (O_TMPFILE), so that not
// even SIGKILL leaves it behind; it gets one (linkat) only to be renamed
// over the path. Where the folder's file system makes no unnamed file, it is
// a named one (".NAME.XXXXXX"), removed on failures and by the signals
// temp_files handles. Every output is written so: the export, the cleaned
// copy, the presets file, the places file. The files of one run into one
// folder (one file a session, FolderRun) are made so too, less the rename
// where nothing stands at a file's path: the file, complete, is linked to
// its own name.
//
// "Whole or not at all" holds against a crash of the process and any
// signal. Against a power cut it holds only for a commit that syncs
// (Durability::kSynced): the rename may reach the disk before the data, and
// leave an empty file. A path that is, or leads through links to, a
// character device or a FIFO (/dev/null, a pipe's reader) cannot be
// replaced: the bytes go into it as they are written, and what a failure
// left there stays.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/line_reader.h"

namespace sieve {

// What a commit makes sure of before it returns. kAsWritten: the new file is
// whole in the system's cache, as the outputs made again from a source
// need; kSynced: the file, then its folder (the rename), are on the disk, as
// the user's own files (presets, places) need, which nothing makes again.
enum class Durability { kAsWritten, kSynced };

// The syncs of a commit that asks for them; a test counts them.
class DiskSync {
 public:
  virtual ~DiskSync() = default;
  // Each returns 0 or the errno of the failure.
  virtual int syncFile(int fd) const;
  virtual int syncFolder(int fd) const;
  // The file's bytes and its size, not its times (an append's record).
  virtual int syncData(int fd) const;
  // The system's fsync.
  static const DiskSync& system();
};

// Syncs the folder that holds the file `path`, as a commit with kSynced
// does (for a file another library wrote and synced). Returns 0 or the
// errno of the failure.
int syncFolderOfFile(const std::string& path, const DiskSync& sync = DiskSync::system());

// A file that grows by records appended one at a time, each on the disk
// before append() returns: the log of changes kept beside a file written
// whole (ReplacingFile with kSynced), so that a small change costs one short
// write and one sync of its data instead of the whole file. A crash may leave
// the last record in part, never an earlier one: its reader ignores a last
// record that is not whole.
class AppendingFile {
 public:
  explicit AppendingFile(const DiskSync& sync = DiskSync::system()) : sync_(&sync) {}
  ~AppendingFile() { close(); }
  AppendingFile(AppendingFile&& other) noexcept;
  AppendingFile& operator=(AppendingFile&& other) noexcept;

  // Makes the file at `path`, empty, with mode 0666 less the umask, and
  // syncs its folder, so that the name lasts as the records do. False, with
  // nothing made, when something stands at `path` (a link too). Throws
  // IoError naming `path`.
  bool create(const std::string& path);
  // Whether the open file still has a name (no other process removed it).
  bool named() const;
  // Appends `bytes` in one write and syncs them. Throws IoError naming the
  // path (and closes the file); the bytes may then be there in part.
  void append(std::string_view bytes);
  void close() noexcept;

  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  [[noreturn]] void fail(int err);

  std::string path_;
  int fd_ = -1;
  const DiskSync* sync_;
};

// Whether anything stood at the path of a run's file (FolderRun) when the
// run's names were decided.
enum class NameAt { kFree, kTaken };

// The files one run writes into one folder (one file a session): what holds
// for all of them is found once for the run, not once a file: the mode a new
// file gets (the umask), the longest name the folder takes, and whether its
// file system makes unnamed files (learned from the first refusal). The
// sources are refused as open() refuses them. Its files may be opened on
// several threads at once.
class FolderRun {
 public:
  // `folder`: the folder the files go into ("" for the current one).
  FolderRun(const std::string& folder, std::span<const FileIdentity> sources);

  unsigned newFileMode() const { return mode_; }
  size_t longestName() const { return longest_; }
  // Whether the next file is first tried without a name.
  bool triesUnnamed() const { return unnamed_.load(std::memory_order_relaxed); }
  std::span<const FileIdentity> sources() const { return sources_; }

 private:
  friend class ReplacingFile;
  unsigned mode_;
  size_t longest_;
  std::atomic<bool> unnamed_;
  std::vector<FileIdentity> sources_;
};

class ReplacingFile {
 public:
  explicit ReplacingFile(const DiskSync& sync = DiskSync::system()) : sync_(&sync) {}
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
  // with nothing made. Throws IoError naming `path`. A character device or a
  // FIFO at `path` (through links) is opened and written into instead.
  void open(const std::string& path, const FileIdentity* source = nullptr);
  // The same with any of `sources` refused (a compressed source: the file
  // given and its decompressed copy).
  void open(const std::string& path, std::span<const FileIdentity> sources);
  // One file of `run` at `path` (in the run's folder). A path found taken is
  // opened as open() opens it, with the run's facts. A free one is made
  // without a name and gets its own name by a link at commit, with no
  // temporary name and no rename; where something has come to stand at the
  // path meanwhile, the commit replaces it as a file opened taken would
  // have (the mode it had, the same refusals). Where the file system makes
  // no unnamed file, a named temporary file takes the path at commit only
  // if it is still free, else as above.
  void openInRun(FolderRun& run, const std::string& path, NameAt at);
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
  // With kSynced, the file is synced before the rename and its folder after.
  // A device or a FIFO opened instead is closed.
  void commit(Durability durability = Durability::kAsWritten);

  // Drops the file being written: the temporary file is removed and the
  // path keeps what it held. Nothing happens when no file is open.
  void discard() noexcept;

  bool isOpen() const { return fd_ >= 0; }
  // Whether the open file is a device or a FIFO written into directly.
  bool writesDirectly() const { return direct_; }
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
  // Syncs the folder of `path`; throws IoError naming `path`.
  void syncFolderOf(const std::string& path);
  // open() with the facts of `run` (or found now, for a run of one file).
  void openWith(const std::string& path, std::span<const FileIdentity> sources, FolderRun& run);
  // Makes the new file in the folder of `path_` (its name checked against
  // the run's longest), with `mode`: unnamed while the run tries unnamed
  // files, else named (mode 0600 until the commit), registered for removal by
  // a signal. A refusal of unnamed files by the file system stops the run
  // trying them.
  void makeTemporary(FolderRun& run, unsigned mode);
  // The commit of a file of a run opened at a free path: true when it is in
  // place; false when the unnamed file found the path taken and is to be
  // renamed over it as one opened taken.
  bool commitFree();
  // The file a commit found at the path, checked as open() checks it:
  // `mode_` gets its mode; throws (discarding the file) what open() would.
  void takeOverTaken(FolderRun& run);

  std::string path_;     // the file to replace; the one opened last
  std::string temp_;     // the named temporary file while open, else empty
  std::string pattern_;  // an unnamed file's name to be: ".NAME.XXXXXX"
  int fd_ = -1;          // the temporary file's descriptor, or -1
  bool stream_ = false;  // fd_ is a descriptor given to openOn
  bool direct_ = false;  // fd_ is a device or a FIFO opened at the path
  const DiskSync* sync_;
  int tempSlot_ = -1;            // its registration for removal by a signal
  FolderRun* freeIn_ = nullptr;  // the run whose free path the open file takes, or none
  unsigned mode_ = 0;            // the mode the new file gets
  uint64_t written_ = 0;         // bytes written since the open
  uint64_t limit_ = UINT64_MAX;
};

}  // namespace sieve
