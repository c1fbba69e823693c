// SPDX-License-Identifier: GPL-3.0-or-later
// Sources kept compressed: gzip, bzip2, xz, zstd or lz4 streams, and zip
// archives of one file, recognised by their first bytes (never their
// names). Each is decompressed once, by its format's own library (zip
// archives by libarchive), into an unnamed temporary file, which every
// command then reads as the plain text.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace sieve {

enum class Compression : std::uint8_t { kNone, kGzip, kBzip2, kXz, kZstd, kLz4, kZip };

// When a compressed source's text is there to read: whole once the copy is
// made; or as it comes, the copy made alongside the commands that read it,
// on a thread of its own, its readers waiting for its bytes
// (io/copy_growth.h) and thrown its failure, a damaged stream's included.
enum class CopyMaking : std::uint8_t { kWhole, kAlongside };

class CopyGrowth;

// The folder of temporary files: $TMPDIR, or /tmp when that is unset.
// Throws IoError (kTemporaryFolderNotAFolder) when it names something that
// is there but is no folder.
std::string temporaryFolder();

// What the first bytes of the file at `path` say it is; kNone when it
// cannot be read (the command that reads it says why).
Compression compressionOf(const std::string& path);

// The name a compressed file's text goes by: `path` less its suffix (.gz,
// .bz2, .xz, .zst, .lz4, .zip; .tgz and the like are no text) when it ends
// in one, else `path` itself.
std::string uncompressedName(const std::string& path);

// The text of a compressed source, open in an unnamed temporary file until
// this goes.
class DecompressedSource {
 public:
  ~DecompressedSource();
  DecompressedSource(const DecompressedSource&) = delete;
  DecompressedSource& operator=(const DecompressedSource&) = delete;

  // A path that opens the text (in /proc/self/fd).
  const std::string& path() const { return path_; }

  // Decompresses `path`, of `kind`, into a new unnamed file in the folder
  // `temporaryFolder`, telling `progress` the compressed bytes read of the
  // file's size as it goes; an xz file in blocks is decoded on up to
  // `threads` threads. Throws IoError: naming `path` for a truncated or
  // damaged stream (kDamagedCompressed: any check of the format that fails,
  // a zip member's CRC included), a stream of a kind not supported, a zip
  // of no file or of several (listing them); naming the folder when it
  // cannot hold the text ("Disk full."). With kAlongside it returns once
  // the file is open and made, the decoding going on (`progress` is not
  // told); what it would throw, the readers of the copy throw, and
  // waitForWhole().
  static std::unique_ptr<DecompressedSource> make(
      const std::string& path, Compression kind, const std::string& temporaryFolder,
      unsigned threads, const std::function<void(uint64_t done, uint64_t total)>& progress,
      CopyMaking making = CopyMaking::kWhole);

  // Waits until the text is whole; throws what its making threw.
  void waitForWhole() const;

 private:
  explicit DecompressedSource(int fd);
  int fd_;
  std::string path_;
  // With kAlongside: the copy's growth, and the thread that makes it, told
  // to stop (at its next block) when this goes.
  std::shared_ptr<CopyGrowth> growth_;
  std::atomic<bool> stopping_{false};
  std::thread maker_;
};

// The wordings of the refusals (IoError's message, %1 the detail).
inline constexpr std::string_view kArchiveOfMany =
    "The archive holds more than one file; give one of them: %1";
inline constexpr std::string_view kArchiveOfNone = "The archive holds no file";

}  // namespace sieve
