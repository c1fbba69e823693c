// SPDX-License-Identifier: GPL-3.0-or-later
// Compressed sources through the tool: each format read as its text, its
// outputs named after the name less the suffix; a truncated or damaged
// stream or zip member refused, naming the file, nothing replaced; an empty
// file's stream read as an empty file, a gzip header of reserved flags
// refused as not supported; a zip of one file read
// as that file, one of two refused with its members listed. The fixtures
// are compressed here with libarchive's writers.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::inFolder;
using testing::readFile;
using testing::runCliIn;
using testing::runTool;
using testing::TempDir;
using testing::ToolOptions;
using testing::ToolRun;

// `files` (name, bytes) written by libarchive in `format` through `filter`.
std::string packed(int (*format)(archive*), int (*filter)(archive*),
                   const std::vector<std::pair<std::string, std::string>>& files) {
  archive* a = archive_write_new();
  format(a);
  if (filter != nullptr) filter(a);
  std::vector<char> buf(1 << 20);
  size_t used = 0;
  EXPECT_EQ(archive_write_open_memory(a, buf.data(), buf.size(), &used), ARCHIVE_OK)
      << archive_error_string(a);
  for (const auto& [name, bytes] : files) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
    // A name ending in "/" is a folder.
    archive_entry_set_filetype(e, name.ends_with("/") ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, 0644);
    EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
    EXPECT_EQ(archive_write_data(a, bytes.data(), bytes.size()),
              static_cast<la_ssize_t>(bytes.size()));
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buf.data(), used);
}

std::string digest() {
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "#S " + std::to_string(i) + "\r\nline " + std::to_string(i * 7) + "\r\n";
  return text;
}

// `checked`: the stream carries a checksum of its text, so damage inside it
// shows (libarchive writes zstd frames without one).
const struct Format {
  const char* name;
  const char* suffix;
  int (*filter)(archive*);
  bool checked;
} kFormats[] = {
    {"gzip", ".gz", archive_write_add_filter_gzip, true},
    {"bzip2", ".bz2", archive_write_add_filter_bzip2, true},
    {"xz", ".xz", archive_write_add_filter_xz, true},
    {"zstd", ".zst", archive_write_add_filter_zstd, false},
    {"lz4", ".lz4", archive_write_add_filter_lz4, true},
};

