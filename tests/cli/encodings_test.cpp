// SPDX-License-Identifier: GPL-3.0-or-later
// The source's encoding through the tool: detected or named, the example in
// other encodings, UTF-16 refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "text/encoding.h"

#include "tests/cli/cli_support.h"

namespace sieve {
namespace {

using namespace cli_testing;

// The encoding is detected, or named in any case or by an alias; scan names
// the one in effect; show writes the source's bytes, or UTF-8 with --utf8.
TEST(CliEncodings, TheSourcesEncodingDetectedOrNamed) {
  const Lines text = {"Начало 1", "текст", "12 марта: из почты", "Начало 2"};
  const std::string utf8 = joinLines(text);
  Tool t;
  t.source(utf8, "u.txt");
  t.source(*encode(utf8, Encoding::kIbm866), "d.txt");
  struct Case {
    Args args;
    std::string encoding;
    std::string table;
  };
  const Case cases[] = {
      {{"scan", "u.txt"}, "UTF-8", "1\t1\n2\t4\n"},
      {{"scan", "d.txt", "--encoding", "cp866"}, "IBM866", "1\t1\n2\t4\n"},
      {{"scan", "d.txt", "--encoding", "IbM866"}, "IBM866", "1\t1\n2\t4\n"},
      {{"scan", "u.txt", "--encoding", "AUTO"}, "UTF-8", "1\t1\n2\t4\n"},
      // The UTF-8 file read as Windows-1251 bytes holds no such mark.
      {{"scan", "u.txt", "--encoding", "windows-1251"}, "windows-1251", ""},
  };
  for (const Case& c : cases) {
    Args args = c.args;
    args.insert(args.end(), {"--start", "Начало"});
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 0) << c.args.back() << r.err;
    EXPECT_EQ(r.out, (c.table.empty() ? "sessions: 0\n" : "sessions: 2\n") +
                         std::string("lines: 4\nencoding: ") + c.encoding + "\n" + c.table)
        << c.args.back();
  }

  // The view's lines in the source's encoding, or in UTF-8 for a terminal;
  // a byte that is no UTF-8 then reads as U+FFFD.
  const Lines view = {"Начало 1", "текст", "", "12 марта"};
  const Args show = {"show", "d.txt", "--start", "Начало", "--encoding", "ibm866", "--first"};
  Result r = t.run(show);
  EXPECT_EQ(r.out, *encode(printed(view), Encoding::kIbm866));
  Args showUtf8 = show;
  showUtf8.push_back("--utf8");
  r = t.run(showUtf8);
  EXPECT_EQ(r.out, printed(view));
  t.source("Начало \xff\r\nа\r\n", "bad.txt");
  r = t.run({"show", "bad.txt", "--start", "Начало", "--encoding", "utf8", "--first", "-u"});
  EXPECT_EQ(r.out, printed({"Начало \uFFFD", "а", "", "", ""}));
}

// The example digest in UTF-8, KOI8-R and IBM866, as users convert it: each
// is detected with no option, and gives the sessions of the original, its
// view, and its outputs in the copy's encoding.
TEST(CliEncodings, TheExampleInOtherEncodingsGivesTheSameResults) {
  const std::string name = "CCat_Anek.txt";
  const Args commands[] = {
      {"scan", name},
      {"show", name, "--last"},
      {"show", name, "-n", "2", "--offset", "-2", "--utf8"},
      {"export", name},
      {"clean", name, "--text", "Реклама", "--empty"},
  };
  struct Outcome {
    std::vector<std::string> out;
    std::string exported, cleaned;
  };
  const auto runAll = [&](const std::string& bytes) {
    Tool t;
    t.source(bytes, name);
    Outcome o;
    for (const Args& args : commands) {
      const Result r = t.run(args);
      EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
      o.out.push_back(r.out);
    }
    o.exported = readFile(t.dir.file("CCat_Anek_fil.txt"));
    o.cleaned = readFile(t.dir.file("CCat_Anek_bak.txt"));
    return o;
  };
  const std::string original = testing::example(name);
  const Outcome reference = runAll(original);
  ASSERT_TRUE(reference.out[0].starts_with("sessions: 3\nlines: 24\nencoding: windows-1251\n"));
  for (Encoding e : {Encoding::kUtf8, Encoding::kKoi8R, Encoding::kIbm866}) {
    SCOPED_TRACE(encodingName(e));
    const Outcome got = runAll(testing::converted(original, e));
    std::string listing = reference.out[0];
    listing.replace(listing.find("windows-1251"), 12, encodingName(e));
    EXPECT_EQ(got.out[0], listing);
    EXPECT_EQ(got.out[1], testing::converted(reference.out[1], e));  // the source's encoding
    // UTF-8 for every copy, with the copy's quotes.
    EXPECT_EQ(got.out[2],
              decode(testing::converted(*encode(reference.out[2], Encoding::kWindows1251), e), e));
    EXPECT_EQ(got.out[3], reference.out[3]);
    EXPECT_EQ(got.out[4], reference.out[4]);
    EXPECT_EQ(got.exported, testing::converted(reference.exported, e));
    EXPECT_EQ(got.cleaned, testing::converted(reference.cleaned, e));
  }
}

// A UTF-16 or UTF-32 file is refused by every command with "auto", and
// read as bytes with an encoding named.
TEST(CliEncodings, AUtf16FileIsRefusedUnlessAnEncodingIsNamed) {
  Tool t;
  t.source(std::string("\xFF\xFE"
                       "a\0\r\0\n\0",
                       8),
           "w.txt");
  const std::string refusal =
      "sieveline-cli: w.txt: The file is in UTF-16LE, which is not supported; convert it to UTF-8 "
      "first.\n";
  for (const Args& args :
       {Args{"scan", "w.txt", "--start", "a"}, Args{"show", "w.txt", "--start", "a", "--last"},
        Args{"export", "w.txt", "--start", "a"}, Args{"clean", "w.txt", "--empty"}}) {
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, refusal) << args[0];
  }
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("w_fil.txt")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("w_bak.txt")));
  const Result r = t.run({"scan", "w.txt", "--start", "a", "--encoding", "windows-1251"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sessions: 1\nlines: 2\nencoding: windows-1251\n1\t1\n");
}

}  // namespace
}  // namespace sieve
