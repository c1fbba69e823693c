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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "commands/scan_export.h"
#include "io/copy_growth.h"
#include "io/error.h"
#include "io/line_reader.h"
#include "session/source.h"
#include "tests/fixtures.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

using testing::Harness;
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

// All the bytes a reader of `path` reads, a fill at a time.
std::string readAll(const std::string& path) {
  LineReader in;
  in.open(path);
  std::string all;
  while (in.fill() > 0 || !in.buffered().empty()) {
    all += in.buffered();
    in.consume(in.buffered().size());
  }
  return all;
}

// The copy made alongside: a reader that reaches the bytes written so far
// waits for more and reads the whole text; a damaged stream's failure
// reaches it, and whoever waits for the whole; a copy that goes while it is
// made stops its making, and its readers are told.
TEST(Decoders, ACopyMadeAlongsideIsReadAsItGrows) {
  TempDir dir;
  const std::string t = text(400000);  // a few of the writer's buffers
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::string packed = f.pack(t);
    const std::string path = dir.write("packed", packed);
    {
      const auto copy = DecompressedSource::make(path, f.kind, dir.path().string(), 4, {},
                                                 CopyMaking::kAlongside);
      EXPECT_TRUE(readAll(copy->path()) == t);
      copy->waitForWhole();
      LineReader after;
      after.open(copy->path());
      EXPECT_FALSE(after.growing());
    }
    // Cut short: the reader gets what came, then the failure.
    dir.write("packed", packed.substr(0, packed.size() / 2));
    const auto copy =
        DecompressedSource::make(path, f.kind, dir.path().string(), 4, {}, CopyMaking::kAlongside);
    try {
      readAll(copy->path());
      ADD_FAILURE() << "read to its end";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), io_code::kDamagedCompressed);
      EXPECT_EQ(e.path(), path);
    }
    EXPECT_THROW(copy->waitForWhole(), IoError);
  }
  // Gone while it is made: a reader that found it is told (or read it all,
  // had the making won).
  const std::string path = dir.write("packed", bzip2Of(t));
  auto copy = DecompressedSource::make(path, Compression::kBzip2, dir.path().string(), 1, {},
                                       CopyMaking::kAlongside);
  LineReader in;
  in.open(copy->path());
  struct stat made {};
  ASSERT_EQ(::stat(copy->path().c_str(), &made), 0);
  ASSERT_NE(growthOf(made.st_dev, made.st_ino), nullptr);
  copy.reset();
  EXPECT_EQ(growthOf(made.st_dev, made.st_ino), nullptr);
  std::string all;
  try {
    while (in.fill() > 0 || !in.buffered().empty()) {
      all += in.buffered();
      in.consume(in.buffered().size());
    }
    EXPECT_TRUE(all == t) << all.size();
  } catch (const Cancelled&) {
    EXPECT_LT(all.size(), t.size());
  }
}

// Lines of both endings, lines before the first session, and lines longer
// than the reader's buffer, over a few of the writer's buffers.
std::string variedText() {
  std::string t = "before the first\r\n";
  for (int s = 0; s < 120000; ++s) {
    t += "#S " + std::to_string(s) + (s % 3 == 0 ? "\r\n" : "\n");
    t += "line " + std::to_string(s * 7919 % 10007) + "\n";
    if (s % 5000 == 7) t += std::string(100000, 'x') + "\n";
  }
  return t;
}

