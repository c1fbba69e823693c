// An output file written line by line: each line is a text followed by
// CR LF, through a buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sieve {

class LineWriter {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;

  // `bufferSize` (at least 1) is for tests that move the buffer's edges.
  explicit LineWriter(size_t bufferSize = kBufferSize);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Creates or empties `path` and opens it for writing. A file left open by
  // a command that failed is released first: its pending output is written
  // out if it can be. Throws IoError naming `path`.
  void open(const std::string& path);

  // Writes the bytes of `text` unchanged, then CR LF.
  void writeLine(std::string_view text);
  // Writes `bytes` as they stand: runs of lines whose bytes are what
  // writeLine would write for their texts.
  void write(std::string_view bytes);

  // Writes out pending output if it can, keeping the file open; for a file
  // left open by a command that failed, so that it holds every line written
  // before the failure.
  void flushQuietly() noexcept;

  // Writes out pending output and closes the file. Throws IoError 103 when
  // no file is open; a failed write leaves the file open.
  void close();

  bool isOpen() const { return fd_ >= 0; }
  // The path last opened (kept after a close).
  const std::string& path() const { return path_; }

 private:
  void requireOpen() const;
  void flush();
  void release() noexcept;

  std::string path_;       // the file opened last; empty before the first
  int fd_ = -1;            // the open descriptor, or -1
  std::vector<char> buf_;  // pending output in buf_[0, pending_)
  size_t pending_ = 0;
};

}  // namespace sieve
