// SPDX-License-Identifier: GPL-3.0-or-later
// How often the encoding detection is right on real Russian text: Debian's
// fortunes-ru, as it stands and typeset, written in each supported encoding
// and cut into samples of 1, 4 and 64 KiB and into short ones holding 32 to
// 256 bytes above 0x7F, given to enca alone, to uchardet alone and to
// detect().
//
//   detect_accuracy [--fortunes DIR] [--misses]
//
// DIR defaults to /usr/share/games/fortunes/ru (package fortunes-ru). The
// table goes to standard output in Markdown; --misses lists every wrong
// answer on standard error. See bench/README.md, "Encoding detection".
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <uchardet/uchardet.h>

#include "text/detect.h"
#include "text/detectors.h"
#include "text/encoding.h"

namespace {

using sieve::Detection;
using sieve::Encoding;

std::vector<std::string> fortuneFiles(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name[0] == '.' || name.ends_with(".dat")) continue;
    struct stat st;
    const std::string path = dir + "/" + name;
    // The .u8 names are links to the same files.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back(path);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The characters of well-formed UTF-8 text, one by one.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// What a character with no form in an encoding is written as: the common
// punctuation as its plain ASCII look-alike, anything else dropped.
std::string_view standIn(std::string_view c) {
  static const std::map<std::string_view, std::string_view> kStandIns = {
      {"«", "\""}, {"»", "\""}, {"„", "\""},  {"“", "\""}, {"”", "\""}, {"‘", "'"},
      {"’", "'"},  {"‚", "'"},  {"–", "-"},   {"—", "-"},  {"−", "-"},  {"…", "..."},
      {"№", "N"},  {"•", "*"},  {"©", "(c)"}, {"°", "o"},
  };
  auto it = kStandIns.find(c);
  return it == kStandIns.end() ? std::string_view() : it->second;
}

struct Transcoded {
  std::string bytes;
  size_t replaced = 0;  // characters written as a stand-in
  size_t dropped = 0;
};

Transcoded transcode(const std::vector<std::string_view>& chars, Encoding e) {
  Transcoded t;
  std::map<std::string_view, std::optional<std::string>> cache;
  for (std::string_view c : chars) {
    auto it = cache.find(c);
    if (it == cache.end()) it = cache.emplace(c, sieve::encode(c, e)).first;
    if (it->second) {
      t.bytes += *it->second;
      continue;
    }
    const std::string_view s = standIn(c);
    if (s.empty()) {
      ++t.dropped;
    } else {
      t.bytes += *sieve::encode(s, e);
      ++t.replaced;
    }
  }
  return t;
}

// Consecutive samples of at most `size` bytes, each ending after a line
// feed; the tail shorter than a whole sample is left out.
std::vector<std::string_view> samples(std::string_view text, size_t size) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (text.size() - at >= size) {
    std::string_view window = text.substr(at, size);
    const size_t lf = window.rfind('\n');
    if (lf != std::string_view::npos) window = window.substr(0, lf + 1);
    out.push_back(window);
    at += window.size();
  }
  return out;
}

// Consecutive samples that each begin at a line start and end with their
// `k`-th byte above 0x7F, as a small file of that much non-ASCII text
// would; the next begins at the line after. A file ends after a whole
// character: in UTF-8 (`utf8`), after the one that byte is part of.
std::vector<std::string_view> evidenceSamples(std::string_view text, size_t k, bool utf8 = false) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t i = at;
    size_t high = 0;
    while (i < text.size() && high < k) high += static_cast<unsigned char>(text[i++]) >= 0x80;
    if (high < k) break;
    while (utf8 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    out.push_back(text.substr(at, i - at));
    const size_t lf = text.find('\n', i);
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return out;
}

bool right(Encoding truth, std::optional<Encoding> answer) {
  if (!answer) return false;
  if (*answer == truth) return true;
  // Russian text reads the same in KOI8-R as in KOI8-U.
  return truth == Encoding::kKoi8U && *answer == Encoding::kKoi8R;
}

std::string answerName(std::optional<Encoding> a) {
  return a ? std::string(sieve::encodingName(*a)) : std::string("(none)");
}