// What a scan leaves that any later command reads: the table, the resume
// points, the line counts, the last line read, where a look at growth goes
// on, and the first session shown.
void expectSameScan(const Harness& plain, const Harness& copy) {
  const ScannedTable& a = plain.st.table;
  const ScannedTable& b = copy.st.table;
  ASSERT_EQ(a.sessTotal, b.sessTotal);
  for (int64_t k = 0; k <= a.sessTotal; ++k) {
    ASSERT_EQ(a.sessStart[k], b.sessStart[k]) << "session " << k;
    ResumeIndex::Point pa, pb;
    ASSERT_EQ(a.resume.pointFor(k, pa), b.resume.pointFor(k, pb)) << "session " << k;
    ASSERT_EQ(pa.offset, pb.offset) << "session " << k;
    ASSERT_EQ(pa.line, pb.line) << "session " << k;
  }
  EXPECT_EQ(a.lineNo, b.lineNo);
  EXPECT_EQ(a.lineEnd, b.lineEnd);
  EXPECT_EQ(a.curLine.text, b.curLine.text);
  EXPECT_EQ(a.curLine.start, b.curLine.start);
  EXPECT_EQ(a.curLine.ending, b.curLine.ending);
  EXPECT_EQ(a.resume.end().next.offset, b.resume.end().next.offset);
  EXPECT_EQ(a.resume.end().next.line, b.resume.end().next.line);
  EXPECT_EQ(a.resume.end().textEnded, b.resume.end().textEnded);
  EXPECT_EQ(plain.win.view, copy.win.view);
  // The table is of the copy as it ended, whole: nothing scans it again.
  EXPECT_TRUE(tableIsOfChosenFile(copy.st));
}

// Chooses `path` as the command-line tool does: the copy made alongside.
void chooseAlongside(Harness& h, const std::string& path) {
  std::filesystem::current_path(h.dir.path());  // the outputs' folder
  h.win.dialogAnswers.push_back(path);
  chooseFile(h.st, h.win, CopyMaking::kAlongside);
}

void takeMarks(Harness& h, const std::string& start) {
  h.win.fields[Field::kStartMark] = start;
  h.win.fields[Field::kEndMark] = "";
  takeStartMark(h.st, h.win.entered(Field::kStartMark));
  takeEndMark(h.st, h.win.entered(Field::kEndMark));
}

// The scan of a copy read as it is made, of every format, and the export
// that scans it so, give what they give on the text itself.
TEST(Decoders, TheScanAndTheExportOfACopyAsItGrowsAreThoseOfItsText) {
  const std::filesystem::path saved = std::filesystem::current_path();
  const std::string t = variedText();
  Harness plain;
  plain.source(t, "digest.txt");
  plain.scan("#S");
  ASSERT_GT(plain.st.table.sessTotal, 100000);
  exportSessions(plain.st, plain.win, plain.win.startMarkField());
  const std::string exported = readFile(plain.st.outputs.filPath);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::string packed = f.pack(t);
    {
      Harness h;
      chooseAlongside(h, h.dir.write("digest.txt.x", packed));
      h.scan("#S");
      expectSameScan(plain, h);
    }
    Harness h;
    chooseAlongside(h, h.dir.write("digest.txt.x", packed));
    takeMarks(h, "#S");
    // As the tool's export: the one pass, or, when it was not shared, the
    // export after the scan.
    if (!scanAndExport(h.st, h.win, h.win.startMarkField()))
      exportSessions(h.st, h.win, h.win.startMarkField());
    EXPECT_TRUE(readFile(h.st.outputs.filPath) == exported);
    EXPECT_EQ(h.st.table.sessTotal, plain.st.table.sessTotal);
  }
  std::filesystem::current_path(saved);
}

// A file another thread writes in pieces, each ended at a cut where the
// reader must wait for the next, made as the copy of a compressed source
// is: unnamed, its growth told.
class PiecesWriter {
 public:
  PiecesWriter(const TempDir& dir, std::string text, std::vector<size_t> cuts)
      : fd_(::open(dir.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)),
        text_(std::move(text)),
        cuts_(std::move(cuts)) {
    struct stat made {};
    EXPECT_EQ(::fstat(fd_, &made), 0);
    growth_ = std::make_shared<CopyGrowth>(made.st_dev, made.st_ino);
    registerGrowth(growth_);
    // The first piece is there before the reader opens the file.
    put(0, cuts_.front());
    writer_ = std::thread([this] {
      size_t at = 0;
      for (const size_t cut : cuts_) {
        put(at, cut);
        at = cut;
        EXPECT_TRUE(growth_->waitForReaderAt(cut, std::chrono::seconds(20)))
            << "no reader waited at " << cut;
      }
      put(at, text_.size());
      growth_->end();
    });
  }
  ~PiecesWriter() {
    writer_.join();
    ::close(fd_);
  }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  void put(size_t from, size_t to) {
    EXPECT_EQ(::pwrite(fd_, text_.data() + from, to - from, static_cast<off_t>(from)),
              static_cast<ssize_t>(to - from));
    growth_->grew(to);
  }
  int fd_;
  std::string text_;
  std::vector<size_t> cuts_;
  std::shared_ptr<CopyGrowth> growth_;
  std::thread writer_;
};

