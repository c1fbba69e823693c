// SPDX-License-Identifier: GPL-3.0-or-later
// The find against a model of what it means: the lines the export writes
// for each session (its body and trailer, the offset in effect, the next
// session's start-mark line left out), decoded to UTF-8 and searched there,
// in the letters' case or folded, or by a pattern in PCRE2's UTF mode. On
// generated Russian sources in every encoding, with and without an end
// mark, every offset that reaches back before line 1, on one worker and on
// many, in every way of reading. The selected export is held to the full
// export cut down to the sessions found.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/find.h"
#include "io/line_rules.h"
#include "parallel/ordered_work.h"
#include "session/source.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"
#include "tests/test_env.h"
#include "text/session_end.h"
#include "text/word_forms.h"
#include "text/word_match.h"

namespace sieve {
namespace {

using testing::CountedLines;
using testing::Harness;
using testing::modelExportBlocks;
using testing::readFile;
using testing::RunsOff;

// The letters in both cases, one pair per position: the model folds by
// this table, not by the engine's code.
constexpr std::string_view kCapitals = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЄІЇЎҐ";
constexpr std::string_view kSmalls = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяєіїўґ";

std::string fold(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++i;
      continue;
    }
    const size_t n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::string ch = utf8.substr(i, n);
    if (const size_t at = kCapitals.find(ch);
        at != std::string_view::npos && n == 2 && at % 2 == 0) {
      ch = std::string(kSmalls.substr(at, 2));
    }
    if (ch == "ё") ch = "е";
    out += ch;
    i += n;
  }
  return out;
}

// ё and Ё as е and Е, in a text or a pattern.
std::string withoutYo(std::string s) {
  for (const auto& [yo, e] : {std::pair{"ё", "е"}, std::pair{"Ё", "Е"}}) {
    for (size_t at; (at = s.find(yo)) != std::string::npos;) s.replace(at, 2, e);
  }
  return s;
}

bool patternIn(const std::string& utf8Line, std::string pattern, bool ignoreCase) {
  std::string line = utf8Line;
  if (ignoreCase) {
    line = withoutYo(line);
    pattern = withoutYo(pattern);
  }
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP | (ignoreCase ? PCRE2_CASELESS : 0),
                                   &error, &offset, nullptr);
  EXPECT_NE(code, nullptr) << pattern;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0,
                             data, nullptr);
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return rc >= 0;
}

// The words of a line, lower case with ё as е: runs of letters, a hyphen
// between letters joining them, and what stands before each.
struct LineWord {
  std::u32string word, before;
};
std::vector<LineWord> wordsOf(const std::string& utf8Line) {
  const std::u32string s = fromUtf8(utf8Line);
  std::vector<LineWord> out;
  std::u32string word, gap;
  for (size_t i = 0; i <= s.size(); ++i) {
    const char32_t c = i < s.size() ? s[i] : U'\n';
    const bool joins = c == U'-' && !word.empty() && i + 1 < s.size() && isWordLetter(s[i + 1]);
    if (isWordLetter(c) || joins) {
      word += c;
      continue;
    }
    if (!word.empty()) {
      out.push_back({foldYo(lowerWord(toUtf8(word))), gap});
      word.clear();
      gap.clear();
    }
    gap += c;
  }
  return out;
}

// With word forms: the term's words, each one of its forms, one after
// another, apart by characters that are neither letters nor digits.
bool formsIn(const std::string& utf8Line, const std::string& term) {
  std::vector<std::set<std::u32string>> forms;
  for (const std::string& w : termWords(term)) {
    std::set<std::u32string> f;
    for (const std::string& x : Morphology::shared().formsOf(w)) f.insert(fromUtf8(x));
    forms.push_back(std::move(f));
  }
  const std::vector<LineWord> words = wordsOf(utf8Line);
  for (size_t i = 0; i + forms.size() <= words.size(); ++i) {
    bool all = true;
    for (size_t j = 0; j < forms.size() && all; ++j) {
      const LineWord& w = words[i + j];
      all = forms[j].count(w.word) != 0 &&
            (j == 0 || std::none_of(w.before.begin(), w.before.end(), [](char32_t c) {
               return (c >= U'0' && c <= U'9') || c == U'\r' || c == U'\n';
             }));
    }
    if (all) return true;
  }
  return false;
}

