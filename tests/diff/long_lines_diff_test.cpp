// SPDX-License-Identifier: GPL-3.0-or-later
// Patterns on lines longer than a kept line, and far longer than the
// reader's buffer: the find, the export of the sessions that hold a query,
// the start pattern and the end pattern each see a line whole, whatever its
// length, as a model that matches the whole line in memory does. The lines
// are just under and over the kept limit and over 16 MiB, on one worker and
// on several whose parts end inside the long lines.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/find.h"
#include "parallel/ordered_work.h"
#include "tests/harness.h"
#include "tests/test_env.h"
#include "text/session_end.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::readFile;

constexpr size_t kMiB = size_t{1} << 20;

// Whether `pattern` matches `line` whole, by PCRE2 on the bytes.
bool modelMatch(const std::string& pattern, const std::string& line) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0,
                                   &error, &offset, nullptr);
  EXPECT_NE(code, nullptr) << pattern;
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0,
                             data, nullptr);
  EXPECT_TRUE(rc >= 0 || rc == PCRE2_ERROR_NOMATCH) << pattern << ": " << rc;
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return rc >= 0;
}

// The long lines: `a`s between two `b`s, `a`s alone, and `x`s with a `b`
// and a `c` 200 000 bytes apart (a match longer than any piece), each of
// a size just within the kept limit, just past it, and past 16 MiB.
std::vector<std::string> longLines() {
  std::vector<std::string> lines;
  for (const size_t n : {kKeptLineLimit - 2, kKeptLineLimit + 1, 17 * kMiB}) {
    lines.push_back("b" + std::string(n, 'a') + "b");
    lines.push_back(std::string(n, 'a'));
    if (n > kKeptLineLimit) {
      std::string x(n, 'x');
      x[n / 3] = 'b';
      x[n / 3 + 200000] = 'c';
      lines.push_back(std::move(x));
    }
  }
  return lines;
}

// The anchors, a word's edge, a look-behind and a match across 200 000
// bytes; none of them matches a line of the sources' own ("S 1", "end 1").
const char* const kPatterns[] = {
    "^a",      "a$",       "\\Aa",     "a\\z", "\\ba",  "a\\b",
    "(?<=b)a", "(?<!a)a$", "^b[a]+b$", "bx+c", "^x.*c", "ab$",
};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The same bytes, said without printing tens of megabytes.
void expectSame(const std::string& got, const std::string& expected, const std::string& what) {
  EXPECT_TRUE(got == expected) << what << ": " << got.size() << " bytes, expected "
                               << expected.size();
}

// Session i is "S i" and long line i.
struct FindSource {
  std::vector<std::string> lines;  // the file's lines
  std::vector<std::string> longs;
};

FindSource findSource() {
  FindSource s;
  s.longs = longLines();
  for (size_t i = 0; i < s.longs.size(); ++i) {
    s.lines.push_back("S " + std::to_string(i + 1));
    s.lines.push_back(s.longs[i]);
  }
  return s;
}

// What the export writes for a session of `lines`, the last session
// reading one line past the file's end, empty, which meets no stop test:
// its body up to the line `stops` holds in, then the trailer made of the
// last line read by `trailerOf`.
template <typename Stops, typename TrailerOf>
std::string modelBlock(std::vector<std::string> lines, bool last, Stops&& stops,
                       TrailerOf&& trailerOf) {
  if (last) lines.emplace_back();
  std::string out, cur;
  for (size_t n = 0; n < lines.size(); ++n) {
    cur = lines[n];
    const bool pastEnd = last && n + 1 == lines.size();
    if (!pastEnd && stops(cur)) {
      trailerOf(cur);
      break;
    }
    out += cur + "\r\n";
  }
  return out + "\r\n" + cur + "\r\n\r\n\r\n";
}

std::string modelBlock(const FindSource& s, size_t i) {
  return modelBlock(
      {"S " + std::to_string(i + 1), s.longs[i]}, i + 1 == s.longs.size(),
      [](const std::string&) { return false; }, [](std::string&) {});
}

