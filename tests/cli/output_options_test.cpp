// SPDX-License-Identifier: GPL-3.0-or-later
// sieveline-cli's choices of the outputs' form: --line-ends and
// --output-encoding, and the preset keys line_ends and output_encoding,
// which the options override.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/fixtures.h"
#include "text/encoding.h"

namespace sieve {
namespace {

using testing::readFile;
using testing::runCliIn;
using testing::TempDir;
using testing::ToolRun;

// Each source is exported whole and cleaned of its "x" line, so both writers are held to the same
// choice. In the exports the first session is followed by an empty line, its last line "y" again
// and two empty lines, the last session by five empty lines. These added lines show which ending
// the tool picks where the source offers none to copy.
TEST(OutputOptions, LineEndsAsAsked) {
  const struct {
    const char* name;
    std::string source;
    std::string ends;
    std::string exported, cleaned;
  } cases[] = {
      {"LF source, the default CR LF", "#S a\nx\r\ny\n#S b\nz", "crlf",
       "#S a\r\nx\r\ny\r\n\r\ny\r\n\r\n\r\n#S b\r\nz\r\n\r\n\r\n\r\n\r\n\r\n",
       "#S a\r\ny\r\n#S b\r\nz\r\n"},
      {"LF", "#S a\nx\r\ny\n#S b\nz", "lf", "#S a\nx\ny\n\ny\n\n\n#S b\nz\n\n\n\n\n\n",
       "#S a\ny\n#S b\nz\n"},
      // Each line its own; the added lines and the last line, which has
      // none, that of the first line: LF here, CR LF below.
      {"the source's, first line LF", "#S a\nx\r\ny\n#S b\nz", "source",
       "#S a\nx\r\ny\n\ny\n\n\n#S b\nz\n\n\n\n\n\n", "#S a\ny\n#S b\nz\n"},
      {"the source's, first line CR LF", "#S a\r\nx\ny\r\n#S b\nz", "source",
       "#S a\r\nx\ny\r\n\r\ny\r\n\r\n\r\n#S b\nz\r\n\r\n\r\n\r\n\r\n\r\n",
       "#S a\r\ny\r\n#S b\nz\r\n"},
      {"the source's, no line ending at all", "#S a", "source", "#S a\r\n\r\n\r\n\r\n\r\n\r\n",
       "#S a\r\n"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so an output left by the case before cannot pass for this one's.
    TempDir dir;
    dir.write("s.txt", c.source);
    const ToolRun e = runCliIn(dir, {"export", "s.txt", "-s", "#S", "--line-ends", c.ends});
    ASSERT_EQ(e.status, 0) << c.name << ": " << e.err;
    EXPECT_EQ(readFile(dir.file("s_fil.txt")), c.exported) << c.name;
    // The value is joined by "=" here and a separate argument above, so both spellings are
    // covered.
    const ToolRun k = runCliIn(dir, {"clean", "s.txt", "-t", "x", "--line-ends=" + c.ends});
    ASSERT_EQ(k.status, 0) << c.name << ": " << k.err;
    EXPECT_EQ(readFile(dir.file("s_bak.txt")), c.cleaned) << c.name;
  }
}

// The expected bytes are made from the tool's own windows-1251 outputs, decoded and encoded again.
// Choosing an encoding may therefore change nothing but the encoding: not the lines, nor their
// endings.
TEST(OutputOptions, AnotherEncodingIsTheSameTextTranscoded) {
  TempDir dir;
  const std::string example = readFile(std::string(SIEVELINE_EXAMPLES) + "/CCat_Anek.txt");
  dir.write("CCat_Anek.txt", example);
  // No -s is given: the start mark comes from the preset found by the file's name, so the copy
  // must keep the name CCat_Anek.txt.
  ASSERT_EQ(runCliIn(dir, {"export", "CCat_Anek.txt"}).status, 0);
  ASSERT_EQ(runCliIn(dir, {"clean", "CCat_Anek.txt", "--empty"}).status, 0);
  // Read before the loop, whose runs write to these same two names.
  const std::string own[] = {readFile(dir.file("CCat_Anek_fil.txt")),
                             readFile(dir.file("CCat_Anek_bak.txt"))};
  // The guillemets of its first line are in x-mac-cyrillic too, not in
  // IBM866, KOI8-R, KOI8-U or ISO-8859-5.
  for (const std::string name : {"UTF-8", "utf8", "x-mac-cyrillic"}) {
    // The name must be one findEncoding knows, since its result is used unchecked. "UTF-8" and
    // "utf8" are two spellings of one encoding.
    const Encoding to = *findEncoding(name);
    const ToolRun e = runCliIn(dir, {"export", "CCat_Anek.txt", "--output-encoding", name});
    ASSERT_EQ(e.status, 0) << name << ": " << e.err;
    const ToolRun k =
        runCliIn(dir, {"clean", "CCat_Anek.txt", "--empty", "--output-encoding", name});
    ASSERT_EQ(k.status, 0) << name << ": " << k.err;
    EXPECT_EQ(readFile(dir.file("CCat_Anek_fil.txt")),
              encode(decode(own[0], Encoding::kWindows1251), to).value())
        << name;
    EXPECT_EQ(readFile(dir.file("CCat_Anek_bak.txt")),
              encode(decode(own[1], Encoding::kWindows1251), to).value())
        << name;
  }
  // Back from UTF-8, which the source is then detected as.
  dir.write("utf8.txt", readFile(dir.file("CCat_Anek_bak.txt")));
  ASSERT_EQ(runCliIn(dir, {"clean", "utf8.txt", "--empty", "--output-encoding", "cp1251"}).status,
            0);
  EXPECT_EQ(readFile(dir.file("utf8_bak.txt")), own[1]);
}

// A character the chosen encoding lacks is a failure of the file, status 1, not a refusal of the
// command line. The message names the output's path and counts lines in the output, not in the
// source.
TEST(OutputOptions, ACharacterWithoutAFormFailsAndReplacesNothing) {
  TempDir dir;
  // «» are in windows-1251, not in KOI8-R; line 3 of the export.
  dir.write("q.txt",
            "#S one\r\nplain\r\n\xab"
            "quoted\xbb\r\n");
  // Older outputs are put in place first, so that a failed run that truncated or replaced them
  // would show.
  dir.write("q_fil.txt", "kept");
  dir.write("q_bak.txt", "kept");
  const ToolRun e = runCliIn(dir, {"export", "q.txt", "-s", "#S", "--output-encoding", "KOI8-R"});
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "sieveline-cli: " + dir.file("q_fil.txt") +
                       ": Line 3: the character \"\xc2\xab\" (U+00AB) has no form in KOI8-R.\n");
  EXPECT_EQ(readFile(dir.file("q_fil.txt")), "kept");
  // The cleaned copy names its own line: the second, once "plain" is out.
  const ToolRun k = runCliIn(dir, {"clean", "q.txt", "-t", "plain", "--output-encoding", "koi8r"});
  EXPECT_EQ(k.status, 1);
  EXPECT_EQ(k.err, "sieveline-cli: " + dir.file("q_bak.txt") +
                       ": Line 2: the character \"\xc2\xab\" (U+00AB) has no form in KOI8-R.\n");
  EXPECT_EQ(readFile(dir.file("q_bak.txt")), "kept");
  // Invalid UTF-8 in a UTF-8 source.
  dir.write("u.txt", "#S \xd0\x90\n\xd0\n");
  // The source encoding is forced, so the stray byte is read as UTF-8 whatever detection would
  // choose. 0xD0 opens a two-byte character, but a line feed follows it; with no character to
  // name, the message gives the byte.
  const ToolRun u = runCliIn(dir, {"clean", "u.txt", "--empty", "--encoding", "utf8",
                                   "--output-encoding", "windows-1251"});
  EXPECT_EQ(u.status, 1);
  EXPECT_EQ(u.err,
            "sieveline-cli: " + dir.file("u_bak.txt") + ": Line 2: invalid UTF-8 (bytes 0xD0)\n");
  // No older copy was there this time, and the failure must not leave a new one either.
  EXPECT_FALSE(std::filesystem::exists(dir.file("u_bak.txt")));
}

// These are refused with status 2 and the whole message is compared, so the order of the encodings
// listed is fixed too. The values of --line-ends are matched by case, "CRLF" being refused. "auto"
// is no encoding to write in, and scan, which writes no outputs, does not know the option.
TEST(OutputOptions, UsageErrors) {
  TempDir dir;
  dir.write("s.txt", "#S\r\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"export", "s.txt", "-s", "#S", "--line-ends", "CRLF"},
       "sieveline-cli: --line-ends: 'CRLF' is none of crlf, lf, source\n"
       "Try 'sieveline-cli export --help' for more information.\n"},
      {{"clean", "s.txt", "--empty", "--output-encoding", "auto"},
       "sieveline-cli: --output-encoding: unknown encoding 'auto'; supported: UTF-8, "
       "windows-1251, KOI8-R, KOI8-U, IBM866, ISO-8859-5, x-mac-cyrillic\n"
       "Try 'sieveline-cli clean --help' for more information.\n"},
      {{"scan", "s.txt", "-s", "#S", "--line-ends", "lf"},
       "sieveline-cli: unknown option '--line-ends' for scan\n"
       "Try 'sieveline-cli scan --help' for more information.\n"},
  };
  for (const auto& c : cases) {
    const ToolRun r = runCliIn(dir, c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.err, c.err);
  }
}

// The first preset sets both keys for d.txt. The second has a wrong value and is dropped with a
// warning, though it is for another file; the run still ends with 0.
TEST(OutputOptions, PresetKeysAndTheOptionsOverThem) {
  TempDir dir;
  dir.write("d.txt", "#S \xe0\n");  // "а" in windows-1251
  dir.write("p.toml",
            "[[preset]]\nfile = \"d.txt\"\nstart = \"#S\"\nline_ends = \"source\"\n"
            "output_encoding = \"UTF-8\"\n\n"
            "[[preset]]\nfile = \"bad.txt\"\nline_ends = \"cr\"\n");
  ToolRun r = runCliIn(dir, {"export", "d.txt", "-p", "p.toml", "--encoding", "cp1251"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The warning points at the key, not at the preset's heading: the bad line_ends is the ninth
  // line of p.toml.
  EXPECT_EQ(r.err,
            "sieveline-cli: warning: p.toml:9: 'line_ends' must be \"crlf\", \"lf\" or "
            "\"source\"; the preset is skipped\n");
  // Both keys at work: the byte E0 became D0 B0, and the endings stay LF as in the source. The
  // first "\n" ends the mark's line and the other five are the empty lines added after the last
  // session.
  EXPECT_EQ(readFile(dir.file("d_fil.txt")), "#S \xd0\xb0\n\n\n\n\n\n");
  r = runCliIn(dir, {"export", "d.txt", "-p", "p.toml", "--encoding", "cp1251", "--line-ends",
                     "crlf", "--output-encoding", "cp1251"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The options win over both keys: E0 is back and each of the six endings is CR LF. The second
  // run wrote over the first one's file, so nothing here is left from it.
  EXPECT_EQ(readFile(dir.file("d_fil.txt")), "#S \xe0\r\n\r\n\r\n\r\n\r\n\r\n");
  // The listing shows the keys, as a presets file itself.
  r = runCliIn(dir, {"presets", "d.txt", "-p", "p.toml"});
  EXPECT_NE(r.out.find("line_ends = \"source\"\noutput_encoding = \"UTF-8\"\n"), std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace sieve