bool termIn(const std::string& utf8Line, const std::string& term, const Query& q) {
  if (q.forms) return formsIn(utf8Line, term);
  if (q.regex) return patternIn(utf8Line, term, q.ignoreCase);
  if (q.ignoreCase) return fold(utf8Line).find(fold(term)) != std::string::npos;
  return utf8Line.find(term) != std::string::npos;
}

// The lines the export writes for session k, in UTF-8.
std::vector<std::string> shownLines(const WorkingState& st, const CountedLines& line, int64_t k) {
  const int64_t first = st.table.sessStart[k] + st.table.lineOffset;
  const int64_t last = k == st.table.sessTotal ? st.table.lineEnd : st.table.sessStart[k + 1] - 1;
  const int64_t theNext = k < st.table.sessTotal ? st.table.sessStart[k + 1] : 0;
  std::vector<std::string> shown;
  if (last < 1 || last < first) return shown;
  const StopTest stops(encode(st.settings.endMark, st.settings.encoding).value(),
                       st.settings.encoding);
  const int64_t from = std::max<int64_t>(first, 1);
  for (int64_t n = from; n < from + (last - first + 1); ++n) {
    std::string text = line[n];
    const bool stop = stops.in(text);
    if (stop) stops.trim(text);
    if (n != theNext) shown.push_back(decode(text, st.settings.encoding));
    if (stop) break;
  }
  return shown;
}

std::vector<int64_t> modelFind(const WorkingState& st, const Query& q) {
  const CountedLines line(st.source.srcPath);
  std::vector<int64_t> found;
  for (int64_t k = 1; k <= st.table.sessTotal; ++k) {
    const std::vector<std::string> shown = shownLines(st, line, k);
    const auto holds = [&](const std::string& term) {
      return std::any_of(shown.begin(), shown.end(),
                         [&](const std::string& l) { return termIn(l, term, q); });
    };
    if (std::all_of(q.containing.begin(), q.containing.end(), holds) &&
        std::none_of(q.notContaining.begin(), q.notContaining.end(), holds)) {
      found.push_back(k);
    }
  }
  return found;
}

struct Scenario {
  std::string endMark;
  int offset;
};

const Scenario kScenarios[] = {{"", 0}, {"Конец", 0}, {"Конец", -7}, {"", -2}, {"Конец", 3}};

std::vector<Query> queries() {
  const auto lit = [](std::vector<std::string> in, std::vector<std::string> out = {},
                      bool ci = false) {
    return Query{std::move(in), std::move(out), ci, false};
  };
  const auto re = [](std::vector<std::string> in, std::vector<std::string> out = {},
                     bool ci = false) {
    return Query{std::move(in), std::move(out), ci, true};
  };
  const auto words = [](std::vector<std::string> in, std::vector<std::string> out = {}) {
    return Query{std::move(in), std::move(out), false, false, true};
  };
  return {
      lit({"Начало"}),  // on every start-mark line
      lit({"ёжик"}),
      lit({"ЁЖИК"}, {}, true),
      lit({"ежик"}, {}, true),  // ё is е
      lit({"мая"}),             // the trailer of a date line keeps the month name
      lit({"мая:"}),            // and drops the colon
      lit({"Конец"}),           // an end-mark line is the trailer, emptied
      lit({"текст"}),           // after a 0x1A, no text
      lit({"Цитата", "съел"}),
      lit({"щука"}, {"речке"}),
      lit({"ЭТОЙ"}, {"фёдор"}, true),
      re({"\\bжил[аы]\\b"}, {}, true),
      re({"^Начало"}),
      re({"[[:alpha:]]+ка\\b"}, {"Цитата"}),
      re({"ёж\\w+"}, {}, true),
      re({"^$"}),  // an empty line of the body or an empty trailer
      re({"\\d+ (марта|мая)"}),
      words({"речка"}),
      words({"Быть"}, {"юный"}),
      words({"ЁЖ"}),  // not ёжик
      words({"щука в"}),
      words({"май"}),
  };
}

