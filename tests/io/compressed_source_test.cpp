// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders of the compressed sources, each format packed here by its own
// library: the text comes out whole (streams one after another, xz in
// blocks on several threads and on one); every kind of damage is refused
// (a flipped byte, a cut, a bad trailer, a zip member's CRC, random bit
// flips), an empty file's stream is an empty text, and what a decoder does
// not know is refused as not supported.
#include "io/compressed_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lz4frame.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "io/error.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::readFile;
using testing::TempDir;

std::string text(int lines) {
  std::string t;
  for (int64_t i = 0; i < lines; ++i) {
    t += "#S " + std::to_string(i) + "\nline " + std::to_string(i * 7919 % 10007) + "\n";
  }
  return t;
}

std::string gzipOf(const std::string& t) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, t.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(t.data()));
  z.avail_in = static_cast<uInt>(t.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string bzip2Of(const std::string& t) {
  std::string out(t.size() + t.size() / 100 + 600, '\0');
  unsigned n = static_cast<unsigned>(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &n, const_cast<char*>(t.data()),
                                     static_cast<unsigned>(t.size()), 9, 0, 0),
            BZ_OK);
  out.resize(n);
  return out;
}

// One block, or blocks of `block` bytes as a multi-threaded encoder writes
// them (each with its sizes in its header).
std::string xzOf(const std::string& t, uint64_t block = 0) {
  lzma_stream s = LZMA_STREAM_INIT;
  if (block == 0) {
    EXPECT_EQ(lzma_easy_encoder(&s, 6, LZMA_CHECK_CRC64), LZMA_OK);
  } else {
    lzma_mt mt{};
    mt.threads = 4;
    mt.block_size = block;
    mt.preset = 1;
    mt.check = LZMA_CHECK_CRC64;
    EXPECT_EQ(lzma_stream_encoder_mt(&s, &mt), LZMA_OK);
  }
  std::string out(t.size() + 4096, '\0');
  s.next_in = reinterpret_cast<const uint8_t*>(t.data());
  s.avail_in = t.size();
  s.next_out = reinterpret_cast<uint8_t*>(out.data());
  s.avail_out = out.size();
  EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(s.total_out);
  lzma_end(&s);
  return out;
}

std::string zstdOf(const std::string& t) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
  std::string out(ZSTD_compressBound(t.size()), '\0');
  const size_t n = ZSTD_compress2(c, out.data(), out.size(), t.data(), t.size());
  EXPECT_FALSE(ZSTD_isError(n));
  ZSTD_freeCCtx(c);
  out.resize(n);
  return out;
}

std::string lz4Of(const std::string& t) {
  LZ4F_preferences_t p{};
  p.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
  p.frameInfo.blockChecksumFlag = LZ4F_blockChecksumEnabled;
  std::string out(LZ4F_compressFrameBound(t.size(), &p), '\0');
  const size_t n = LZ4F_compressFrame(out.data(), out.size(), t.data(), t.size(), &p);
  EXPECT_FALSE(LZ4F_isError(n));
  out.resize(n);
  return out;
}

// A zip of `name` holding `t`, stored as it is, so that a flipped byte of
// the text is found by the member's CRC alone.
std::string zipOf(const std::string& name, const std::string& t) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, "zip:compression=store");
  std::vector<char> buf(t.size() + 4096);
  size_t used = 0;
  EXPECT_EQ(archive_write_open_memory(a, buf.data(), buf.size(), &used), ARCHIVE_OK);
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, name.c_str());
  archive_entry_set_size(e, static_cast<la_int64_t>(t.size()));
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0644);
  EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK);
  EXPECT_EQ(archive_write_data(a, t.data(), t.size()), static_cast<la_ssize_t>(t.size()));
  archive_entry_free(e);
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buf.data(), used);
}

