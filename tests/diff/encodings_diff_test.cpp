// SPDX-License-Identifier: GPL-3.0-or-later
// The same text in every encoding: for a Windows-1251 source S that an
// encoding E can hold, every command on S put into E leaves what it leaves
// on S, put into E: the same sessions, line numbers and notices, the same
// view lines, the export and the cleaned copy transcoded. On every way of
// reading, so that UTF-8's longer characters cross every buffer edge.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "io/error.h"
#include "session/source.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::kPaths;
using testing::readFile;
using testing::ReadingPath;
using testing::RunsOff;

// Windows-1251 bytes in `e`, or nothing when a character has no form there.
std::optional<std::string> transcode(const std::string& cp1251, Encoding e) {
  return encode(decode(cp1251, Encoding::kWindows1251), e);
}

// What one command left.
struct Result {
  std::vector<std::string> view, messages;
  std::string numbers, curLine, file, error;
  int64_t sessTotal = 0, lineEnd = 0;
  std::vector<int64_t> table;
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& r, std::ostream* os) {
  *os << "view {";
  for (const std::string& line : r.view) *os << ::testing::PrintToString(line) << ", ";
  *os << "} numbers " << r.numbers << " curLine " << ::testing::PrintToString(r.curLine) << " file "
      << ::testing::PrintToString(r.file) << " error '" << r.error << "' sessions " << r.sessTotal
      << " lineEnd " << r.lineEnd << " messages " << r.messages.size();
}

// `r`, a result on a Windows-1251 source, as it reads for the source put
// into `e`.
Result transcoded(const Result& r, Encoding e) {
  Result t = r;
  for (std::string& line : t.view) line = transcode(line, e).value();
  t.curLine = transcode(r.curLine, e).value();
  t.file = transcode(r.file, e).value();
  return t;
}

// The marks and texts, as the user types them (UTF-8).
struct Scenario {
  std::string startMark, endMark;
  int offset;
};

std::vector<Result> runAll(const ReadingPath& path, const std::string& source, Encoding e,
                           const Scenario& s) {
  RunsOff runsOff(!path.runs);
  Harness h(path.bufferSize);
  h.win.textEncoding = Encoding::kUtf8;
  h.st.settings.keptLineLimit = path.keptLineLimit;
  h.source(source);
  chooseEncoding(h.st, h.win, {EncodingChoice::Kind::kFixed, e});
  std::vector<Result> results;
  const auto run = [&](auto command, const std::string* file) {
    Result r;
    h.win.messages.clear();
    try {
      command();
      if (file != nullptr) r.file = readFile(*file);
    } catch (const Error& ex) {
      r.error = ex.message();
    }
    r.view = h.win.view;
    r.messages = h.win.messages;
    r.numbers = h.sNum() + "/" + h.total();
    keptText(h.st, h.st.table.curLine, [&](std::string_view piece) { r.curLine.append(piece); });
    r.sessTotal = h.st.table.sessTotal;
    r.lineEnd = h.st.table.lineEnd;
    for (int64_t k = 0; k <= h.st.table.sessTotal; ++k) r.table.push_back(h.st.table.sessStart[k]);
    results.push_back(r);
  };
  run([&] { h.scan(s.startMark, s.endMark, s.offset); }, nullptr);
  for (const std::string number : {"2", "3", "7", "40"}) {
    run(
        [&] {
          h.win.fields[Field::kGoToNumber] = number;
          goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
        },
        nullptr);
  }
  run([&] { showLast(h.st, h.win); }, nullptr);
  run([&] { showPrevious(h.st, h.win); }, nullptr);
  run([&] { showNext(h.st, h.win); }, nullptr);
  run([&] { exportSessions(h.st, h.win, h.win.startMarkField()); }, &h.st.outputs.filPath);
  struct Criteria {
    std::string text;
    bool empty, blank;
  };
  for (const Criteria& c :
       {Criteria{"Конец", false, false}, Criteria{"Начало", false, false},
        Criteria{"ё", true, false}, Criteria{"", false, true}, Criteria{"Цитата: ", true, true}}) {
    run(
        [&] {
          h.win.fields[Field::kDeleteText] = c.text;
          h.win.emptyBox = c.empty;
          h.win.spaceBox = c.blank;
          writeCleanedCopy(h.st, h.win, h.win.criteria());
        },
        &h.st.outputs.bakPath);
  }
  return results;
}

std::vector<std::string> sources() {
  std::mt19937 rng(13);
  std::vector<std::string> all;
  for (int round = 0; round < 12; ++round) {
    all.push_back(testing::generateRussian(rng, 1 + static_cast<int>(rng() % 80), round % 3 == 1));
  }
  all.push_back(testing::generateRussian(rng, 3000, false));  // several real buffers
  // A long line cut inside its characters by the real buffer's edge.
  std::string longLine;
  while (longLine.size() < LineReader::kBlockSize + 100) longLine += "\xe6\xe8\xea ";  // жик
  all.push_back("\xcd\xe0\xf7\xe0\xeb\xee\r\n" + longLine + "\r\n\xcd\xe0\xf7\xe0\xeb\xee\r\n");
  return all;
}

class Encodings : public ::testing::TestWithParam<Encoding> {};

TEST_P(Encodings, EveryCommandOnATranscodedSourceLeavesTheTranscodedResult) {
  const Encoding e = GetParam();
  const Scenario scenarios[] = {
      {"Начало", "", 0}, {"Начало", "Конец", -7},  {"Начало", "Конец", 1},
      {"ж", "", 3},      {"Начало", "Цитата:", 7},
  };
  int compared = 0;  // sources E can hold
  for (const std::string& source : sources()) {
    for (const Scenario& s : scenarios) {
      const std::vector<Result> reference = runAll(kPaths[0], source, Encoding::kWindows1251, s);
      {
        const std::optional<std::string> inE = transcode(source, e);
        if (!inE) continue;  // a guillemet or "№" it lacks
        ++compared;
        std::vector<Result> expected;
        for (const Result& r : reference) expected.push_back(transcoded(r, e));
        for (const ReadingPath& path : kPaths) {
          if (path.bufferSize == 1 && inE->size() > 20000) continue;
          const std::vector<Result> got = runAll(path, *inE, e, s);
          ASSERT_EQ(got.size(), expected.size());
          for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i], expected[i])
                << encodingName(e) << ", " << path.name << ", command " << i << ", mark "
                << s.startMark << ", end mark " << s.endMark << ", offset " << s.offset
                << ", source of " << source.size() << " bytes";
          }
        }
      }
    }
  }
  EXPECT_GE(compared, 10 * 5);  // every source without typography, at least
}

INSTANTIATE_TEST_SUITE_P(All, Encodings, ::testing::ValuesIn(kEncodings),
                         [](const ::testing::TestParamInfo<Encoding>& info) {
                           std::string name;
                           for (char c : encodingName(info.param)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace sieve