// A source that opens with two start-mark lines close together, so that a
// window before line 1 reads past the second.
std::string source(std::mt19937& rng) {
  const std::string head = "Начало выпуска первого\r\nщука\r\nНачало выпуска ёжик Цитата съел\r\n";
  return encode(head, Encoding::kWindows1251).value() + testing::generateRussian(rng, 300, false);
}

TEST(FindDifferential, EveryEncodingOffsetWorkerCountAndReadingGivesTheModelsSessions) {
  std::mt19937 rng(2207);
  const std::vector<Query> all = queries();
  struct Reading {
    const char* name;
    bool runs;
    size_t buffer, keptLimit;
  };
  const Reading readings[] = {
      {"runs", true, LineReader::kBlockSize, kKeptLineLimit},
      {"a line at a time, 7-byte buffer, no line kept", false, 7, 0},
      {"runs, lines kept up to 4 bytes", true, LineReader::kBlockSize, 4},
  };
  // Each query finds some sessions and misses some somewhere, or it would
  // show nothing.
  std::vector<char> someFound(all.size()), someMissed(all.size());
  const std::string cp1251 = source(rng);
  for (Encoding e : kEncodings) {
    const std::string bytes = encode(decode(cp1251, Encoding::kWindows1251), e).value();
    for (const Scenario& sc : kScenarios) {
      std::vector<std::vector<int64_t>> expected;  // per query, from the first reading
      for (const Reading& r : readings) {
        for (unsigned workers : {1u, 3u, 16u}) {
          SCOPED_TRACE(std::string(encodingName(e)) + ", end '" + sc.endMark + "', offset " +
                       std::to_string(sc.offset) + ", " + r.name + ", workers " +
                       std::to_string(workers));
          RunsOff off(!r.runs);
          sieve::testing::usePartsOf(workers > 1 ? 97 : 0);
          Harness h(r.buffer);
          h.st.settings.keptLineLimit = r.keptLimit;
          h.st.settings.workers = workers;
          h.win.textEncoding = Encoding::kUtf8;
          h.source(bytes);
          chooseEncoding(h.st, h.win, {EncodingChoice::Kind::kFixed, e});
          h.scan("Начало", sc.endMark, sc.offset);
          ASSERT_GT(h.st.table.sessTotal, 10);
          if (expected.empty()) {
            for (const Query& q : all) expected.push_back(modelFind(h.st, q));
          }
          for (size_t i = 0; i < all.size(); ++i) {
            const Query& q = all[i];
            SCOPED_TRACE(::testing::PrintToString(q.containing) + " not " +
                         ::testing::PrintToString(q.notContaining) + (q.ignoreCase ? " -i" : "") +
                         (q.regex ? " regex" : "") + (q.forms ? " forms" : ""));
            const FindResult found = findSessions(h.st, h.win, h.win.startMarkField(), q);
            EXPECT_EQ(found.sessions, expected[i]);
            EXPECT_EQ(found.total, h.st.table.sessTotal);
            someFound[i] |= !expected[i].empty();
            someMissed[i] |= static_cast<int64_t>(expected[i].size()) < h.st.table.sessTotal;
          }
          sieve::testing::usePartsOf(0);
        }
      }
      // With no table yet, the scan and the find are one pass: the parts
      // decide for their own sessions, the rest is read after the scan.
      for (const auto& [workers, part] : {std::pair{3u, 1024u}, std::pair{16u, 97u}}) {
        SCOPED_TRACE(std::string(encodingName(e)) + ", end '" + sc.endMark + "', offset " +
                     std::to_string(sc.offset) + ", one pass, workers " + std::to_string(workers));
        sieve::testing::usePartsOf(part);
        for (size_t i = 0; i < all.size(); ++i) {
          Harness h;
          h.st.settings.workers = workers;
          h.win.textEncoding = Encoding::kUtf8;
          h.source(bytes);
          chooseEncoding(h.st, h.win, {EncodingChoice::Kind::kFixed, e});
          h.win.fields[Field::kStartMark] = "Начало";
          h.win.fields[Field::kEndMark] = sc.endMark;
          takeStartMark(h.st, h.win.entered(Field::kStartMark));
          takeEndMark(h.st, h.win.entered(Field::kEndMark));
          h.win.offset = sc.offset;
          const FindResult found = findSessions(h.st, h.win, h.win.startMarkField(), all[i]);
          EXPECT_EQ(found.sessions, expected[i]) << ::testing::PrintToString(all[i].containing);
          EXPECT_EQ(found.total, h.st.table.sessTotal);
        }
        sieve::testing::usePartsOf(0);
      }
    }
  }
  for (size_t i = 0; i < all.size(); ++i) {
    // A date line's colon and a text after 0x1A are never shown; ёжик is
    // no form of ёж.
    const bool shownNowhere = all[i].containing == std::vector<std::string>{"мая:"} ||
                              all[i].containing == std::vector<std::string>{"текст"} ||
                              all[i].containing == std::vector<std::string>{"ЁЖ"};
    EXPECT_EQ(someFound[i] && someMissed[i], !shownNowhere)
        << ::testing::PrintToString(all[i].containing);
  }
}

