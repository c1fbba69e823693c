// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/stream_decoders.h"

#include <bzlib.h>
#include <lz4frame.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include "io/compressed_source.h"
#include "io/copy_growth.h"
#include "io/error.h"

namespace sieve {
namespace {

// Reads of the compressed file and buffers of the text: large enough that
// the calls cost nothing beside the decoding, small enough to stay in the
// caches.
constexpr size_t kInputBlock = size_t{1} << 20;
constexpr size_t kOutputBlock = size_t{4} << 20;
// Buffers the decoder may be ahead of the writer.
constexpr size_t kOutputBuffers = 3;

[[noreturn]] void damaged(const CompressedInput& in) {
  throw IoError(io_code::kDamagedCompressed, in.path());
}

[[noreturn]] void unsupported(const CompressedInput& in) {
  throw IoError(io_code::kUnsupportedCompressed, in.path());
}

[[noreturn]] void outOfMemory() { throw IoError(io_code::kOutOfMemory); }

// What may follow a finished stream.
enum class Tail : std::uint8_t {
  kStreams,         // only further streams
  kStreamsOrZeros,  // or NUL bytes to the end, as a block device pads a file
};

// Whether what follows a finished stream starts another of the same kind:
// nothing follows (false), the magic bytes do (true), or anything else,
// which is damage.
bool anotherFollows(CompressedInput& in, std::string_view magic, Tail tail = Tail::kStreams) {
  if (!in.ensure(1)) return false;
  if (tail == Tail::kStreamsOrZeros && in.bytes().front() == 0) {
    do {
      const std::span<const uint8_t> b = in.bytes();
      if (std::any_of(b.begin(), b.end(), [](uint8_t c) { return c != 0; })) damaged(in);
      in.take(b.size());
    } while (in.refill());
    return false;
  }
  in.ensure(magic.size());
  const std::span<const uint8_t> b = in.bytes();
  if (b.size() < magic.size() || std::memcmp(b.data(), magic.data(), magic.size()) != 0) {
    damaged(in);
  }
  return true;
}

// gzip (RFC 1952), member after member, NUL bytes after the last allowed.
// zlib checks each member's CRC-32 and length; the header's method and
// flags are read here first, as zlib would call a header it does not know
// damaged.
void decodeGzip(CompressedInput& in, PlainOutput& out) {
  constexpr uint8_t kDeflate = 8;
  constexpr uint8_t kReservedFlags = 0xe0;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) outOfMemory();
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  bool first = true;
  while (first || anotherFollows(in, "\x1f\x8b", Tail::kStreamsOrZeros)) {
    if (!in.ensure(4)) damaged(in);
    const std::span<const uint8_t> head = in.bytes();
    if (head[2] != kDeflate || (head[3] & kReservedFlags) != 0) unsupported(in);
    if (!first) inflateReset(&z);
    first = false;
    for (;;) {
      if (in.bytes().empty() && !in.refill()) damaged(in);  // ends within the member
      const std::span<const uint8_t> b = in.bytes();
      const std::span<uint8_t> room = out.space();
      z.next_in = const_cast<Bytef*>(b.data());
      z.avail_in = static_cast<uInt>(b.size());
      z.next_out = room.data();
      z.avail_out = static_cast<uInt>(room.size());
      const int r = inflate(&z, Z_NO_FLUSH);
      in.take(b.size() - z.avail_in);
      out.filled(room.size() - z.avail_out);
      if (r == Z_STREAM_END) break;
      if (r == Z_MEM_ERROR) outOfMemory();
      if (r != Z_OK && r != Z_BUF_ERROR) damaged(in);
    }
  }
}

// bzip2, stream after stream; libbz2 checks each block's CRC and the
// stream's.
void decodeBzip2(CompressedInput& in, PlainOutput& out) {
  bool first = true;
  while (first || anotherFollows(in, "BZh")) {
    first = false;
    bz_stream s{};
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) outOfMemory();
    struct End {
      bz_stream& s;
      ~End() { BZ2_bzDecompressEnd(&s); }
    } end{s};
    for (;;) {
      if (in.bytes().empty() && !in.refill()) damaged(in);
      const std::span<const uint8_t> b = in.bytes();
      const std::span<uint8_t> room = out.space();
      s.next_in = const_cast<char*>(reinterpret_cast<const char*>(b.data()));
      s.avail_in = static_cast<unsigned>(b.size());
      s.next_out = reinterpret_cast<char*>(room.data());
      s.avail_out = static_cast<unsigned>(room.size());
      const int r = BZ2_bzDecompress(&s);
      in.take(b.size() - s.avail_in);
      out.filled(room.size() - s.avail_out);
      if (r == BZ_STREAM_END) break;
      if (r == BZ_MEM_ERROR) outOfMemory();
      if (r != BZ_OK) damaged(in);
    }
  }
}

