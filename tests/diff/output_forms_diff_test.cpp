// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs in another form against a model made from the outputs in the
// source's own: with LF line ends, the CR LF outputs with every CR LF turned
// into LF (a line's text never holds a CR); in another encoding, the
// outputs transcoded, for every pair of encodings that can hold the text.
// On every way of reading. Each line's own ending has no such model: it
// must at least be the same on every way of reading.
#include <gtest/gtest.h>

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

std::optional<std::string> transcode(const std::string& bytes, Encoding from, Encoding to) {
  return encode(decode(bytes, from), to);
}

std::string lfOnly(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// The export and the cleaned copies of `source` in encoding `e`, with the
// marks typed in UTF-8; each output's bytes or its error.
std::vector<std::string> outputs(const ReadingPath& path, const std::string& source, Encoding e,
                                 const CommandSettings::OutputChoice& form, int offset) {
  RunsOff runsOff(!path.runs);
  Harness h(path.bufferSize);
  h.win.textEncoding = Encoding::kUtf8;
  h.st.settings.keptLineLimit = path.keptLineLimit;
  h.st.settings.outputGiven = form;
  h.source(source);
  chooseEncoding(h.st, h.win, {EncodingChoice::Kind::kFixed, e});
  std::vector<std::string> files;
  const auto run = [&](auto command, const std::string& file) {
    try {
      command();
      files.push_back(readFile(file));
    } catch (const Error& ex) {
      files.push_back("error: " + ex.message());
    }
  };
  h.scan("Начало", "Конец", offset);
  run([&] { exportSessions(h.st, h.win, h.win.startMarkField()); }, h.st.outputs.filPath);
  for (const auto& [text, empty] : {std::pair{"Конец", false}, std::pair{"", true}}) {
    h.win.fields[Field::kDeleteText] = text;
    h.win.emptyBox = empty;
    h.win.spaceBox = false;
    run([&] { writeCleanedCopy(h.st, h.win, h.win.criteria()); }, h.st.outputs.bakPath);
  }
  return files;
}

std::vector<std::string> sources() {
  std::mt19937 rng(29);
  std::vector<std::string> all;
  for (int round = 0; round < 5; ++round) {
    all.push_back(testing::generateRussian(rng, 1 + static_cast<int>(rng() % 60), round == 2));
  }
  return all;
}

TEST(OutputForms, LfLineEndsAreTheCrLfOutputsWithLf) {
  int changed = 0;  // outputs that LF line ends change
  for (const std::string& source : sources()) {
    for (const int offset : {-3, 0, 2}) {
      const std::vector<std::string> crLf =
          outputs(kPaths[0], source, Encoding::kWindows1251, {}, offset);
      for (const ReadingPath& path : kPaths) {
        const std::vector<std::string> lf =
            outputs(path, source, Encoding::kWindows1251, {LineEnds::kLf, std::nullopt}, offset);
        ASSERT_EQ(lf.size(), crLf.size());
        for (size_t i = 0; i < lf.size(); ++i) {
          EXPECT_EQ(lf[i], lfOnly(crLf[i]))
              << path.name << ", output " << i << ", offset " << offset;
          changed += lf[i] != crLf[i];
        }
      }
    }
  }
  EXPECT_GT(changed, 0);
}

TEST(OutputForms, AnotherEncodingIsTheOutputsTranscoded) {
  int compared = 0, refused = 0;
  for (const std::string& cp1251 : sources()) {
    for (const Encoding from : kEncodings) {
      const std::optional<std::string> source = transcode(cp1251, Encoding::kWindows1251, from);
      if (!source) continue;
      const std::vector<std::string> own = outputs(kPaths[0], *source, from, {}, -1);
      for (const Encoding to : kEncodings) {
        for (const ReadingPath& path : {kPaths[0], kPaths[1], kPaths[2]}) {
          const std::vector<std::string> got =
              outputs(path, *source, from, {LineEnds::kLf, to}, -1);
          ASSERT_EQ(got.size(), own.size());
          for (size_t i = 0; i < got.size(); ++i) {
            const std::string where = std::string(encodingName(from)) + " to " +
                                      std::string(encodingName(to)) + ", " + path.name +
                                      ", output " + std::to_string(i);
            const std::optional<std::string> want = transcode(own[i], from, to);
            if (want) {
              ++compared;
              EXPECT_EQ(got[i], lfOnly(*want)) << where;
            } else {
              // A character `to` lacks: the output fails, naming it.
              ++refused;
              EXPECT_NE(got[i].find("has no form in " + std::string(encodingName(to))),
                        std::string::npos)
                  << where << ": " << got[i].substr(0, 200);
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 500);
  EXPECT_GT(refused, 0);
}

TEST(OutputForms, EachLinesOwnEndingIsTheSameOnEveryWayOfReading) {
  for (const std::string& source : sources()) {
    const CommandSettings::OutputChoice form{LineEnds::kSource, Encoding::kUtf8};
    const std::vector<std::string> reference =
        outputs(kPaths[0], source, Encoding::kWindows1251, form, -2);
    for (const ReadingPath& path : kPaths) {
      EXPECT_EQ(outputs(path, source, Encoding::kWindows1251, form, -2), reference) << path.name;
    }
  }
}

}  // namespace
}  // namespace sieve