TEST(FindDifferential, TheSelectedExportIsTheFullExportCutDown) {
  std::mt19937 rng(17);
  const std::string bytes = source(rng);
  for (const Scenario& sc : kScenarios) {
    for (unsigned workers : {1u, 3u}) {
      SCOPED_TRACE("end '" + sc.endMark + "', offset " + std::to_string(sc.offset) + ", workers " +
                   std::to_string(workers));
      sieve::testing::usePartsOf(workers > 1 ? 97 : 0);
      Harness h;
      h.st.settings.workers = workers;
      h.win.textEncoding = Encoding::kUtf8;
      h.source(bytes);
      chooseEncoding(h.st, h.win, {EncodingChoice::Kind::kFixed, Encoding::kWindows1251});
      h.scan("Начало", sc.endMark, sc.offset);
      ASSERT_GT(h.st.table.sessTotal, 10);
      for (const Query& q : queries()) {
        const FindResult found = findSessions(h.st, h.win, h.win.startMarkField(), q);
        const std::string cur = h.st.table.curLine.text;
        const std::vector<std::string> model = modelExportBlocks(
            h.st, cur, encode(h.st.settings.endMark, h.st.settings.encoding).value());
        exportSelected(h.st, h.win, h.win.startMarkField(), found.sessions);
        std::string expected;
        for (int64_t k : found.sessions) expected += model[static_cast<size_t>(k - 1)];
        EXPECT_EQ(readFile(h.st.outputs.filPath), expected)
            << ::testing::PrintToString(q.containing);
        EXPECT_EQ(h.win.messages.back(),
                  "File \"src.txt\": " + std::to_string(found.sessions.size()) + " of " +
                      std::to_string(h.st.table.sessTotal) +
                      " sessions were saved as \"src_fil.txt\" !!!");
      }
      // All of them is the full export, and none the empty one.
      std::vector<int64_t> every(static_cast<size_t>(h.st.table.sessTotal));
      for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<int64_t>(i + 1);
      exportSessions(h.st, h.win, h.win.startMarkField());
      const std::string full = readFile(h.st.outputs.filPath);
      exportSelected(h.st, h.win, h.win.startMarkField(), every);
      EXPECT_EQ(readFile(h.st.outputs.filPath), full);
      exportSelected(h.st, h.win, h.win.startMarkField(), {});
      EXPECT_EQ(readFile(h.st.outputs.filPath), "");
      sieve::testing::usePartsOf(0);
    }
  }
}

}  // namespace
}  // namespace sieve