const struct Format {
  const char* name;
  Compression kind;
  std::string (*pack)(const std::string&);
  // Bytes at the start that no check covers (gzip's time and system bytes).
  size_t unchecked;
} kFormats[] = {
    {"gzip", Compression::kGzip, gzipOf, 10},
    {"bzip2", Compression::kBzip2, bzip2Of, 0},
    {"xz", Compression::kXz, [](const std::string& t) { return xzOf(t); }, 0},
    {"xz in blocks", Compression::kXz, [](const std::string& t) { return xzOf(t, 16384); }, 0},
    {"zstd", Compression::kZstd, zstdOf, 0},
    {"lz4", Compression::kLz4, lz4Of, 0},
    {"zip", Compression::kZip, [](const std::string& t) { return zipOf("t.txt", t); }, 0},
};

// What decompressing `bytes` as the commands do gives: the text, or the
// failure's code (0 for none) naming the file.
struct Outcome {
  int code = 0;
  std::string text;
};

Outcome decode(const TempDir& dir, const std::string& bytes, unsigned threads = 4) {
  const std::string path = dir.write("packed", bytes);
  Outcome o;
  try {
    const Compression kind = compressionOf(path);
    EXPECT_NE(kind, Compression::kNone);
    const auto copy = DecompressedSource::make(path, kind, dir.path().string(), threads, {});
    o.text = readFile(copy->path());
  } catch (const IoError& e) {
    EXPECT_EQ(e.path(), path);
    o.code = e.code();
  }
  return o;
}

TEST(Decoders, EachFormatGivesItsTextOnOneThreadAndOnSeveral) {
  TempDir dir;
  // More than a few of the decoder's and the writer's buffers.
  const std::string t = text(400000);
  for (const Format& f : kFormats) {
    const std::string packed = f.pack(t);
    for (unsigned threads : {1u, 4u}) {
      const Outcome o = decode(dir, packed, threads);
      EXPECT_EQ(o.code, 0) << f.name;
      EXPECT_TRUE(o.text == t) << f.name << " on " << threads << " threads";
    }
  }
}

TEST(Decoders, StreamsOneAfterAnotherAreOneText) {
  TempDir dir;
  const std::string a = text(3000), b = "tail without an end";
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"gzip members", gzipOf(a) + gzipOf(b), a + b},
      {"gzip padded with NULs", gzipOf(a) + std::string(700, '\0'), a},
      {"bzip2 streams", bzip2Of(a) + bzip2Of(b), a + b},
      {"xz streams and padding", xzOf(a) + std::string(4, '\0') + xzOf(b, 4096), a + b},
      // A skippable frame between two.
      {"zstd frames", zstdOf(a) + std::string("\x50\x2a\x4d\x18\x03\0\0\0xyz", 11) + zstdOf(b),
       a + b},
      {"lz4 frames", lz4Of(a) + lz4Of(b), a + b},
  };
  for (const auto& c : cases) {
    const Outcome o = decode(dir, c.bytes);
    EXPECT_EQ(o.code, 0) << c.name;
    EXPECT_TRUE(o.text == c.text) << c.name;
  }
}

TEST(Decoders, AnEmptyFilesStreamIsAnEmptyText) {
  TempDir dir;
  for (const Format& f : kFormats) {
    const Outcome o = decode(dir, f.pack(""));
    EXPECT_EQ(o.code, 0) << f.name;
    EXPECT_TRUE(o.text.empty()) << f.name;
  }
}

