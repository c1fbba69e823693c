// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders of the compressed streams, each by its format's own library
// (zlib, libbz2, liblzma, libzstd, liblz4), reading the compressed file a
// block at a time and handing the text to a writer that works beside them.
// Every check a format carries is enforced: a stream that fails one, ends
// early or is followed by bytes that start no further stream is damaged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sieve {

enum class Compression : std::uint8_t;
class CopyGrowth;

// The compressed bytes of an open file, read a block at a time; what the
// decoder has not taken yet stays at the front.
class CompressedInput {
 public:
  // Reads `fd` (not owned), of `total` bytes, telling `progress` the bytes
  // read so far; `path` names the file in failures.
  CompressedInput(int fd, std::string path, uint64_t total,
                  std::function<void(uint64_t done, uint64_t total)> progress);

  // The bytes read and not yet taken.
  std::span<const uint8_t> bytes() const { return {buf_.data() + begin_, end_ - begin_}; }
  void take(size_t n) { begin_ += n; }
  // Reads more after what is held; false at the end of the file.
  bool refill();
  // Holds at least `n` bytes (a few: never more than a block) when the
  // file has them; whether it does.
  bool ensure(size_t n);
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
  uint64_t total_;
  uint64_t read_ = 0;
  std::function<void(uint64_t, uint64_t)> progress_;
  std::vector<uint8_t> buf_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

// The text as it comes out of a decoder, written to a file by a thread of
// its own while the decoder fills the next buffer.
class PlainOutput {
 public:
  // Appends to `fd` (not owned); `folder` names the file's folder in
  // failures ("Disk full."). `growth`, when given, hears of the bytes
  // written as they are.
  PlainOutput(int fd, std::string folder, CopyGrowth* growth = nullptr);
  ~PlainOutput();
  PlainOutput(const PlainOutput&) = delete;
  PlainOutput& operator=(const PlainOutput&) = delete;

  // The free space of the buffer being filled, at least `atLeast` bytes
  // (at most a buffer's), and how much of it the decoder filled.
  std::span<uint8_t> space(size_t atLeast = 1);
  void filled(size_t n);
  void write(std::span<const uint8_t> bytes);
  // Writes what is left and waits for the writer; throws the write's
  // failure.
  void finish();

 private:
  struct Buffer;
  struct Shared;
  void handOver();
  std::unique_ptr<Shared> shared_;
  Buffer* current_ = nullptr;
};

// How a stream is decoded: on how many threads (liblzma decodes the blocks
// of an xz stream on several; 1 is the single-threaded decoder).
struct DecodeOptions {
  unsigned threads = 1;
};

// Decodes the whole of `in`, a stream of `kind` (not kZip), into `out`.
// Throws IoError naming in.path(): kDamagedCompressed for damage of any
// kind, a truncation included; kUnsupportedCompressed for a stream that
// uses what the decoder does not know (a gzip header's reserved flags, an
// unknown method or check).
void decodeStream(Compression kind, CompressedInput& in, PlainOutput& out,
                  const DecodeOptions& options);

}  // namespace sieve
