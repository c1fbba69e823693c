// SPDX-License-Identifier: GPL-3.0-or-later
// The session list's rows against the displays: row k tells what "Let's go !"
// shows of session k.
#include <gtest/gtest.h>

#include <random>

#include "session/session_rows.h"
#include "session/source.h"
#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;

// «12 марта:» in Windows-1251: a date line.
const std::string kDateLine = "12 \xEC\xE0\xF0\xF2\xE0: news";

// A digest of `sessions` sessions of random lengths, with date lines, end
// marks, empty and long lines among their lines, and a head before the
// first.
std::vector<std::string> generatedDigest(unsigned seed, int sessions) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<std::string> lines = {"head", "more head"};
  for (int s = 1; s <= sessions; ++s) {
    lines.push_back("#S " + std::to_string(s));
    const int body = pick(7);
    for (int i = 0; i < body; ++i) {
      switch (pick(9)) {
        case 0: lines.push_back(kDateLine); break;
        case 1: lines.push_back("the END of it"); break;
        case 2: lines.push_back(""); break;
        case 3: lines.push_back(std::string(2000 + pick(3000), 'x') + " long"); break;
        default: lines.push_back("s" + std::to_string(s) + " line " + std::to_string(i));
      }
    }
  }
  return lines;
}

// The display's view: its body lines, then an empty line and the trailer;
// for the first and the last session, which "Let's go !" hands to their
// own displays, the empty line and the trailer once more.
struct Shown {
  std::vector<std::string> body;
  std::string trailer;
};

Shown goTo(Harness& h, int64_t k) {
  h.win.fields[Field::kGoToNumber] = std::to_string(k);
  sieve::goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
  Shown s;
  const long tail = k == 1 || k == h.st.table.sessTotal ? 4 : 2;
  s.body.assign(h.win.view.begin(), h.win.view.end() - tail);
  s.trailer = h.win.view.back();
  return s;
}

std::string cut(const std::string& text) { return text.substr(0, kRowTextLimit); }

TEST(SessionRows, EachRowTellsWhatItsSessionShows) {
  struct Case {
    unsigned seed;
    int offset;
    std::string endMark;
    size_t bufferSize;
    size_t keptLineLimit = kKeptLineLimit;
  };
  const Case cases[] = {
      {1, 0, "", LineReader::kBlockSize},
      {2, 1, "END", LineReader::kBlockSize},
      {3, -2, "END", LineReader::kBlockSize},
      {4, 3, "", LineReader::kBlockSize},
      {5, -7, "", 64},                          // lines longer than the buffers
      {6, 2, "E\rND", LineReader::kBlockSize},  // an end mark that runs of lines cannot hold
      {7, -1, "END", 64, 8},                    // lines too long to keep, read again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    Harness h(c.bufferSize);
    h.st.settings.keptLineLimit = c.keptLineLimit;
    h.sourceLines(generatedDigest(c.seed, 40));
    h.scan("#S", c.endMark, c.offset);
    ASSERT_EQ(h.st.table.sessTotal, 40);
    // Read in turn by one reader, and each on its own.
    SessionRowReader reader(h.st, c.bufferSize);
    for (int64_t k = 1; k <= h.st.table.sessTotal; ++k) {
      SCOPED_TRACE(k);
      const SessionRow row = reader.read(k);
      EXPECT_EQ(readSessionRow(h.st, k), row);
      const Shown shown = goTo(h, k);
      EXPECT_EQ(row.number, k);
      ASSERT_EQ(h.st.table.lineOffset, c.offset);
      EXPECT_EQ(row.firstLine, std::max<int64_t>(1, h.st.table.sessStart[k] + c.offset));
      EXPECT_EQ(row.text, shown.body.empty() ? "" : cut(shown.body.front()));
      if (row.stopped)
        EXPECT_EQ(row.trailer, cut(shown.trailer));
      else
        EXPECT_EQ(row.trailer, "");
      if (k < h.st.table.sessTotal) {
        EXPECT_EQ(row.lines, static_cast<int64_t>(shown.body.size()));
      } else {
        // The last display reads on past the source's end, as empty lines.
        ASSERT_LE(row.lines, static_cast<int64_t>(shown.body.size()));
        for (size_t i = static_cast<size_t>(row.lines); i < shown.body.size(); ++i) {
          EXPECT_EQ(shown.body[i], "");
        }
      }
    }
  }
}

TEST(SessionRows, ADateLineOrEndMarkGivesTheTrailerAndEndsTheLength) {
  Harness h;
  h.sourceLines(
      {"#S a", "one", kDateLine, "hidden", "#S b", "two", "so it ends here", "#S c", "three"});
  h.scan("#S", "ends");
  LineReader in;
  const SessionRow a = readSessionRow(h.st, 1);
  // The offset of the first shown line, and the bytes of the lines counted
  // (CR LF ended), the trailer's line not among them.
  const uint64_t date = kDateLine.size() + 2;
  EXPECT_EQ(a, (SessionRow{1, 1, "#S a", "12 \xEC\xE0\xF0\xF2\xE0", true, 2, 0, 6 + 5}));
  // The end mark's line: the trailer is emptied, as the display empties it.
  const SessionRow b = readSessionRow(h.st, 2);
  EXPECT_EQ(b, (SessionRow{2, 5, "#S b", "", true, 2, 6 + 5 + date + 8, 6 + 5}));
  const SessionRow c = readSessionRow(h.st, 3);
  EXPECT_EQ(c, (SessionRow{3, 8, "#S c", "", false, 2, 6 + 5 + date + 8 + 6 + 5 + 17, 6 + 7}));
}