size_t highBytes(std::string_view s) {
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

// uchardet's answer among the supported encodings, measured beside enca's.
std::optional<Encoding> uchardetOpinion(std::string_view sample) {
  uchardet_t u = uchardet_new();
  std::optional<Encoding> answer;
  if (uchardet_handle_data(u, sample.data(), sample.size()) == 0) {
    uchardet_data_end(u);
    const std::string_view name = uchardet_get_charset(u);
    answer = name == "MAC-CYRILLIC" ? Encoding::kMacCyrillic : sieve::findEncoding(name);
  }
  uchardet_delete(u);
  return answer;
}

// The text as a typesetter would have it: the straight double quotes of a
// line paired into « and », " - " as " — " and "..." as "…". Real Russian
// text has these; fortunes-ru has almost none, and they are the bytes where
// windows-1251 and x-mac-cyrillic part.
std::string typeset(std::string_view text) {
  std::string out;
  bool opening = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (text[i] == '"') {
      out += opening ? "«" : "»";
      opening = !opening;
    } else if (rest.starts_with(" - ")) {
      out += " — ";
      i += 2;
    } else if (rest.starts_with("...")) {
      out += "…";
      i += 2;
    } else {
      if (text[i] == '\n') opening = true;
      out += text[i];
    }
  }
  return out;
}

struct Way {
  const char* name;
  std::optional<Encoding> (*answer)(std::string_view);
};

std::optional<Encoding> detected(std::string_view s) {
  const Detection d = sieve::detect(s);
  if (d.kind != Detection::Kind::kEncoding) return std::nullopt;
  return d.encoding;
}

const Way kWays[] = {
    {"enca", &sieve::encaOpinion},
    {"uchardet", &uchardetOpinion},
    {"detect", &detected},
};

struct Cut {
  const char* label;
  size_t value;
  bool bySize;  // else by bytes above 0x7F
};
const Cut kCuts[] = {
    {"1 KiB", 1024, true},          {"4 KiB", 4 * 1024, true},    {"64 KiB", 64 * 1024, true},
    {"32 above 0x7F", 32, false},   {"64 above 0x7F", 64, false}, {"128 above 0x7F", 128, false},
    {"256 above 0x7F", 256, false},
};

// The answers of every way for the samples of one encoding and one cut.
struct Cell {
  std::vector<std::string_view> samples;
  std::vector<std::optional<Encoding>> answers[std::size(kWays)];
};

struct Corpus {
  const char* title;
  std::string utf8;
  std::map<Encoding, std::string> bytes;
  std::map<std::pair<Encoding, size_t>, Cell> cells;  // (encoding, index into kCuts)
  std::vector<std::string> notes;
};

using Timing = std::map<size_t, std::pair<double, size_t>>;  // cut: seconds, calls of detect

void measure(Corpus& c, bool misses, Timing& timing) {
  const std::vector<std::string_view> chars = characters(c.utf8);
  for (Encoding e : sieve::kEncodings) {
    Transcoded t;
    if (e == Encoding::kUtf8) {
      t.bytes = c.utf8;
    } else {
      t = transcode(chars, e);
    }
    char note[200];
    std::snprintf(
        note, sizeof note, "%s: %zu bytes, %zu characters written as a stand-in, %zu dropped",
        std::string(sieve::encodingName(e)).c_str(), t.bytes.size(), t.replaced, t.dropped);
    c.notes.push_back(note);
    c.bytes[e] = std::move(t.bytes);
  }
  for (Encoding e : sieve::kEncodings) {
    const std::string& bytes = c.bytes[e];
    for (size_t k = 0; k < std::size(kCuts); ++k) {
      const Cut& cut = kCuts[k];
      Cell& cell = c.cells[{e, k}];
      cell.samples = cut.bySize ? samples(bytes, cut.value)
                                : evidenceSamples(bytes, cut.value, e == Encoding::kUtf8);
      for (size_t w = 0; w < std::size(kWays); ++w) {
        const auto start = std::chrono::steady_clock::now();
        for (std::string_view s : cell.samples) cell.answers[w].push_back(kWays[w].answer(s));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (kWays[w].answer == &detected) {
          timing[k].first += took.count();
          timing[k].second += cell.samples.size();
        }
        for (size_t i = 0; misses && i < cell.samples.size(); ++i) {
          if (right(e, cell.answers[w][i])) continue;
          std::fprintf(stderr, "%s: %s %s %s sample %zu (%zu bytes, %zu above 0x7F): %s\n", c.title,
                       kWays[w].name, std::string(sieve::encodingName(e)).c_str(), cut.label, i,
                       cell.samples[i].size(), highBytes(cell.samples[i]),
                       answerName(cell.answers[w][i]).c_str());
        }
      }
    }
  }
}

std::string ratio(size_t good, size_t all) {
  return std::to_string(good) + "/" + std::to_string(all);
}

