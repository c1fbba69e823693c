// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/diff/sources.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "io/line_reader.h"
#include "io/line_rules.h"
#include "text/encoding.h"
#include "text/session_end.h"

namespace sieve::testing {
namespace {

// Builds the random sources the differential tests read and works out the export those sources
// should give. generate and generateRussian take each draw from the caller's generator, so a case
// added or a draw moved changes the sources that follow under a fixed seed. CountedLines holds a
// file's lines in memory, and modelExportBlocks cuts the session windows out of them by line
// number, carrying the last line from one session to the next. modelExport joins those blocks into
// one text.
const std::string kMarta = "\xec\xe0\xf0\xf2\xe0:";  // марта:
const std::string kMaya = "\xec\xe0\xff:";           // мая:

}  // namespace

std::string generate(std::mt19937& rng, int lines, bool allowEndOfText) {
  std::string out;
  // Gives 0 to n - 1; n must be above 0, as the remainder is taken by it.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int i = 0; i < lines; ++i) {
    switch (pick(allowEndOfText ? 14 : 12)) {
      case 0:
      case 1:
      case 2: out += "#S start " + std::to_string(i); break;
      case 3:
        out += std::to_string(pick(28) + 1) + " " + kMarta + " news " + std::to_string(i);
        break;
      case 4: out += "1" + kMaya + "x"; break;
      case 5: out += "END of issue"; break;
      case 6: break;  // empty line
      case 7: out += "lone\rcr #S"; break;
      case 8:
        out +=
            "mid\x1A"
            "text " +
            std::to_string(i);
        break;
      case 9: out += std::string(static_cast<size_t>(pick(300)), 'w'); break;
      case 10: out += "#S and END"; break;
      case 11: out += "plain " + std::to_string(i); break;
      case 12:
        // The literal is split because a hex escape takes in every hex digit after it, and the e
        // of "ends" is one.
        out +=
            "\x1A"
            "ends the pass";
        break;
      case 13:
        out +=
            "a\x1A"
            "second\x1A"
            "ends the pass";
        break;
    }
    // Six in ten lines end in CR LF, three in LF, one in CR. An empty line ended by LF after a
    // line ended by CR makes one CR LF, so the text can hold fewer line ends than `lines`.
    const int eol = pick(10);
    out += eol < 6 ? "\r\n" : eol < 9 ? "\n" : "\r";
  }
  return out;
}

CountedLines::CountedLines(const std::string& path) {
  LineReader ch;
  ch.open(path);
  const uint64_t size = std::filesystem::file_size(path);
  std::string line;
  // Goes by the byte offset rather than atEnd, so reading goes on until the whole size is passed.
  while (ch.offset() < size) {
    readLine(ch, line);
    lines_.push_back(line);
  }
  ch.close();
}

std::string CountedLines::operator[](int64_t n) const {
  return n >= 1 && n <= static_cast<int64_t>(lines_.size()) ? lines_[static_cast<size_t>(n - 1)]
                                                            : std::string();
}

// The export written straight from its rules, a line at a time.
std::vector<std::string> modelExportBlocks(const WorkingState& st, std::string cur,
                                           std::string_view endMark) {
  const CountedLines line(st.source.srcPath);
  const StopTest stops{std::string(endMark)};
  std::vector<std::string> blocks;
  for (int64_t k = 1; k <= st.table.sessTotal; ++k) {
    std::string out;
    const int64_t first = st.table.sessStart[k] + st.table.lineOffset;
    // The offset moves only the window's start, never its end.
    const int64_t last = k == st.table.sessTotal ? st.table.lineEnd : st.table.sessStart[k + 1] - 1;
    if (first > 1) cur = line[first - 1];
    if (last >= 1 && last >= first) {
      const int64_t from = std::max<int64_t>(first, 1);
      for (int64_t n = from; n < from + (last - first + 1); ++n) {
        cur = line[n];
        // The stopping line stays out of the body but remains in cur, which closes the block. With
        // no stop, the last line read is in both places.
        if (stops(cur)) break;
        out += cur + "\r\n";
      }
    }
    stops.trim(cur);
    blocks.push_back(out + "\r\n" + cur + "\r\n\r\n\r\n");
  }
  return blocks;
}

std::string modelExport(const WorkingState& st, std::string cur) {
  std::string out;
  for (const std::string& block : modelExportBlocks(st, std::move(cur), st.settings.endMark))
    out += block;
  return out;
}

namespace {

const char* const kMonths[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                               "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
// The 16 entries match the pick(16) in generateRussian; change both together.
const char* const kWords[] = {"ёжик", "Жила",  "была",  "щука", "в", "ЭТОЙ", "речке", "съел",
                              "юный", "ФЁДОР", "цапля", "ъ",    "ь", "Ы",    "шёпот", "мая"};

}  // namespace

std::string generateRussian(std::mt19937& rng, int lines, bool withTypography) {
  std::string out;  // UTF-8, put into Windows-1251 at the end
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto words = [&](int most) {
    std::string text;
    for (int n = pick(most + 1); n > 0; --n) text += std::string(kWords[pick(16)]) + " ";
    return text;
  };
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(i);
    switch (pick(withTypography ? 15 : 14)) {
      case 0:
      case 1:
      case 2: out += "Начало выпуска " + n + " " + words(3); break;
      case 3:
        out += std::to_string(pick(28) + 1) + " " + kMonths[pick(12)] + ": " + words(4);
        break;
      case 4: out += words(2) + kMonths[pick(12)] + " без двоеточия, МАЯ: " + n; break;
      case 5: out += "Конец выпуска " + n; break;
      case 6: break;  // empty line
      case 7: out += std::string(static_cast<size_t>(pick(4)), ' '); break;
      case 8: out += "строка\rс возвратом Начало " + n; break;
      case 9:
        out +=
            "середина\x1A"
            "текст " +
            n;
        break;
      case 10: out += words(120); break;  // long, and in UTF-8 twice as long
      case 11: out += "Начало и Конец " + words(2); break;
      case 12: out += "Цитата: " + words(6) + n; break;
      case 13: out += "1" + std::string(kMonths[pick(12)]) + ":x"; break;
      case 14: out += "«Начало» № " + n + " «" + words(2) + "»"; break;
    }
    const int eol = pick(10);
    out += eol < 6 ? "\r\n" : eol < 9 ? "\n" : "\r";
  }
  // Each literal above must have a Windows-1251 form, or there is no value to take here.
  return encode(out, Encoding::kWindows1251).value();
}

}  // namespace sieve::testing