// xz: liblzma checks every block's check and the index; concatenated
// streams and their padding are one text. With more than one thread the
// blocks that carry their sizes (as a multi-threaded encoder writes them)
// are decoded side by side.
void decodeXz(CompressedInput& in, PlainOutput& out, const DecodeOptions& options) {
  lzma_stream s = LZMA_STREAM_INIT;
  constexpr uint32_t kFlags = LZMA_CONCATENATED | LZMA_TELL_UNSUPPORTED_CHECK;
  lzma_ret init;
  if (options.threads > 1) {
    lzma_mt mt{};
    mt.flags = kFlags;
    mt.threads = options.threads;
    // Threads only while their buffers take a quarter of the memory at
    // most; past that the decoder goes on in one.
    mt.memlimit_threading = std::max<uint64_t>(lzma_physmem() / 4, uint64_t{64} << 20);
    mt.memlimit_stop = UINT64_MAX;
    init = lzma_stream_decoder_mt(&s, &mt);
  } else {
    init = lzma_stream_decoder(&s, UINT64_MAX, kFlags);
  }
  if (init == LZMA_MEM_ERROR) outOfMemory();
  if (init != LZMA_OK) unsupported(in);
  struct End {
    lzma_stream& s;
    ~End() { lzma_end(&s); }
  } end{s};
  lzma_action action = LZMA_RUN;
  for (;;) {
    if (action == LZMA_RUN && in.bytes().empty() && !in.refill()) action = LZMA_FINISH;
    const std::span<const uint8_t> b = in.bytes();
    const std::span<uint8_t> room = out.space();
    s.next_in = b.data();
    s.avail_in = b.size();
    s.next_out = room.data();
    s.avail_out = room.size();
    const lzma_ret r = lzma_code(&s, action);
    in.take(b.size() - s.avail_in);
    out.filled(room.size() - s.avail_out);
    if (r == LZMA_STREAM_END) return;
    if (r == LZMA_OK) continue;
    if (r == LZMA_MEM_ERROR) outOfMemory();
    if (r == LZMA_UNSUPPORTED_CHECK || r == LZMA_OPTIONS_ERROR) unsupported(in);
    damaged(in);  // LZMA_DATA_ERROR, LZMA_FORMAT_ERROR, LZMA_BUF_ERROR (cut short)
  }
}

// zstd, frame after frame (skippable ones included); libzstd checks a
// frame's checksum when it has one.
void decodeZstd(CompressedInput& in, PlainOutput& out) {
  ZSTD_DCtx* d = ZSTD_createDCtx();
  if (d == nullptr) outOfMemory();
  struct End {
    ZSTD_DCtx* d;
    ~End() { ZSTD_freeDCtx(d); }
  } end{d};
  size_t pending = 1;  // 0 between frames
  for (;;) {
    if (in.bytes().empty() && !in.refill()) break;
    const std::span<const uint8_t> b = in.bytes();
    const std::span<uint8_t> room = out.space();
    ZSTD_inBuffer src{b.data(), b.size(), 0};
    ZSTD_outBuffer dst{room.data(), room.size(), 0};
    pending = ZSTD_decompressStream(d, &dst, &src);
    in.take(src.pos);
    out.filled(dst.pos);
    if (ZSTD_isError(pending)) {
      if (ZSTD_getErrorCode(pending) == ZSTD_error_memory_allocation) outOfMemory();
      if (ZSTD_getErrorCode(pending) == ZSTD_error_frameParameter_windowTooLarge) unsupported(in);
      damaged(in);
    }
  }
  // The last frame ended, with its text all given out.
  for (;;) {
    if (pending == 0) return;
    const std::span<uint8_t> room = out.space();
    ZSTD_inBuffer src{nullptr, 0, 0};
    ZSTD_outBuffer dst{room.data(), room.size(), 0};
    pending = ZSTD_decompressStream(d, &dst, &src);
    out.filled(dst.pos);
    if (ZSTD_isError(pending) || dst.pos == 0) damaged(in);
  }
}

// lz4's frame format, frame after frame; liblz4 checks the header's, the
// blocks' and the content's checksums when the frame has them.
void decodeLz4(CompressedInput& in, PlainOutput& out) {
  LZ4F_dctx* d = nullptr;
  if (LZ4F_isError(LZ4F_createDecompressionContext(&d, LZ4F_VERSION))) outOfMemory();
  struct End {
    LZ4F_dctx* d;
    ~End() { LZ4F_freeDecompressionContext(d); }
  } end{d};
  // Room for the largest block the format has: liblz4 then decodes a block
  // straight into the buffer, not into one of its own first.
  constexpr size_t kLargestBlock = size_t{4} << 20;
  size_t pending = 1;  // 0 between frames
  for (;;) {
    if (in.bytes().empty() && !in.refill()) break;
    const std::span<const uint8_t> b = in.bytes();
    const std::span<uint8_t> room = out.space(kLargestBlock);
    size_t taken = b.size();
    size_t made = room.size();
    pending = LZ4F_decompress(d, room.data(), &made, b.data(), &taken, nullptr);
    in.take(taken);
    out.filled(made);
    if (LZ4F_isError(pending)) damaged(in);
  }
  // A frame's last block may still be held when the input ends.
  while (pending != 0) {
    const std::span<uint8_t> room = out.space();
    size_t taken = 0;
    size_t made = room.size();
    const uint8_t none = 0;
    pending = LZ4F_decompress(d, room.data(), &made, &none, &taken, nullptr);
    out.filled(made);
    if (LZ4F_isError(pending) || made == 0) damaged(in);
  }
}

}  // namespace