// Right answers, each corpus's columns side by side, for the cuts by size or
// by evidence.
void printAccuracy(const std::vector<Corpus>& corpora, bool bySize) {
  std::printf("| encoding | sample |");
  for (const Corpus& c : corpora) {
    std::printf(" samples |");
    for (const Way& w : kWays) std::printf(" %s, %s |", w.name, c.title);
  }
  std::printf("\n|---|---|");
  for (size_t i = 0; i < corpora.size() * (1 + std::size(kWays)); ++i) std::printf("---|");
  std::printf("\n");
  for (Encoding e : sieve::kEncodings) {
    for (size_t k = 0; k < std::size(kCuts); ++k) {
      if (kCuts[k].bySize != bySize) continue;
      std::printf("| %s | %s |", std::string(sieve::encodingName(e)).c_str(), kCuts[k].label);
      for (const Corpus& c : corpora) {
        const Cell& cell = c.cells.at({e, k});
        std::printf(" %zu |", cell.samples.size());
        for (size_t w = 0; w < std::size(kWays); ++w) {
          const size_t good = static_cast<size_t>(std::count_if(
              cell.answers[w].begin(), cell.answers[w].end(), [e](auto a) { return right(e, a); }));
          std::printf(" %s |", ratio(good, cell.samples.size()).c_str());
        }
      }
      std::printf("\n");
    }
  }
  std::printf("\n");
}

// Windows-1251 samples read as another encoding, by the libraries' answers
// taken as they are (no answer, or UTF-8, is windows-1251 as in detect),
// by enca's answer unless uchardet says windows-1251, and by detect.
void printMisreadWindows1251(const std::vector<Corpus>& corpora) {
  const Encoding W = Encoding::kWindows1251;
  auto other = [W](std::optional<Encoding> a) { return a && *a != W && *a != Encoding::kUtf8; };
  std::printf("| sample |");
  for (const Corpus& c : corpora) {
    std::printf(
        " samples | enca, %s | uchardet, %s | enca unless uchardet says windows-1251, %s | detect, "
        "%s |",
        c.title, c.title, c.title, c.title);
  }
  std::printf("\n|---|");
  for (size_t i = 0; i < corpora.size() * 5; ++i) std::printf("---|");
  std::printf("\n");
  for (size_t k = 0; k < std::size(kCuts); ++k) {
    std::printf("| %s |", kCuts[k].label);
    for (const Corpus& c : corpora) {
      const Cell& cell = c.cells.at({W, k});
      size_t enca = 0, uchardet = 0, veto = 0, detect = 0;
      for (size_t i = 0; i < cell.samples.size(); ++i) {
        const std::optional<Encoding> a = cell.answers[0][i], b = cell.answers[1][i];
        enca += other(a);
        uchardet += other(b);
        veto += other(a) && b != W;
        detect += cell.answers[2][i] != W;
      }
      std::printf(" %zu | %zu | %zu | %zu | %zu |", cell.samples.size(), enca, uchardet, veto,
                  detect);
    }
    std::printf("\n");
  }
  std::printf("\n");
}