TEST(CompressedSources, EachFormatReadsAsItsText) {
  const std::string text = digest();
  TempDir dir;
  dir.write("plain.txt", text);
  const ToolRun plain = runCliIn(dir, {"scan", "plain.txt", "-s", "#S"});
  ASSERT_EQ(runCliIn(dir, {"export", "plain.txt", "-s", "#S"}).status, 0);
  const std::string exported = readFile(dir.file("plain_fil.txt"));
  for (const Format& f : kFormats) {
    const std::string name = std::string("d.txt") + f.suffix;
    dir.write(name, packed(archive_write_set_format_raw, f.filter, {{"d.txt", text}}));
    const ToolRun scan = runCliIn(dir, {"scan", name, "-s", "#S"});
    EXPECT_EQ(scan.status, 0) << f.name << ": " << scan.err;
    EXPECT_EQ(scan.out, plain.out) << f.name;
    const ToolRun e = runCliIn(dir, {"export", name, "-s", "#S"});
    EXPECT_EQ(e.status, 0) << f.name << ": " << e.err;
    EXPECT_EQ(e.out, "File \"d.txt\" was successfully filtered and saved as \"d_fil.txt\" !!!\n");
    EXPECT_EQ(readFile(dir.file("d_fil.txt")), exported) << f.name;
    // Recognised by its bytes, not its name.
    dir.write("renamed.log", readFile(dir.file(name)));
    EXPECT_EQ(runCliIn(dir, {"scan", "renamed.log", "-s", "#S"}).out, plain.out) << f.name;
  }
  // A file and its compressed copy would share their outputs.
  const ToolRun both = runCliIn(dir, {"export", "d.txt.gz", "d.txt.xz", "-s", "#S"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err.substr(0, both.err.find('\n')),
            "sieveline-cli: 'd.txt.gz' and 'd.txt.xz' would both be written to d_fil.txt");
}

// The file given is a source as much as the text read from its copy: an
// output at its name is refused, and the compressed file stays as it was.
TEST(CompressedSources, NoOutputReplacesTheCompressedFile) {
  // One session: the one file a session is "1".
  const std::string gz = packed(archive_write_set_format_raw, archive_write_add_filter_gzip,
                                {{"p.txt", "#S 1\r\nline 1\r\n"}});
  const struct {
    const char* file;  // the compressed source
    std::vector<std::string> args;
    const char* output;  // the output the error names
  } cases[] = {
      {"p.txt.gz", {"export", "p.txt.gz", "-s", "#S", "-o", "p.txt.gz"}, "p.txt.gz"},
      {"p.txt.gz",
       {"export", "p.txt.gz", "-s", "#S", "--threads", "1", "-o", "p.txt.gz"},
       "p.txt.gz"},
      {"v.txt.gz", {"clean", "v.txt.gz", "--text", "line", "-o", "v.txt.gz"}, "v.txt.gz"},
      // Session 1 of one file a session named as the source.
      {"1", {"export", "1", "-s", "#S", "--each", "--name", "{n}"}, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.file);
    TempDir dir;
    dir.write(c.file, gz);
    const ToolRun r = runCliIn(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("sieveline-cli: ") + c.output +
                         ": The new file would overwrite the source file.\n");
    EXPECT_EQ(readFile(dir.file(c.file)), gz);
  }
}

TEST(CompressedSources, ATruncatedOrDamagedStreamIsRefused) {
  const std::string text = digest();
  for (const Format& f : kFormats) {
    TempDir dir;
    const std::string whole = packed(archive_write_set_format_raw, f.filter, {{"d.txt", text}});
    std::string damaged = whole;
    for (size_t i = whole.size() / 3; i < whole.size() / 3 + 16; ++i)
      damaged[i] = static_cast<char>(~damaged[i]);
    std::vector<std::string> bad = {whole.substr(0, whole.size() / 2)};
    if (f.checked) bad.push_back(damaged);
    for (const std::string& bytes : bad) {
      const std::string name = std::string("d.txt") + f.suffix;
      dir.write(name, bytes);
      dir.write("d_fil.txt", "kept");
      const ToolRun r = runCliIn(dir, {"export", name, "-s", "#S"});
      EXPECT_EQ(r.status, 1) << f.name;
      EXPECT_EQ(r.err, "sieveline-cli: " + name + ": The compressed data is damaged.\n") << f.name;
      EXPECT_TRUE(readFile(dir.file("d_fil.txt")) == "kept") << f.name;
    }
  }
  // A zip member whose text does not match its CRC (stored, so that only
  // the CRC can tell).
  TempDir dir;
  const auto storedZip = [](archive* a) {
    archive_write_set_format_zip(a);
    return archive_write_set_options(a, "zip:compression=store");
  };
  std::string zip = packed(storedZip, nullptr, {{"d.txt", text}});
  const size_t at = zip.find("#S 1000");
  ASSERT_NE(at, std::string::npos);
  zip[at + 3] = '2';
  dir.write("d.zip", zip);
  dir.write("d_fil.txt", "kept");
  const ToolRun r = runCliIn(dir, {"export", "d.zip", "-s", "#S"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sieveline-cli: d.zip: The compressed data is damaged.\n");
  EXPECT_TRUE(readFile(dir.file("d_fil.txt")) == "kept");
}

TEST(CompressedSources, AnEmptyFilesStreamHasNoSessionAGzipOfReservedFlagsIsRefused) {
  TempDir dir;
  dir.write("empty.txt", "");
  const ToolRun plain = runCliIn(dir, {"scan", "empty.txt", "-s", "#S"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Each format's own tool's stream of an empty file.
  const std::pair<const char*, std::string> empties[] = {
      {"e.gz", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00"
                           "\x00\x00\x00\x00\x00",
                           20)},
      {"e.bz2", std::string("\x42\x5a\x68\x39\x17\x72\x45\x38\x50\x90\x00\x00\x00\x00", 14)},
      {"e.xz", std::string("\xfd\x37\x7a\x58\x5a\x00\x00\x04\xe6\xd6\xb4\x46\x00\x00\x00\x00"
                           "\x1c\xdf\x44\x21\x1f\xb6\xf3\x7d\x01\x00\x00\x00\x00\x04\x59\x5a",
                           32)},
      {"e.zst", std::string("\x28\xb5\x2f\xfd\x24\x00\x01\x00\x00\x99\xe9\xd8\x51", 13)},
      {"e.lz4", std::string("\x04\x22\x4d\x18\x64\x40\xa7\x00\x00\x00\x00\x05\x5d\xcc\x02", 15)},
  };
  for (const auto& [name, bytes] : empties) {
    dir.write(name, bytes);
    const ToolRun r = runCliIn(dir, {"scan", name, "-s", "#S"});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, plain.out) << name;
  }
  std::string gz =
      packed(archive_write_set_format_raw, archive_write_add_filter_gzip, {{"d.txt", digest()}});
  gz[3] = static_cast<char>(gz[3] | 0x20);
  dir.write("r.txt.gz", gz);
  const ToolRun r = runCliIn(dir, {"scan", "r.txt.gz", "-s", "#S"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sieveline-cli: r.txt.gz: This kind of compressed data is not supported.\n");
}

TEST(CompressedSources, AZipOfOneFileIsThatFileOfTwoIsRefused) {
  const std::string text = digest();
  TempDir dir;
  dir.write("plain.txt", text);
  const ToolRun plain = runCliIn(dir, {"scan", "plain.txt", "-s", "#S"});
  dir.write("one.zip", packed(archive_write_set_format_zip, nullptr, {{"inner.txt", text}}));
  const ToolRun one = runCliIn(dir, {"scan", "one.zip", "-s", "#S"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, plain.out);
  dir.write("two.zip",
            packed(archive_write_set_format_zip, nullptr, {{"a.txt", text}, {"b/c.txt", "x"}}));
  const ToolRun two = runCliIn(dir, {"scan", "two.zip", "-s", "#S"});
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.err,
            "sieveline-cli: two.zip: The archive holds more than one file; give one of "
            "them: a.txt, b/c.txt.\n");
  // Folders are no files: one beside the text changes nothing; alone, the
  // archive holds no file.
  dir.write("folder.zip",
            packed(archive_write_set_format_zip, nullptr, {{"f/", ""}, {"f/t.txt", text}}));
  EXPECT_EQ(runCliIn(dir, {"scan", "folder.zip", "-s", "#S"}).out, plain.out);
  dir.write("empty.zip", packed(archive_write_set_format_zip, nullptr, {{"f/", ""}}));
  const ToolRun none = runCliIn(dir, {"scan", "empty.zip", "-s", "#S"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "sieveline-cli: empty.zip: The archive holds no file.\n");
}

// A compressed source and standard input from a pipe are both kept in an
// unnamed file in TMPDIR: a TMPDIR that is not there, and one that is a file.
TEST(CompressedSources, ATemporaryFolderThatIsNoneIsNamed) {
  TempDir dir;
  dir.write("d.txt.gz", packed(archive_write_set_format_raw, archive_write_add_filter_gzip,
                               {{"d.txt", digest()}}));
  dir.write("a-file", "x");
  const std::string noFolder = ": The folder for temporary files (TMPDIR) is not a folder.\n";
  const struct {
    const char* tmpdir;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"nowhere", {"scan", "d.txt.gz", "-s", "#S"}, ": File not found.\n"},
      {"a-file", {"scan", "d.txt.gz", "-s", "#S"}, noFolder},
      {"a-file", {"-c", "echo '#S a' | \"$0\" scan - -s '#S'", SIEVELINE_CLI}, noFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tmpdir) + " " + c.args[1]);
    ToolOptions o;
    o.folder = dir.path().string();
    o.environment = {"TMPDIR=" + dir.file(c.tmpdir)};
    const ToolRun run = runTool(c.args[0] == "-c" ? "/bin/sh" : SIEVELINE_CLI, c.args, o);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "sieveline-cli: " + dir.file(c.tmpdir) + c.said);
  }
}

// A copy that the process's file-size limit stops is said as such, naming the
// temporary folder.
TEST(CompressedSources, ATemporaryFolderTooSmallIsNamed) {
  TempDir dir;
  ToolOptions o = inFolder(dir.path().string());
  // A text larger than the copy may grow (several of the writer's buffers).
  const std::string large = "#S\r\n" + std::string(std::size_t{12} << 20, 'a') + "\r\n";
  dir.write("large.txt.gz", packed(archive_write_set_format_raw, archive_write_add_filter_gzip,
                                   {{"large.txt", large}}));
  o.fileSize = 1 << 20;
  const ToolRun full = runTool(
      "/usr/bin/env",
      {"TMPDIR=" + dir.path().string(), SIEVELINE_CLI, "scan", "large.txt.gz", "-s", "#S"}, o);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "sieveline-cli: " + dir.path().string() + ": File too large.\n");
}

}  // namespace
}  // namespace sieve