TEST(Decoders, DamageOfEveryKindIsRefused) {
  TempDir dir;
  const std::string t = text(5000);
  for (const Format& f : kFormats) {
    const std::string sound = f.pack(t);
    std::string flipped = sound;
    flipped[sound.size() / 2] = static_cast<char>(~flipped[sound.size() / 2]);
    std::string trailer = sound;  // gzip's length, zip's central folder, a frame's checksum
    trailer[sound.size() - 3] = static_cast<char>(trailer[sound.size() - 3] ^ 0x10);
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"a flipped byte", flipped},
        {"cut in the middle", sound.substr(0, sound.size() / 2)},
        {"cut before its end", sound.substr(0, sound.size() - 1)},
        {"a bad trailer", trailer},
        {"bytes after it", sound + "garbage"},
        {"a next stream's first bytes alone", sound + sound.substr(0, 3)},
        {"NULs after it", sound + std::string(3, '\0')},
    };
    for (const auto& [what, bytes] : bad) {
      // A zip's member is read with its CRC, which covers its text; the
      // folder at the archive's end only lists the members, and what
      // follows it is no part of the archive.
      if (f.kind == Compression::kZip && std::string(what) != "a flipped byte" &&
          std::string(what) != "cut in the middle") {
        continue;
      }
      // gzip is padded so by some tools (StreamsOneAfterAnotherAreOneText).
      if (f.kind == Compression::kGzip && std::string(what) == "NULs after it") continue;
      const Outcome o = decode(dir, bytes);
      EXPECT_EQ(o.code, io_code::kDamagedCompressed) << f.name << ", " << what;
      EXPECT_TRUE(o.text.empty()) << f.name << ", " << what;
    }
  }
}

TEST(Decoders, RandomBitFlipsAreRefusedOrChangeNothing) {
  TempDir dir;
  const std::string t = text(2000);
  std::mt19937 random(20270103);
  for (const Format& f : kFormats) {
    const std::string sound = f.pack(t);
    int refused = 0;
    for (int k = 0; k < 60; ++k) {
      std::string bytes = sound;
      const size_t at = f.unchecked + random() % (sound.size() - f.unchecked);
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
      const Outcome o = decode(dir, bytes);
      if (o.code == io_code::kDamagedCompressed) {
        ++refused;
      } else {
        // The bits no check covers (a zip's times, the padding of a
        // stream's last byte) must leave the text as it was.
        EXPECT_EQ(o.code, 0) << f.name << " at " << at;
        EXPECT_TRUE(o.text == t) << f.name << ": a flip at " << at << " was taken";
      }
    }
    EXPECT_GT(refused, 40) << f.name;
  }
}

TEST(Decoders, AZipMemberWithABadCrcIsDamaged) {
  TempDir dir;
  const std::string t = text(100);
  std::string bytes = zipOf("t.txt", t);
  const size_t at = bytes.find("#S 50");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 1] = 'T';  // the text of a stored member: only its CRC can tell
  EXPECT_EQ(decode(dir, bytes).code, io_code::kDamagedCompressed);
}

TEST(Decoders, WhatTheDecoderDoesNotKnowIsNotSupported) {
  TempDir dir;
  const std::string sound = gzipOf(text(10));
  for (const uint8_t flag : {0x20, 0x40, 0x80}) {
    std::string bytes = sound;
    bytes[3] = static_cast<char>(bytes[3] | flag);
    EXPECT_EQ(decode(dir, bytes).code, io_code::kUnsupportedCompressed) << int{flag};
    // In a later member too.
    EXPECT_EQ(decode(dir, sound + bytes).code, io_code::kUnsupportedCompressed) << int{flag};
  }
  std::string method = sound;
  method[2] = 7;  // a method other than deflate
  EXPECT_EQ(decode(dir, method).code, io_code::kUnsupportedCompressed);
  // An xz stream of a check kind no liblzma knows (its flags' CRC mended).
  std::string xz = xzOf(text(10));
  xz[7] = 0x0f;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(xz.data() + 6), 2);
  for (int i = 0; i < 4; ++i) xz[8 + i] = static_cast<char>(crc >> (8 * i));
  EXPECT_EQ(decode(dir, xz).code, io_code::kUnsupportedCompressed);
  // A zstd frame of a window (2 GiB) larger than the decoder takes: its
  // header, then one raw block of one byte.
  EXPECT_EQ(decode(dir, std::string("\x28\xb5\x2f\xfd\x00\xa8\x09\x00\x00x", 10)).code,
            io_code::kUnsupportedCompressed);
}

}  // namespace
}  // namespace sieve
