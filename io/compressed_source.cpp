// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/compressed_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "io/copy_growth.h"
#include "io/error.h"
#include "io/stream_decoders.h"

namespace sieve {
namespace {

// Recognises a compressed file by its content and unpacks it into a temporary file that can be
// opened by path. One table serves both lookups: compressionOf() matches the leading bytes,
// uncompressedName() only the end of the name. make() takes the kind its caller gives, opens the
// input first and the temporary file second, then copies the data block by block. The new
// descriptor goes to a DecompressedSource at once, so a later failure closes it as the exception
// passes.
struct Magic {
  Compression kind;
  std::string_view bytes;
  std::string_view suffix;
};
// The xz literal is in two pieces because a hex escape takes in every hex digit that follows, and
// the 7 would become part of it.
constexpr Magic kMagics[] = {
    {Compression::kGzip, "\x1f\x8b", ".gz"},
    {Compression::kBzip2, "BZh", ".bz2"},
    {Compression::kXz,
     "\xfd"
     "7zXZ\x00",
     ".xz"},
    {Compression::kZstd, "\x28\xb5\x2f\xfd", ".zst"},
    {Compression::kLz4, "\x04\x22\x4d\x18", ".lz4"},
    {Compression::kZip, "PK\x03\x04", ".zip"},
};

// An archive reader, freed when it goes.
struct Reader {
  archive* a = archive_read_new();
  ~Reader() { archive_read_free(a); }
};

// A file's descriptor, closed when it goes.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// The one regular file of the zip at `path`, through libarchive, into
// `out`. A member's CRC that does not match is a warning to libarchive and
// damage here, as is any other warning about the data.
void unzipOne(const std::string& path, PlainOutput& out, uint64_t total,
              const std::function<void(uint64_t, uint64_t)>& progress) {
  Reader r;
  archive_read_support_format_zip(r.a);
  if (archive_read_open_filename(r.a, path.c_str(), 256 * 1024) != ARCHIVE_OK) {
    const int err = archive_errno(r.a);
    if (err == ENOENT || err == EACCES) throw IoError(ioCodeFromErrno(err), path);
    throw IoError(io_code::kDamagedCompressed, path);
  }
  archive_entry* entry = nullptr;
  // A zip's regular files: the first is the text; any further one is named
  // in the refusal.
  std::vector<std::string> members;
  for (;;) {
    const int h = archive_read_next_header(r.a, &entry);
    if (h == ARCHIVE_EOF) break;
    if (h != ARCHIVE_OK && h != ARCHIVE_WARN) throw IoError(io_code::kDamagedCompressed, path);
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* name = archive_entry_pathname(entry);
    members.emplace_back(name != nullptr ? name : "?");
    if (members.size() > 1) {
      archive_read_data_skip(r.a);
      continue;
    }
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t at = 0;  // where the block goes: right after the one before
      const int d = archive_read_data_block(r.a, &block, &size, &at);
      if (d == ARCHIVE_EOF) break;
      if (d != ARCHIVE_OK) throw IoError(io_code::kDamagedCompressed, path);
      // A zip member's blocks come one after another (zip has no holes).
      out.write({static_cast<const uint8_t*>(block), size});
      if (progress) progress(static_cast<uint64_t>(archive_filter_bytes(r.a, -1)), total);
    }
  }
  if (members.empty())
    throw IoError(io_code::kArchiveOfNone, path, std::string(kArchiveOfNone), {});
  if (members.size() > 1) {
    std::string list;
    for (const std::string& m : members) list += (list.empty() ? "" : ", ") + m;
    throw IoError(io_code::kArchiveOfMany, path, std::string(kArchiveOfMany), {list});
  }
}

}  // namespace

std::string temporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  const std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  // Opening a file in it would say ENOTDIR, which is told as a missing file:
  // of a path that is there.
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    throw IoError(io_code::kTemporaryFolderNotAFolder, folder);
  }
  return folder;
}