TEST(SessionRows, AUtf8SourcesByteOrderMarkIsNotShown) {
  Harness h;
  h.source(std::string(kUtf8Bom) + "#S a\r\nx\r\n#S b\r\n");
  settleEncoding(h.st);
  h.scan("#S");
  ASSERT_EQ(h.st.settings.encoding, Encoding::kUtf8);
  LineReader in;
  EXPECT_EQ(readSessionRow(h.st, 1).text, "#S a");
  // A text cut at the limit ends at a whole character.
  Harness long_;
  std::string text = "#S ";
  while (text.size() < kRowTextLimit + 10) text += "\xD0\xB6";  // «ж»
  long_.sourceLines({text, "more"});
  settleEncoding(long_.st);
  long_.scan("#S");
  ASSERT_EQ(long_.st.settings.encoding, Encoding::kUtf8);
  const std::string shown = readSessionRow(long_.st, 1).text;
  EXPECT_LE(shown.size(), kRowTextLimit);
  EXPECT_EQ(shown, text.substr(0, shown.size()));
  EXPECT_GE(shown.size(), kRowTextLimit - 1);
  EXPECT_EQ(shown.size() % 2, 1u);  // "#S " and whole two-byte letters
}

// A source that grew since the scan: its resume points are not trusted and
// the rows are read from its first line, the same as before.
TEST(SessionRows, WithoutResumePointsTheRowsAreReadFromTheStart) {
  Harness h;
  const std::vector<std::string> lines = generatedDigest(9, 30);
  h.sourceLines(lines);
  h.scan("#S", "END", -3);
  std::vector<SessionRow> before;
  for (int64_t k = 1; k <= 30; ++k) before.push_back(readSessionRow(h.st, k));
  std::vector<std::string> grown = lines;
  grown.push_back("one more line");
  h.sourceLines(grown);
  LineReader in;
  in.open(h.st.source.srcPath);
  ASSERT_FALSE(h.st.table.resume.describes(h.st.source.srcPath, in));
  for (int64_t k = 1; k < 30; ++k)
    EXPECT_EQ(readSessionRow(h.st, k), before[static_cast<size_t>(k - 1)]) << k;
}

TEST(SessionRows, TheCacheIsBoundedAndFollowsTheTable) {
  Harness h;
  h.sourceLines(generatedDigest(7, 30));
  h.scan("#S");
  SessionRows rows(8);
  for (int64_t k = 1; k <= 30; ++k) EXPECT_EQ(rows.row(h.st, k), readSessionRow(h.st, k));
  EXPECT_EQ(rows.cached(), 8u);
  // Another end mark: the rows are read again.
  h.win.fields[Field::kEndMark] = "line 0";
  takeEndMark(h.st, h.win.entered(Field::kEndMark));
  for (int64_t k = 1; k <= 30; ++k) EXPECT_EQ(rows.row(h.st, k), readSessionRow(h.st, k));
  // Another scan of other contents with the same number of sessions.
  rows.forget();
  h.sourceLines(generatedDigest(8, 30));
  h.scan("#S", "line 0");
  ASSERT_EQ(h.st.table.sessTotal, 30);
  for (int64_t k = 30; k >= 1; --k) EXPECT_EQ(rows.row(h.st, k), readSessionRow(h.st, k));
}

// Ten million sessions: any row comes at once through the resume points,
// and the cache stays within its bound.
TEST(SessionRows, TenMillionSessions) {
  Harness h;
  std::string digest;
  constexpr int64_t kSessions = 10'000'000;
  digest.reserve(static_cast<size_t>(kSessions) * 6);
  for (int64_t k = 0; k < kSessions; ++k) digest += "#S\nab\n";
  h.source(digest);
  std::string().swap(digest);
  h.scan("#S");
  ASSERT_EQ(h.st.table.sessTotal, kSessions);
  SessionRows rows(1000);
  for (int64_t k = 1; k <= kSessions; k += 9973) {
    const SessionRow& row = rows.row(h.st, k);
    ASSERT_EQ(row.firstLine, 2 * k - 1);
    ASSERT_EQ(row.text, "#S");
    ASSERT_EQ(row.lines, k == 1 || k == kSessions ? (k == 1 ? 3 : 2) : 2);
  }
  const SessionRow& last = rows.row(h.st, kSessions);
  EXPECT_EQ(last.firstLine, 2 * kSessions - 1);
  EXPECT_EQ(rows.cached(), 1000u);
}

}  // namespace
}  // namespace sieve
