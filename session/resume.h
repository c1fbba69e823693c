// Resume points: where a display or the export may start reading a session
// without reading the source from its first line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/channel.h"

namespace sieve {

// Recorded by the scan for the file it read. For session k, offsets[k - 1] is
// the byte offset of the start of line resumeLine(sessStart[k]), a line the
// scan read. The points are trusted only while the same path names the same,
// unchanged file.
class ResumeIndex {
 public:
  // How many lines before a start-mark line reading resumes: more than the
  // largest negative first line offset reaches back, so the last line passed
  // over before a window is always read, as it would be from the start.
  static constexpr int64_t kLinesBefore = 8;

  static int64_t resumeLine(int64_t startMarkLine) {
    return startMarkLine > kLinesBefore ? startMarkLine - kLinesBefore : 1;
  }

  // A scan of `path` begins; the old points are dropped.
  void begin(const std::string& path, const FileIdentity& identity);
  void add(uint64_t offset) { offsets_.push_back(offset); }
  // The scan read the file to its end: the points may be used.
  void complete() { complete_ = true; }

  // Whether the points describe the file open on `channel` (bound to `path`).
  bool describes(const std::string& path, const TextChannel& channel) const;
  // The offset for session k, if the scan recorded one.
  bool offsetFor(int64_t k, uint64_t& offset) const;

 private:
  bool complete_ = false;
  std::string path_;
  FileIdentity identity_;
  std::vector<uint64_t> offsets_;
};

}  // namespace sieve