CompressedInput::CompressedInput(int fd, std::string path, uint64_t total,
                                 std::function<void(uint64_t, uint64_t)> progress)
    : fd_(fd),
      path_(std::move(path)),
      total_(total),
      progress_(std::move(progress)),
      buf_(kInputBlock) {}

bool CompressedInput::refill() {
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(ioCodeFromErrno(errno), path_);
    }
    if (n == 0) return false;
    end_ += static_cast<size_t>(n);
    read_ += static_cast<uint64_t>(n);
    if (progress_) progress_(read_, total_);
    return true;
  }
}

bool CompressedInput::ensure(size_t n) {
  while (end_ - begin_ < n) {
    if (!refill()) return false;
  }
  return true;
}

// A buffer of the text, `size` bytes of it filled.
struct PlainOutput::Buffer {
  std::unique_ptr<uint8_t[]> data{new uint8_t[kOutputBlock]};
  size_t size = 0;
};

// What the decoder and the writer share: the buffers full and waiting, the
// free ones, the first failure of a write.
struct PlainOutput::Shared {
  int fd;
  std::string folder;
  std::mutex m;
  std::condition_variable changed;
  std::deque<Buffer*> full;  // a null one: no more
  std::deque<Buffer*> free;
  Buffer buffers[kOutputBuffers];
  int error = 0;
  CopyGrowth* growth = nullptr;
  uint64_t written = 0;
  std::thread writer;

  void writeAll() {
    for (;;) {
      Buffer* b = nullptr;
      {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return !full.empty(); });
        b = full.front();
        full.pop_front();
      }
      if (b == nullptr) return;
      int failed = 0;
      for (size_t done = 0; done < b->size && failed == 0;) {
        const ssize_t k = ::write(fd, b->data.get() + done, b->size - done);
        if (k < 0) {
          if (errno != EINTR) failed = errno;
          continue;
        }
        done += static_cast<size_t>(k);
      }
      written += b->size;
      if (growth != nullptr && failed == 0) growth->grew(written);
      {
        std::lock_guard lock(m);
        if (error == 0) error = failed;
        free.push_back(b);
      }
      changed.notify_all();
    }
  }

  // Tells the writer that no more comes, and waits for it.
  void stop() {
    {
      std::lock_guard lock(m);
      full.push_back(nullptr);
    }
    changed.notify_all();
    writer.join();
  }
};

PlainOutput::PlainOutput(int fd, std::string folder, CopyGrowth* growth) : shared_(new Shared) {
  shared_->fd = fd;
  shared_->growth = growth;
  shared_->folder = std::move(folder);
  for (Buffer& b : shared_->buffers) shared_->free.push_back(&b);
  current_ = shared_->free.front();
  shared_->free.pop_front();
  shared_->writer = std::thread([s = shared_.get()] { s->writeAll(); });
}

PlainOutput::~PlainOutput() {
  if (shared_->writer.joinable()) shared_->stop();
}

std::span<uint8_t> PlainOutput::space(size_t atLeast) {
  if (kOutputBlock - current_->size < std::clamp<size_t>(atLeast, 1, kOutputBlock)) handOver();
  return {current_->data.get() + current_->size, kOutputBlock - current_->size};
}

void PlainOutput::filled(size_t n) { current_->size += n; }

void PlainOutput::write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::span<uint8_t> room = space();
    const size_t n = std::min(room.size(), bytes.size());
    std::memcpy(room.data(), bytes.data(), n);
    filled(n);
    bytes = bytes.subspan(n);
  }
}

void PlainOutput::handOver() {
  std::unique_lock lock(shared_->m);
  if (shared_->error != 0) {
    throw IoError(ioCodeFromErrno(shared_->error), shared_->folder);
  }
  shared_->full.push_back(current_);
  shared_->changed.notify_all();
  shared_->changed.wait(lock, [&] { return !shared_->free.empty(); });
  current_ = shared_->free.front();
  shared_->free.pop_front();
  current_->size = 0;
}

void PlainOutput::finish() {
  if (current_->size > 0) handOver();
  shared_->stop();
  if (shared_->error != 0) throw IoError(ioCodeFromErrno(shared_->error), shared_->folder);
}

void decodeStream(Compression kind, CompressedInput& in, PlainOutput& out,
                  const DecodeOptions& options) {
  switch (kind) {
    case Compression::kGzip: return decodeGzip(in, out);
    case Compression::kBzip2: return decodeBzip2(in, out);
    case Compression::kXz: return decodeXz(in, out, options);
    case Compression::kZstd: return decodeZstd(in, out);
    case Compression::kLz4: return decodeLz4(in, out);
    case Compression::kNone:
    case Compression::kZip: break;
  }
  unsupported(in);
}

}  // namespace sieve