// Cut where a line, a line break, a mark or a reader's buffer is split:
// the scan that waits there finds what it finds in the text whole, in runs
// of lines and a line at a time, with the reader's buffer small and large.
TEST(Decoders, AScanThatWaitsAtACutFindsWhatTheWholeTextHolds) {
  const std::string longLine(300, 'y');
  // Lines enough before a session that its resume point is found among the
  // reader's bytes, or not, as its fills held them.
  std::string shortLines;
  for (int i = 0; i < 100; ++i) shortLines += i % 4 == 0 ? "s\r\n" : "s\n";
  const std::string t =
      "head\r\n#S a\r\nx1\r\n#S b\n" + longLine + "\r\n" + shortLines + "#S c\r\nend #S\x1a tail";
  const size_t mark = t.find("#S a"), crlf = t.find("\r\n#S b") - 3, longAt = t.find('y');
  const size_t shortAt = t.find("s\r\n"), textEnd = t.find('\x1a');
  std::vector<size_t> everyFew;
  for (size_t at = 7; at < textEnd; at += 7) everyFew.push_back(at);
  const struct Case {
    const char* name;
    std::vector<size_t> cuts;
  } cases[] = {
      {"within a line", {2}},
      {"between CR and LF", {5}},
      {"right after a line break", {6}},
      {"within the mark", {mark + 1}},
      {"within a CRLF later", {crlf + 1}},
      {"within a long line, twice", {longAt + 10, longAt + 200}},
      {"before the end of text", {textEnd}},
      {"at the first line breaks", {6, 12, 16, 21}},
      {"among many short lines", {shortAt + 7, shortAt + 33, shortAt + 95, shortAt + 160}},
      {"every few bytes", everyFew},
  };
  // In runs of lines and a line at a time, with one worker asked for or
  // several (in small parts, too): a copy being made is read as it comes
  // whatever the workers.
  const struct Way {
    const char* name;
    bool runs;
    unsigned workers;
    uint64_t parts;
  } ways[] = {
      {"in runs on one thread", true, 1, 0},
      {"in runs, workers asked for", true, 0, 0},
      {"in runs, workers in small parts asked for", true, 4, 64},
      {"a line at a time", false, 0, 0},
  };
  for (const Way& way : ways) {
    ::sieve::testing::useRunsOfLines(way.runs);
    ::sieve::testing::usePartsOf(way.parts);
    for (const size_t buffer : {size_t{16}, LineReader::kBlockSize}) {
      Harness plain(buffer);
      plain.source(t);
      plain.st.settings.workers = 1;
      plain.scan("#S");
      ASSERT_EQ(plain.st.table.sessTotal, 4);
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + way.name + ", buffer " + std::to_string(buffer));
        Harness h(buffer);
        h.st.settings.workers = way.workers;
        PiecesWriter file(h.dir, t, c.cuts);
        h.st.source.srcPath = file.path();
        h.scan("#S");
        expectSameScan(plain, h);
        // Its reads are told with no total: the copy's size is not known.
        ASSERT_FALSE(h.win.progress.empty());
        EXPECT_EQ(h.win.progress.front().total, 0u);
      }
    }
  }
  ::sieve::testing::useRunsOfLines(true);
  ::sieve::testing::usePartsOf(0);
}

}  // namespace
}  // namespace sieve