// The text in capitals: the Russian small letters made capitals, as a
// heading or an advertisement typed with Caps Lock is.
std::string inCapitals(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (b == 0xD0 && next >= 0xB0 && next <= 0xBF) {  // а..п
      out += static_cast<char>(0xD0);
      out += static_cast<char>(next - 0x20);
      ++i;
    } else if (b == 0xD1 && next >= 0x80 && next <= 0x8F) {  // р..я
      out += static_cast<char>(0xD0);
      out += static_cast<char>(next + 0x20);
      ++i;
    } else if (b == 0xD1 && next == 0x91) {  // ё
      out += "\xD0\x81";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A row of the table of the newer rules: samples of one kind, the right
// answer, and how many of each way's answers were right, and how many
// detect() read as KOI8-U.
struct RuleRow {
  std::string label;
  Encoding truth;
  std::vector<std::string> samples;
};

void printNewerRules(const std::vector<RuleRow>& rows) {
  std::printf("| samples of | samples | enca | uchardet | detect | detect: KOI8-U |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const RuleRow& r : rows) {
    std::printf("| %s | %zu |", r.label.c_str(), r.samples.size());
    for (const Way& w : kWays) {
      size_t good = 0;
      for (const std::string& s : r.samples)
        good += w.answer(s) == std::optional<Encoding>(r.truth);
      std::printf(" %s |", ratio(good, r.samples.size()).c_str());
    }
    size_t koi8u = 0;
    for (const std::string& s : r.samples) koi8u += detected(s) == Encoding::kKoi8U;
    std::printf(" %zu |\n", koi8u);
  }
  std::printf("\n");
}

// The rows: Russian KOI8-R and KOI8-U text (which KOI8-U's own letters never
// stand in, so detect must not answer KOI8-U), the text in capitals in the
// encodings whose capitals lie apart, and a source whose first 64 KiB
// end one byte into its text, after ASCII.
std::vector<RuleRow> newerRuleRows(const Corpus& plain) {
  std::vector<RuleRow> rows;
  const auto add = [&](std::string label, Encoding truth, const std::vector<std::string_view>& s) {
    rows.push_back({std::move(label), truth, std::vector<std::string>(s.begin(), s.end())});
  };
  for (Encoding e : {Encoding::kKoi8R, Encoding::kKoi8U}) {
    const std::string name(sieve::encodingName(e));
    add(name + ", 1 KiB", Encoding::kKoi8R, samples(plain.bytes.at(e), 1024));
    add(name + ", 64 above 0x7F", Encoding::kKoi8R, evidenceSamples(plain.bytes.at(e), 64));
  }
  const std::string capitals = inCapitals(plain.utf8);
  const std::vector<std::string_view> chars = characters(capitals);
  for (Encoding e :
       {Encoding::kIbm866, Encoding::kMacCyrillic, Encoding::kWindows1251, Encoding::kKoi8R}) {
    const std::string bytes = transcode(chars, e).bytes;
    const std::string name = "capitals, " + std::string(sieve::encodingName(e));
    add(name + ", 1 KiB", e, samples(bytes, 1024));
    add(name + ", 64 above 0x7F", e, evidenceSamples(bytes, 64));
    add(name + ", 256 above 0x7F", e, evidenceSamples(bytes, 256));
  }
  for (Encoding e : {Encoding::kUtf8, Encoding::kWindows1251}) {
    RuleRow r{"64 KiB less one of ASCII, then " + std::string(sieve::encodingName(e)) +
                  " text, 1 KiB of it",
              e,
              {}};
    for (std::string_view s : samples(plain.bytes.at(e), 1024)) {
      // Only samples that open with a byte above 0x7F put it at 64 KiB.
      if (static_cast<unsigned char>(s.front()) < 0x80) continue;
      r.samples.push_back(std::string(sieve::kDetectionSampleBytes - 1, 'x') + std::string(s));
      if (r.samples.size() == 500) break;
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "/usr/share/games/fortunes/ru";
  bool misses = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--fortunes" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--misses") {
      misses = true;
    } else {
      std::fprintf(stderr, "usage: detect_accuracy [--fortunes DIR] [--misses]\n");
      return 2;
    }
  }

  std::string text;
  size_t files = 0;
  for (const std::string& f : fortuneFiles(dir)) {
    const std::string file = readAll(f);
    if (!sieve::encode(file, Encoding::kUtf8)) {
      std::fprintf(stderr, "detect_accuracy: %s is not UTF-8, left out\n", f.c_str());
      continue;
    }
    text += file;
    ++files;
  }
  if (files == 0) {
    std::fprintf(stderr, "detect_accuracy: no fortunes in %s (package fortunes-ru)\n", dir.c_str());
    return 1;
  }
  std::vector<Corpus> corpora(2);
  corpora[0].title = "as it stands";
  corpora[0].utf8 = text;
  corpora[1].title = "typeset";
  corpora[1].utf8 = typeset(text);
  Timing timing;
  for (Corpus& c : corpora) measure(c, misses, timing);

  std::printf("Corpus: %zu files of %s, %zu bytes in UTF-8 (typeset: %zu).\n\n", files, dir.c_str(),
              corpora[0].utf8.size(), corpora[1].utf8.size());
  std::printf("Right answers by sample size:\n\n");
  printAccuracy(corpora, true);
  std::printf("Right answers by bytes above 0x7F:\n\n");
  printAccuracy(corpora, false);
  std::printf("Windows-1251 samples read as another encoding:\n\n");
  printMisreadWindows1251(corpora);
  std::printf("The newer rules: KOI8-U's own letters, capitals alone, a character at 64 KiB:\n\n");
  printNewerRules(newerRuleRows(corpora[0]));
  for (const Corpus& c : corpora) {
    std::printf("Written into each encoding, %s:\n\n", c.title);
    for (const std::string& n : c.notes) std::printf("- %s\n", n.c_str());
    std::printf("\n");
  }
  std::printf("Time of one detect() call, mean over the samples of both corpora:\n\n");
  for (size_t k = 0; k < std::size(kCuts); ++k) {
    const auto& [seconds, calls] = timing[k];
    std::printf("- %s: %.1f us\n", kCuts[k].label, seconds / static_cast<double>(calls) * 1e6);
  }
  return 0;
}