Compression compressionOf(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here. O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Compression::kNone;
  struct stat info {};
  char head[8] = {};
  ssize_t n = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) n = ::pread(fd, head, sizeof head, 0);
  ::close(fd);
  // A failed read gives -1 and anything but a regular file leaves 0; both make an empty view,
  // which matches no entry.
  const std::string_view first(head, n > 0 ? static_cast<size_t>(n) : 0);
  for (const Magic& m : kMagics) {
    if (first.starts_with(m.bytes)) return m.kind;
  }
  return Compression::kNone;
}

std::string uncompressedName(const std::string& path) {
  for (const Magic& m : kMagics) {
    const size_t slash = path.rfind('/');
    const size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    // A name that is nothing but a suffix is kept: "dir/.gz" stays, while "dir/a.gz" becomes
    // "dir/a".
    if (path.ends_with(m.suffix) && nameLength > m.suffix.size()) {
      return path.substr(0, path.size() - m.suffix.size());
    }
  }
  return path;
}

// Takes ownership of fd. The path holds only in this process and while fd is open.
DecompressedSource::DecompressedSource(int fd)
    : fd_(fd), path_("/proc/self/fd/" + std::to_string(fd)) {}

DecompressedSource::~DecompressedSource() {
  stopping_ = true;
  if (maker_.joinable()) maker_.join();
  // A file made later may get the copy's inode: it is no copy.
  if (growth_ != nullptr) forgetGrowth(*growth_);
  ::close(fd_);
}

void DecompressedSource::waitForWhole() const {
  if (growth_ != nullptr) growth_->waitForEnd();
}

namespace {

// The text of `source`, the open file `path` of `total` bytes, into `fd`
// in the folder `folder`.
void decodeInto(int source, const std::string& path, Compression kind, uint64_t total,
                unsigned threads, int fd, const std::string& folder, CopyGrowth* growth,
                const std::function<void(uint64_t, uint64_t)>& progress) {
  PlainOutput out(fd, folder, growth);
  if (kind == Compression::kZip) {
    unzipOne(path, out, total, progress);
  } else {
    CompressedInput in(source, path, total, progress);
    decodeStream(kind, in, out, DecodeOptions{std::max(1u, threads)});
  }
  out.finish();
}

}  // namespace

std::unique_ptr<DecompressedSource> DecompressedSource::make(
    const std::string& path, Compression kind, const std::string& temporaryFolder, unsigned threads,
    const std::function<void(uint64_t, uint64_t)>& progress, CopyMaking making) {
  OpenFile source{::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC)};
  if (source.fd < 0) throw IoError(ioCodeFromErrno(errno), path);
  struct stat info {};
  const uint64_t total = ::fstat(source.fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  ::posix_fadvise(source.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const int fd = ::open(temporaryFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) throw IoError(ioCodeFromErrno(errno), temporaryFolder);
  std::unique_ptr<DecompressedSource> copy(new DecompressedSource(fd));
  if (making == CopyMaking::kWhole) {
    decodeInto(source.fd, path, kind, total, threads, fd, temporaryFolder, nullptr, progress);
    return copy;
  }
  struct stat made {};
  if (::fstat(fd, &made) != 0) throw IoError(ioCodeFromErrno(errno), temporaryFolder);
  copy->growth_ = std::make_shared<CopyGrowth>(made.st_dev, made.st_ino);
  registerGrowth(copy->growth_);
  DecompressedSource* c = copy.get();
  copy->maker_ = std::thread(
      [c, in = std::exchange(source.fd, -1), path, kind, total, threads, folder = temporaryFolder] {
        const OpenFile input{in};
        try {
          decodeInto(input.fd, path, kind, total, threads, c->fd_, folder, c->growth_.get(),
                     [c](uint64_t, uint64_t) {
                       if (c->stopping_.load(std::memory_order_relaxed)) throw Cancelled();
                     });
          c->growth_->end();
        } catch (...) {
          c->growth_->end(std::current_exception());
        }
      });
  return copy;
}

}  // namespace sieve