TEST(LongLines, TheFindAndTheExportOfAQueryMatchAPatternAgainstTheWholeLine) {
  const FindSource s = findSource();
  const std::string bytes = joined(s.lines);
  for (unsigned workers : {1u, 3u}) {
    // Parts of 5 MiB end inside the longest lines.
    sieve::testing::usePartsOf(workers > 1 ? 5 * kMiB : 0);
    Harness h;
    h.st.settings.workers = workers;
    h.source(bytes);
    chooseEncoding(h.st, h.win, {EncodingChoice::Kind::kFixed, Encoding::kWindows1251});
    h.scan("S ");
    ASSERT_EQ(h.st.table.sessTotal, static_cast<int64_t>(s.longs.size()));
    for (const char* pattern : kPatterns) {
      SCOPED_TRACE(std::string(pattern) + ", workers " + std::to_string(workers));
      std::vector<int64_t> expected;
      std::string expectedExport;
      for (size_t i = 0; i < s.longs.size(); ++i) {
        ASSERT_FALSE(modelMatch(pattern, "S " + std::to_string(i + 1)));
        if (modelMatch(pattern, s.longs[i])) {
          expected.push_back(static_cast<int64_t>(i + 1));
          expectedExport += modelBlock(s, i);
        }
      }
      const Query q{{pattern}, {}, false, true};
      EXPECT_EQ(findSessions(h.st, h.win, h.win.startMarkField(), q).sessions, expected);
      // The same as a term that must not occur.
      const Query without{{"S "}, {pattern}, false, true};
      const std::vector<int64_t> others =
          findSessions(h.st, h.win, h.win.startMarkField(), without).sessions;
      EXPECT_EQ(others.size() + expected.size(), s.longs.size());

      // The tool's export --containing: the scan, the find and the export in
      // one pass where the scan is shared, else the find and the export.
      Harness x;
      x.st.settings.workers = workers;
      x.source(bytes);
      chooseEncoding(x.st, x.win, {EncodingChoice::Kind::kFixed, Encoding::kWindows1251});
      x.win.fields[Field::kStartMark] = "S ";
      takeStartMark(x.st, x.win.entered(Field::kStartMark));
      takeEndMark(x.st, x.win.entered(Field::kEndMark));
      if (!scanAndExportContaining(x.st, x.win, x.win.startMarkField(), q, [] {})) {
        exportSelected(x.st, x.win, x.win.startMarkField(),
                       findSessions(x.st, x.win, x.win.startMarkField(), q).sessions);
      }
      expectSame(readFile(x.st.outputs.filPath), expectedExport, "export");
    }
    sieve::testing::usePartsOf(0);
  }
}

// In any case a long line is matched with ё read as е, in UTF-8 (two bytes
// a letter) and in a single-byte encoding alike.
TEST(LongLines, InAnyCaseYoIsEInALongLine) {
  const std::string pad(kKeptLineLimit + 3, 'a');
  const std::vector<std::string> lines = {"S 1", pad + " ёжик",  "S 2", pad + " Ежик",
                                          "S 3", pad + " ежики", "S 4", "ёжик " + pad};
  struct Case {
    const char* pattern;
    bool ignoreCase;
    std::vector<int64_t> sessions;
  };
  const Case cases[] = {
      {"ёжик$", true, {1, 2}}, {"ежик$", true, {1, 2}}, {"\\bЁЖИК\\b", true, {1, 2, 4}},
      {"ёжик$", false, {1}},   {"^ЁЖ", true, {4}},      {"[её]жики$", false, {3}},
  };
  for (Encoding e : {Encoding::kUtf8, Encoding::kWindows1251}) {
    std::string bytes;
    for (const std::string& l : lines) bytes += encode(l, e).value() + "\r\n";
    for (unsigned workers : {1u, 3u}) {
      SCOPED_TRACE(std::string(encodingName(e)) + ", workers " + std::to_string(workers));
      sieve::testing::usePartsOf(workers > 1 ? kMiB : 0);
      Harness h;
      h.st.settings.workers = workers;
      h.source(bytes);
      chooseEncoding(h.st, h.win, {EncodingChoice::Kind::kFixed, e});
      h.scan("S ");
      ASSERT_EQ(h.st.table.sessTotal, 4);
      for (const Case& c : cases) {
        const Query q{{c.pattern}, {}, c.ignoreCase, true};
        EXPECT_EQ(findSessions(h.st, h.win, h.win.startMarkField(), q).sessions, c.sessions)
            << c.pattern << (c.ignoreCase ? " -i" : "");
      }
      sieve::testing::usePartsOf(0);
    }
  }
}

