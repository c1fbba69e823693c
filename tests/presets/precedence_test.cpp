// SPDX-License-Identifier: GPL-3.0-or-later
// Which preset applies to a file and what wins over it: the rule as one
// function, a table of books, names, encodings and overrides.
#include "presets/precedence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sieve {
namespace {

// Whatever the caller leaves out stays std::nullopt, which the tests keep apart from an empty
// string: no mark given is not the same as a mark given as "". The regex field is not touched
// here; a test that needs it sets it on the entry afterwards.
PresetEntry entry(std::string file, std::optional<std::string> start,
                  std::optional<std::string> end = std::nullopt,
                  std::optional<int> offset = std::nullopt,
                  std::optional<EncodingChoice> encoding = std::nullopt) {
  PresetEntry e;
  e.file = std::move(file);
  e.startMark = std::move(start);
  e.endMark = std::move(end);
  e.offset = offset;
  e.encoding = encoding;
  return e;
}

// The encoding beside kAuto is not an answer: asked with this choice and no fixed encoding in the
// preset, encodingBeforeDetection gives std::nullopt, not Windows-1251.
constexpr EncodingChoice kAuto{EncodingChoice::Kind::kAuto, Encoding::kWindows1251};
constexpr EncodingChoice fixed(Encoding e) { return {EncodingChoice::Kind::kFixed, e}; }

TEST(Precedence, ChoosePreset) {
  PresetBook book;
  // The order is part of the test: the cases name entries by index, and a.txt matches 1, 2 and 3,
  // so only their order decides between them. In KOI8-R it is the quotes « and » that have no
  // form; the letters of ёлка do.
  book.entries = {
      entry("*.koi", "Рассказ", std::nullopt, 1, fixed(Encoding::kKoi8R)),  // 0
      entry("*.txt", "«ёлка»", "конец"),                                    // 1: no form in KOI8-R
      entry("*.txt", "plain", std::nullopt, -2),                            // 2
      entry("a.*", "A"),                                                    // 3
      entry("x.log", std::nullopt, "«end»"),  // 4: the end mark has none
  };
  struct Case {
    const char* what;
    std::string name;
    Encoding detected;  // what the file would be read in without a preset's encoding
    PresetOverrides overrides;
    // -1 stands for a null preset in the outcome.
    int applied;  // index, or -1
    std::vector<int> skipped;
    std::optional<std::string> start, end;
    std::optional<int> offset;
  };
  // Traced for a.txt detected as KOI8-R: entry 1 names no encoding, so its marks are checked in
  // KOI8-R and it is skipped; entry 2 has the plain mark "plain" and applies with offset -2, and
  // entry 3 is not reached. In the overrides case the empty end mark replaces "конец", since an
  // override that is set counts even when empty.
  const Case cases[] = {
      {"first match wins",
       "a.txt",
       Encoding::kWindows1251,
       {},
       1,
       {},
       "«ёлка»",
       "конец",
       std::nullopt},
      {"a mark without a form skips to the next match",
       "a.txt",
       Encoding::kKoi8R,
       {},
       2,
       {1},
       "plain",
       std::nullopt,
       -2},
      {"the end mark is checked too",
       "x.log",
       Encoding::kKoi8R,
       {},
       -1,
       {4},
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"the preset's encoding is the one its marks are checked in",
       "b.koi",
       Encoding::kWindows1251,
       {},
       0,
       {},
       "Рассказ",
       std::nullopt,
       1},
      {"no match",
       "b.doc",
       Encoding::kWindows1251,
       {},
       -1,
       {},
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"overrides win over the preset",
       "a.txt",
       Encoding::kWindows1251,
       {std::string("mine"), std::string(""), 5, std::nullopt},
       1,
       {},
       "mine",
       "",
       5},
      {"overrides apply with no preset",
       "b.doc",
       Encoding::kWindows1251,
       {std::nullopt, std::string("e"), std::nullopt, std::nullopt},
       -1,
       {},
       std::nullopt,
       "e",
       std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<const PresetEntry*> tried;
    // The outcome points into book.entries, and the checks below compare addresses, so the book
    // must stay unchanged while an outcome is in use.
    const PresetOutcome out = choosePreset(
        book, c.name,
        [&](const PresetEntry* p) {
          // Records each preset asked about, null included, so that the order of the calls can be
          // checked below.
          tried.push_back(p);
          // No value means that neither the choice nor the preset fixes an encoding, and the
          // detected one stands in.
          const std::optional<Encoding> e = encodingBeforeDetection(kAuto, p);
          return e ? *e : c.detected;
        },
        c.overrides);
    EXPECT_EQ(out.applied, c.applied < 0 ? nullptr : &book.entries[c.applied]) << c.what;
    // Stops the test on a mismatch, as the loop below indexes out.skipped by the expected count.
    ASSERT_EQ(out.skipped.size(), c.skipped.size()) << c.what;
    for (size_t i = 0; i < c.skipped.size(); ++i) {
      EXPECT_EQ(out.skipped[i].preset, &book.entries[c.skipped[i]]) << c.what;
    }
    EXPECT_EQ(out.startMark, c.start) << c.what;
    EXPECT_EQ(out.endMark, c.end) << c.what;
    EXPECT_EQ(out.offset, c.offset) << c.what;
    // The encoding is settled last for what applies: the preset, or none.
    ASSERT_FALSE(tried.empty()) << c.what;
    // For x.log the calls end with null after entry 4 was refused, so a caller that keeps the
    // encoding of the last call is left with the one for no preset.
    EXPECT_EQ(tried.back(), out.applied) << c.what;
  }
}

// Whether the marks are patterns: as the preset says; texts when it gives a
// mark and says nothing; as they were when it gives none; --mark-regex over
// all.
TEST(Precedence, MarksArePatternsAsThePresetOrTheCommandLineSays) {
  PresetBook book;
  book.entries = {entry("p.txt", "^#"), entry("t.txt", "#"),
                  entry("o.txt", std::nullopt, std::nullopt, 2)};
  book.entries[0].regex = true;
  // UTF-8 has a form for each of these marks, so no entry is skipped and only the pattern rule is
  // tested.
  const auto encoding = [](const PresetEntry*) { return Encoding::kUtf8; };
  // The third answer beside true and false: nothing is said about the marks. o.txt gets it because
  // its preset gives only an offset, none.txt because no preset matches.
  const std::optional<bool> kUnset;
  const struct {
    const char* name;
    std::optional<bool> override, want;
  } cases[] = {
      {"p.txt", kUnset, true},      {"t.txt", kUnset, false}, {"o.txt", kUnset, kUnset},
      {"none.txt", kUnset, kUnset}, {"t.txt", true, true},    {"none.txt", true, true},
  };
  for (const auto& c : cases) {
    PresetOverrides overrides;
    // Only this override is set; it holds for none.txt too, where no preset applies.
    overrides.marksAreRegex = c.override;
    EXPECT_EQ(choosePreset(book, c.name, encoding, overrides).marksAreRegex, c.want) << c.name;
  }
}

TEST(Precedence, FixedEncodingBeatsThePresetsWhichBeatsDetection) {
  const PresetEntry withKoi = entry("*", "x", std::nullopt, std::nullopt, fixed(Encoding::kKoi8R));
  const PresetEntry withAuto = entry("*", "x", std::nullopt, std::nullopt, kAuto);
  const PresetEntry without = entry("*", "x");
  EXPECT_EQ(encodingBeforeDetection(fixed(Encoding::kIbm866), &withKoi), Encoding::kIbm866);
  EXPECT_EQ(encodingBeforeDetection(kAuto, &withKoi), Encoding::kKoi8R);
  // A preset that asks for detection counts the same as one that names no encoding.
  EXPECT_EQ(encodingBeforeDetection(kAuto, &withAuto), std::nullopt);
  EXPECT_EQ(encodingBeforeDetection(kAuto, &without), std::nullopt);
  // A null preset is a valid argument; choosePreset's callback above relies on that when no preset
  // applies.
  EXPECT_EQ(encodingBeforeDetection(kAuto, nullptr), std::nullopt);
}

}  // namespace
}  // namespace sieve
