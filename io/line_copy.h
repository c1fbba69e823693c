// SPDX-License-Identifier: GPL-3.0-or-later
// A line's text copied, piece by piece, into an unnamed temporary file of
// the process's own and read back through a shared mapping of it: a pattern
// is matched against a line whole however long the line is, with no more
// of it in memory than the system's page cache keeps.
//
// The copy is read, never the source: a mapping of the source would fault
// (SIGBUS) where another process truncated it, and the bytes of a line's
// text are not always the source's bytes (a lone CR is no part of it). The
// copy has no name, so no other process can truncate it, and every byte of
// it is written before it is read, so its mapping never faults.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sieve {

class LineCopy {
 public:
  LineCopy() = default;
  ~LineCopy();
  LineCopy(const LineCopy&) = delete;
  LineCopy& operator=(const LineCopy&) = delete;

  // Starts a new copy, empty; the file gives back the blocks of the last,
  // so a copy takes room on disk only while it is used.
  void clear();
  // Adds `piece` to the copy's end. Throws IoError naming the temporary
  // folder when it cannot be written ("Disk full.").
  void append(std::string_view piece);
  // The copy's bytes, which the caller may change in place (their length
  // stays); valid until the next clear() or append(). Throws IoError as
  // append does, std::bad_alloc when there is no room to map them.
  char* data();
  size_t size() const { return size_; }

 private:
  void open();
  void flush();

  static constexpr size_t kStage = 64 * 1024;  // bytes gathered before a write

  int fd_ = -1;
  std::string folder_;  // the temporary folder, for messages
  std::string stage_;   // bytes not yet written, at offset written_
  size_t written_ = 0;  // bytes in the file
  size_t size_ = 0;     // bytes of the copy
  size_t inFile_ = 0;   // bytes the file holds, from this copy or an earlier one
  char* map_ = nullptr;
  size_t mapped_ = 0;  // the mapping's length
};

}  // namespace sieve