TEST(LongLines, TheStartPatternMatchesTheWholeLine) {
  const std::vector<std::string> longs = longLines();
  std::vector<std::string> lines = {"a short", "b a"};
  lines.insert(lines.end(), longs.begin(), longs.end());
  lines.push_back("ab");
  const std::string bytes = joined(lines);
  for (const char* pattern : kPatterns) {
    std::vector<int64_t> table;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (modelMatch(pattern, lines[i])) table.push_back(static_cast<int64_t>(i + 1));
    }
    for (unsigned workers : {1u, 3u}) {
      SCOPED_TRACE(std::string(pattern) + ", workers " + std::to_string(workers));
      sieve::testing::usePartsOf(workers > 1 ? 5 * kMiB : 0);
      Harness h;
      h.st.settings.workers = workers;
      h.source(bytes);
      chooseEncoding(h.st, h.win, {EncodingChoice::Kind::kFixed, Encoding::kWindows1251});
      h.st.settings.marksAreRegex = true;
      h.scan(pattern);
      sieve::testing::usePartsOf(0);
      std::vector<int64_t> got;
      for (int64_t k = 1; k <= h.st.table.sessTotal; ++k) got.push_back(h.st.table.sessStart[k]);
      EXPECT_EQ(got, table);
    }
  }
}

// Session i: "S i", long line i, "end i". The end pattern ends a session's
// text at the long line when it matches it whole, and empties the trailer
// made of it; a date in a long line cuts that trailer, which the pattern
// then empties only when it matches what is left.
TEST(LongLines, TheEndPatternMatchesTheWholeLineAndTheTrailerLeftOfIt) {
  std::vector<std::string> longs = longLines();
  const std::string may = encode(" 1 мая: a", Encoding::kWindows1251).value();
  longs.push_back(std::string(kKeptLineLimit + 5, 'a') + may);
  std::vector<std::string> lines;
  for (size_t i = 0; i < longs.size(); ++i) {
    lines.push_back("S " + std::to_string(i + 1));
    lines.push_back(longs[i]);
    lines.push_back("end " + std::to_string(i + 1));
  }
  const std::string bytes = joined(lines);
  const StopTest months("", Encoding::kWindows1251);
  for (const char* pattern : kPatterns) {
    // The export a line at a time from the rules, every session three lines.
    std::string expected;
    for (size_t i = 0; i < longs.size(); ++i) {
      ASSERT_FALSE(modelMatch(pattern, lines[3 * i]));
      ASSERT_FALSE(modelMatch(pattern, lines[3 * i + 2]));
      expected += modelBlock(
          {lines[3 * i], longs[i], lines[3 * i + 2]}, i + 1 == longs.size(),
          [&](const std::string& l) { return months.in(l) || modelMatch(pattern, l); },
          [&](std::string& l) {
            months.trim(l);
            if (modelMatch(pattern, l)) l.clear();
          });
    }
    for (unsigned workers : {1u, 3u}) {
      SCOPED_TRACE(std::string(pattern) + ", workers " + std::to_string(workers));
      sieve::testing::usePartsOf(workers > 1 ? 5 * kMiB : 0);
      Harness h;
      h.st.settings.workers = workers;
      h.source(bytes);
      chooseEncoding(h.st, h.win, {EncodingChoice::Kind::kFixed, Encoding::kWindows1251});
      h.st.settings.marksAreRegex = true;
      h.scan("^S \\d+$", pattern);
      ASSERT_EQ(h.st.table.sessTotal, static_cast<int64_t>(longs.size()));
      exportSessions(h.st, h.win, h.win.startMarkField());
      sieve::testing::usePartsOf(0);
      expectSame(readFile(h.st.outputs.filPath), expected, "export");
    }
  }
}

}  // namespace
}  // namespace sieve
