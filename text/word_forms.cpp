// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/word_forms.h"

#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "text/utf8.h"
#include "text/word_form_rules.h"

namespace sieve {
namespace {

constexpr std::string_view kStandardFolder = "/usr/share/hunspell";
constexpr std::string_view kDictionaryName = "ru_RU";

bool endsWith(std::u32string_view s, std::u32string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool isVowel(char32_t c) {
  return std::u32string_view(U"аеёиоуыэюя").find(c) != std::u32string_view::npos;
}
bool isConsonant(char32_t c) {
  return std::u32string_view(U"бвгджзклмнпрстфхцчшщ").find(c) != std::u32string_view::npos;
}

// The text of a dictionary file in UTF-8, from the encoding its SET line
// names (the .dic file has the .aff file's).
std::string toUtf8From(const std::string& bytes, const std::string& charset) {
  if (charset.empty() || charset == "UTF-8" || charset == "utf-8") return bytes;
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* to = out.data();
  size_t toLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1)) {
      if (errno == E2BIG) break;
      ++in;  // a byte the charset does not have is left out
      --inLeft;
    }
  }
  iconv_close(cd);
  out.resize(out.size() - toLeft);
  return out;
}

std::string readWhole(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) throw MissingDictionary(path);
  const std::streamoff size = f.tellg();
  if (size < 0) throw MissingDictionary(path);
  std::string bytes(static_cast<size_t>(size), '\0');
  f.seekg(0);
  if (!f.read(bytes.data(), size)) throw MissingDictionary(path);
  return bytes;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

template <typename F>
void eachLine(std::string_view text, F f) {
  size_t at = 0;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    if (lf == std::string_view::npos) lf = text.size();
    f(text.substr(at, lf - at));
    at = lf + 1;
  }
}

const forms::Paradigm& paradigm(int p) { return forms::paradigms()[static_cast<size_t>(p)]; }

bool zeroEnding(std::u32string_view x) { return x.empty() || x == U"ь" || x == U"й"; }

// The stem with its fleeting vowel put in (before an empty ending: кошк /
// кошек, окн / окон, деньг / денег).
void withVowel(const std::u32string& s, std::vector<std::u32string>& out) {
  if (s.size() < 2 || !isConsonant(s.back())) return;
  const char32_t before = s[s.size() - 2];
  if (before == U'ь' || before == U'й') {
    out.push_back(s.substr(0, s.size() - 2) + U'е' + s.back());
  } else if (isConsonant(before)) {
    for (char32_t v : {U'о', U'е'}) out.push_back(s.substr(0, s.size() - 1) + v + s.back());
  }
}

// The stem with its fleeting vowel left out (before an ending: сон / сна,
// день / дня, лёд / льда, боец / бойца).
void withoutVowel(const std::u32string& s, std::vector<std::u32string>& out) {
  if (s.size() < 3 || !isConsonant(s.back())) return;
  const char32_t v = s[s.size() - 2], before = s[s.size() - 3];
  if (v != U'о' && v != U'е') return;
  const std::u32string head = s.substr(0, s.size() - 2);
  if (isConsonant(before)) {
    out.push_back(head + s.back());
    if (v == U'е') out.push_back(head + U'ь' + s.back());
  } else if (isVowel(before) && v == U'е') {
    out.push_back(head + U'й' + s.back());
  }
}

// Lower case and ё as е, in place in UTF-8 (each letter keeps its length);
// returns whether a capital was lowered.
bool lowerInPlace(char* p, size_t n) {
  bool capital = false;
  for (size_t i = 0; i < n; ++i) {
    auto& b = reinterpret_cast<unsigned char&>(p[i]);
    if (b >= 'A' && b <= 'Z') {
      b += 32;
      capital = true;
    } else if (i + 1 < n && (b == 0xD0 || b == 0xD1)) {
      auto& c = reinterpret_cast<unsigned char&>(p[i + 1]);
      if (b == 0xD0 && c == 0x81) {  // Ё
        c = 0xB5;
        capital = true;
      } else if (b == 0xD1 && c == 0x91) {  // ё
        b = 0xD0;
        c = 0xB5;
      } else if (b == 0xD0 && c >= 0x90 && c <= 0x9F) {  // А-П
        c += 0x20;
        capital = true;
      } else if (b == 0xD0 && c >= 0xA0 && c <= 0xAF) {  // Р-Я
        b = 0xD1;
        c -= 0x20;
        capital = true;
      } else if (b == 0xD0 && c >= 0x80 && c <= 0x8F) {  // Ѐ-Џ
        b = 0xD1;
        c += 0x10;
        capital = true;
      }
      ++i;
    }
  }
  return capital;
}

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

MissingDictionary::MissingDictionary(const std::string& path)
    : Error(std::string(kMissingDictionary), {path}) {}

std::string russianDictionaryPath() {
  const std::string file = std::string(kDictionaryName) + ".dic";
  std::vector<std::string> folders;
  // DICPATH, as spelling tools read it, replaces the standard folder: a
  // test points it at a folder of its own.
  if (const std::string list = envOr("DICPATH"); !list.empty()) {
    std::stringstream s(list);
    for (std::string f; std::getline(s, f, ':');) {
      if (!f.empty()) folders.push_back(f);
    }
  } else {
    folders.emplace_back(kStandardFolder);
  }
  for (const std::string& f : folders) {
    const std::string path = f + "/" + file;
    if (std::ifstream(path).good()) return path;
  }
  return (folders.empty() ? std::string(kStandardFolder) : folders.front()) + "/" + file;
}

std::u32string fromUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t c = b;
    size_t n = 1;
    if (b >= 0xF0) {
      c = b & 0x07, n = 4;
    } else if (b >= 0xE0) {
      c = b & 0x0F, n = 3;
    } else if (b >= 0xC0) {
      c = b & 0x1F, n = 2;
    }
    if (i + n > s.size()) n = 1, c = 0xFFFD;
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

std::string toUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char32_t c : s) utf8::append(c, out);
  return out;
}

bool isCyrillicLetter(char32_t c) { return c >= 0x400 && c <= 0x4FF; }

bool isWordLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || isCyrillicLetter(c) ||
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

std::u32string lowerWord(std::string_view utf8) {
  std::u32string s = fromUtf8(utf8);
  for (char32_t& c : s) {
    if (c >= U'A' && c <= U'Z') {
      c += 32;
    } else if (c >= 0x410 && c <= 0x42F) {
      c += 0x20;
    } else if (c >= 0x400 && c <= 0x40F) {
      c += 0x50;
    }
  }
  return s;
}

std::u32string foldYo(std::u32string s) {
  std::replace(s.begin(), s.end(), U'ё', U'е');
  return s;
}

Morphology::Morphology(const std::string& dicPath) {
  std::string affPath = dicPath;
  if (affPath.size() > 4 && affPath.ends_with(".dic")) affPath.resize(affPath.size() - 4);
  affPath += ".aff";
  std::string aff = readWhole(affPath);
  std::string charset;
  eachLine(aff, [&](std::string_view line) {
    const auto f = fields(line);
    if (charset.empty() && f.size() >= 2 && f[0] == "SET") charset = std::string(f[1]);
  });
  aff = toUtf8From(aff, charset);
  eachLine(aff, [&](std::string_view line) {
    const auto f = fields(line);
    if (f.size() < 4 || f[0] != "SFX" || f[1].size() != 1) return;
    // The header of a class: SFX FLAG Y|N COUNT.
    if (f.size() == 4 && (f[2] == "Y" || f[2] == "N") &&
        std::all_of(f[3].begin(), f[3].end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return;
    }
    Rule r;
    r.strip = f[2] == "0" ? U"" : foldYo(lowerWord(f[2]));
    std::string_view add = f[3].substr(0, f[3].find('/'));
    r.add = add == "0" ? U"" : foldYo(lowerWord(add));
    const std::u32string cond = f.size() > 4 ? foldYo(lowerWord(f[4])) : U".";
    for (size_t i = 0; i < cond.size();) {
      if (cond[i] == U'[') {
        const size_t close = cond.find(U']', i);
        const bool negated = i + 1 < cond.size() && cond[i + 1] == U'^';
        const size_t from = i + 1 + (negated ? 1 : 0);
        const size_t to = close == std::u32string::npos ? cond.size() : close;
        r.cond.emplace_back(cond.substr(from, to - from), negated);
        i = to + 1;
      } else if (cond[i] == U'.') {
        r.cond.emplace_back(U"", true);
        ++i;
      } else {
        r.cond.emplace_back(std::u32string(1, cond[i]), false);
        ++i;
      }
    }
    const char flag = f[1][0];
    auto& list = rules_[flag];
    const std::u32string foldedAdd = foldYo(r.add);
    longestAdd_ = std::max(longestAdd_, foldedAdd.size());
    byAdd_[foldedAdd].emplace_back(flag, static_cast<uint32_t>(list.size()));
    list.push_back(std::move(r));
  });
  dic_ = toUtf8From(readWhole(dicPath), charset);
  // The first line is the number of entries.
  size_t at = dic_.find('\n');
  at = at == std::string::npos ? dic_.size() : at + 1;
  while (at < dic_.size()) {
    size_t end = dic_.find('\n', at);
    if (end == std::string::npos) end = dic_.size();
    size_t wordEnd = at;
    while (wordEnd < end && dic_[wordEnd] != '/' && dic_[wordEnd] != ' ' && dic_[wordEnd] != '\t' &&
           dic_[wordEnd] != '\r') {
      ++wordEnd;
    }
    if (wordEnd > at) {
      Entry e;
      e.proper = lowerInPlace(dic_.data() + at, wordEnd - at);
      e.text = std::string_view(dic_).substr(at, wordEnd - at);
      if (wordEnd < end && dic_[wordEnd] == '/') {
        size_t flagsEnd = wordEnd + 1;
        while (flagsEnd < end && dic_[flagsEnd] != ' ' && dic_[flagsEnd] != '\t' &&
               dic_[flagsEnd] != '\r') {
          ++flagsEnd;
        }
        e.flags = std::string_view(dic_).substr(wordEnd + 1, flagsEnd - wordEnd - 1);
      }
      entries_.push_back(e);
    }
    at = end + 1;
  }
  size_t slots = 1;
  while (slots < entries_.size() * 2) slots <<= 1;
  slots_.assign(slots, 0);
  next_.assign(entries_.size(), 0);
  for (size_t i = entries_.size(); i-- > 0;) {
    uint32_t& slot = slots_[std::hash<std::string_view>{}(entries_[i].text) & (slots - 1)];
    next_[i] = slot;
    slot = static_cast<uint32_t>(i + 1);
  }
  if (entries_.empty()) throw MissingDictionary(dicPath);
}

const Morphology& Morphology::shared() {
  static std::mutex m;
  static std::map<std::string, std::unique_ptr<Morphology>> loaded;
  const std::string path = russianDictionaryPath();
  std::lock_guard lock(m);
  auto& slot = loaded[path];
  if (!slot) slot = std::make_unique<Morphology>(path);
  return *slot;
}

bool Morphology::condHolds(const Rule& r, std::u32string_view word) const {
  if (word.size() < r.cond.size()) return false;
  const size_t base = word.size() - r.cond.size();
  for (size_t i = 0; i < r.cond.size(); ++i) {
    const auto& [set, negated] = r.cond[i];
    const bool in = set.find(word[base + i]) != std::u32string::npos;
    if (in == negated) return false;
  }
  return true;
}

std::vector<std::u32string> Morphology::expand(const Entry& e) const {
  const std::u32string word = e.word();
  std::vector<std::u32string> out{word};
  for (char flag : e.flags) {
    const auto it = rules_.find(flag);
    if (it == rules_.end()) continue;
    for (const Rule& r : it->second) {
      if (!endsWith(word, r.strip) || !condHolds(r, word)) continue;
      out.push_back(word.substr(0, word.size() - r.strip.size()) + r.add);
    }
  }
  return out;
}

Morphology::Ids Morphology::heads(std::string_view folded) const {
  Ids out;
  if (slots_.empty()) return out;
  for (uint32_t i = slots_[std::hash<std::string_view>{}(folded) & (slots_.size() - 1)]; i != 0;
       i = next_[i - 1]) {
    if (entries_[i - 1].text == folded) out.push_back(i - 1);
  }
  return out;
}

Morphology::Ids Morphology::heads(const std::u32string& folded) const {
  return heads(std::string_view(toUtf8(folded)));
}

Morphology::Ids Morphology::entriesOf(const std::u32string& folded) const {
  Ids out = heads(folded);
  for (size_t n = 0; n <= std::min(longestAdd_, folded.size()); ++n) {
    const auto it = byAdd_.find(folded.substr(folded.size() - n));
    if (it == byAdd_.end()) continue;
    const std::u32string stem = folded.substr(0, folded.size() - n);
    for (const auto& [flag, index] : it->second) {
      const Rule& r = rules_.at(flag)[index];
      for (uint32_t id : heads(stem + r.strip)) {
        const Entry& e = entries_[id];
        if (e.flags.find(flag) == std::string_view::npos) continue;
        if (!condHolds(r, e.word())) continue;
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
      }
    }
  }
  // A name only when no other word has the form.
  const bool common =
      std::any_of(out.begin(), out.end(), [&](uint32_t id) { return !entries_[id].proper; });
  if (common) std::erase_if(out, [&](uint32_t id) { return entries_[id].proper; });
  return out;
}

// How a made form's stem came: as the dictionary form's, without its
// fleeting vowel, or changed otherwise (the vowel put in, an -ер- stem).
// A changed stem is trusted only where the dictionary has the form bare or
// as a plural of its own: its classes make the stems of the words they
// hold (пол / пла is no form, плов another word).
enum class FormStem { kKept, kDropped, kChanged };
struct MadeForm {
  FormStem stem;
  bool zero;      // in the empty ending (or -ь, -й)
  size_t ending;  // its length
};

namespace {

// The stem of a dictionary form in paradigm `p` (its lemma ending cut).
std::u32string stemOf(const std::u32string& lemma, const forms::Paradigm& p) {
  size_t cut = 0;
  for (std::u32string_view l : p.lemmaEndings) {
    if (endsWith(lemma, l)) cut = std::max(cut, l.size());
  }
  return lemma.substr(0, lemma.size() - cut);
}

bool isLemmaEnding(const forms::Paradigm& p, std::u32string_view x) {
  return std::find(p.lemmaEndings.begin(), p.lemmaEndings.end(), x) != p.lemmaEndings.end();
}

// Every form the rules make of a stem in a paradigm, not yet checked
// against the dictionary.
std::map<std::u32string, MadeForm> made(const std::u32string& stem, const forms::Paradigm& p) {
  std::map<std::u32string, MadeForm> out;
  for (std::u32string_view x : p.endings) {
    std::vector<std::pair<std::u32string, FormStem>> stems{{stem, FormStem::kKept}};
    std::vector<std::u32string> changed;
    if ((p.changes & forms::kVowelComes) && zeroEnding(x)) withVowel(stem, changed);
    for (std::u32string& c : changed) stems.emplace_back(std::move(c), FormStem::kChanged);
    changed.clear();
    if ((p.changes & forms::kVowelDrops) && !isLemmaEnding(p, x)) withoutVowel(stem, changed);
    for (std::u32string& c : changed) stems.emplace_back(std::move(c), FormStem::kDropped);
    if ((p.changes & forms::kErStem) && !isLemmaEnding(p, x)) {
      stems.emplace_back(stem + U"ер", FormStem::kChanged);
    }
    for (const auto& [s, how] : stems)
      out.emplace(s + std::u32string(x), MadeForm{how, zeroEnding(x), x.size()});
  }
  return out;
}

}  // namespace

int Morphology::paradigmOf(const Entry& e) const {
  const std::u32string w = e.word();
  const auto endsWithAny = [](std::u32string_view s, std::span<const std::u32string_view> ends) {
    return std::any_of(ends.begin(), ends.end(),
                       [&](std::u32string_view x) { return endsWith(s, x); });
  };
  if (endsWithAny(w, forms::verbEndings())) {
    if (e.flags.empty() && endsWithAny(w, forms::bareVerbEndings())) return -1;
    for (const std::u32string& f : expand(e)) {
      if (foldYo(f) != w && endsWithAny(foldYo(f), forms::verbFormMarks())) return -1;
    }
  }
  for (const auto& row : forms::irregularWords()) {
    if (row.kind != forms::RowKind::kVerb) continue;
    for (std::u32string_view x : row.words) {
      if (foldYo(std::u32string(x)) == w) return -1;
    }
  }
  if (!e.flags.empty()) {
    for (const std::u32string& f : expand(e)) {
      if (endsWithAny(foldYo(f), forms::adjectiveMarks())) return -1;
    }
  }
  // The paradigms its ending allows, the longest ending first; of several,
  // the one more of whose forms the dictionary has (день, мать).
  std::vector<int> fitting;
  size_t longest = 0;
  const auto all = forms::paradigms();
  for (size_t p = 0; p < all.size(); ++p) {
    size_t length = 0;
    bool fits = false;
    if (all[p].consonantStem) {
      fits = !w.empty() && isConsonant(w.back());
    } else {
      for (std::u32string_view l : all[p].lemmaEndings) {
        if (!l.empty() && endsWith(w, l) && w.size() > l.size()) {
          fits = true;
          length = std::max(length, l.size());
        }
      }
    }
    if (!fits) continue;
    if (length > longest) {
      fitting.clear();
      longest = length;
    }
    if (length == longest) fitting.push_back(static_cast<int>(p));
  }
  if (fitting.size() <= 1) return fitting.empty() ? -1 : fitting.front();
  // The share of the paradigm's forms the word has: its own forms for a
  // word with flags, the dictionary's entries for a bare one.
  std::set<std::u32string> own;
  for (const std::u32string& f : expand(e)) own.insert(foldYo(f));
  const bool bare = e.flags.empty();
  int best = -1;
  double bestScore = -1;
  for (int p : fitting) {
    const auto& paradigm = all[static_cast<size_t>(p)];
    const auto forms = made(stemOf(w, paradigm), paradigm);
    size_t hits = 0;
    for (const auto& [f, stem] : forms) {
      if (own.count(f) != 0 || (bare && !heads(f).empty())) ++hits;
    }
    const double score =
        forms.empty() ? 0 : static_cast<double>(hits) / static_cast<double>(forms.size());
    if (score > bestScore) {
      best = p;
      bestScore = score;
    }
  }
  return best;
}

// A word with flags has most of its forms by them. A bare entry is its
// form in the empty ending (жён, окон), in an ending that makes no
// dictionary form (мужем, братьев; not леди of лед), and without the
// fleeting vowel only where its flags know that stem (отцом: отца; not где
// of год); a plural entry's and a bare word's take any (детьми, сна).
bool Morphology::bareFormOf(const Entry& lemma, int p, const std::u32string& form,
                            const MadeForm& how) const {
  if (lemma.flags.empty() || (paradigm(p).changes & forms::kPluralEntry) != 0) return true;
  if (how.zero) return true;
  if (how.stem == FormStem::kDropped) {
    const std::u32string_view s = std::u32string_view(form).substr(0, form.size() - how.ending);
    const std::vector<std::u32string> own = expand(lemma);
    return std::any_of(own.begin(), own.end(), [&](const std::u32string& f) {
      return f.size() > s.size() && std::u32string_view(f).substr(0, s.size()) == s;
    });
  }
  const std::u32string_view x = std::u32string_view(form).substr(form.size() - how.ending);
  const auto all = forms::paradigms();
  return std::none_of(all.begin(), all.end(),
                      [&](const forms::Paradigm& q) { return isLemmaEnding(q, x); });
}

std::vector<std::string> Morphology::formsOf(std::string_view word) const {
  const std::u32string q = foldYo(lowerWord(word));
  Ids seeds = entriesOf(q);
  if (seeds.empty()) return {};
  std::set<std::u32string> forms{q};
  std::set<uint32_t> seen;    // entries whose own forms are taken
  std::set<uint32_t> lemmas;  // entries whose paradigm's forms are made
  std::set<size_t> rowsTaken;
  const auto all = forms::paradigms();
  const auto take = [&](uint32_t id) {
    if (!seen.insert(id).second) return;
    for (const std::u32string& f : expand(entries_[id])) forms.insert(foldYo(f));
  };
  const auto commonHeads = [&](const std::u32string& folded) {
    Ids out;
    for (uint32_t id : heads(folded)) {
      if (!entries_[id].proper) out.push_back(id);
    }
    return out;
  };
  for (int round = 0; round < 4 && !seeds.empty(); ++round) {
    Ids next;
    // The dictionary forms a seed can be a form of, by the rules: жёны of
    // жена, сна of сон, матерью of мать, людьми of люди.
    Ids found;
    const forms::StemRule& going = forms::goingVerbs();
    const std::u32string goingLemma = foldYo(std::u32string(going.lemmaEnding));
    for (uint32_t id : seeds) {
      take(id);
      const Entry& seed = entries_[id];
      // A form of a verb of going: its dictionary form (пошёл: пойти).
      for (std::u32string_view x : going.endings) {
        const std::u32string ending = foldYo(std::u32string(x));
        const std::u32string w = seed.word();
        if (w.size() <= ending.size() || !endsWith(w, ending)) continue;
        for (uint32_t l : commonHeads(w.substr(0, w.size() - ending.size()) + goingLemma)) {
          found.push_back(l);
        }
      }
      const int seedParadigm = paradigmOf(seed);
      // An entry with flags is a word of its own, its forms its flags':
      // only a bare entry and a plural the dictionary keeps apart are forms
      // of another dictionary form (жён, сна, матерью; жёны, сны). A bare
      // dictionary form is taken only for the word asked for (сна: сон).
      const bool pluralEntry =
          seedParadigm >= 0 && (paradigm(seedParadigm).changes & forms::kPluralEntry) != 0;
      // A word the dictionary has as an adjective may be a noun's form too
      // (отцов): the word asked for is looked up as both.
      const std::u32string seedWord = seed.word();
      const auto verbs = forms::verbEndings();
      const bool asked = round == 0 && seedParadigm < 0 &&
                         std::none_of(verbs.begin(), verbs.end(),
                                      [&](std::u32string_view v) { return endsWith(seedWord, v); });
      // A word of an irregular row has its dictionary form there (люди:
      // человек, not люд).
      const auto rows = forms::irregularWords();
      const bool listed = std::any_of(rows.begin(), rows.end(), [&](const forms::IrregularRow& r) {
        return std::any_of(r.words.begin(), r.words.end(), [&](std::u32string_view w) {
          return foldYo(std::u32string(w)) == seedWord;
        });
      });
      if ((!seed.flags.empty() && !pluralEntry && !asked) || listed) {
        found.push_back(id);
        continue;
      }
      const bool bareLemmas = round == 0;
      Ids flagged, bare, plural;
      const std::u32string h = seed.word();
      for (size_t p = 0; p < all.size(); ++p) {
        for (std::u32string_view x : all[p].endings) {
          if (!endsWith(h, x)) continue;
          const std::u32string s = h.substr(0, h.size() - x.size());
          std::vector<std::u32string> stems{s};
          if ((all[p].changes & forms::kVowelComes) && zeroEnding(x)) withoutVowel(s, stems);
          if ((all[p].changes & forms::kVowelDrops) && !isLemmaEnding(all[p], x)) {
            withVowel(s, stems);
          }
          if ((all[p].changes & forms::kErStem) && endsWith(s, U"ер")) {
            stems.push_back(s.substr(0, s.size() - 2));
          }
          for (const std::u32string& t : stems) {
            std::vector<std::u32string> candidates;
            if (all[p].consonantStem) {
              candidates.push_back(t);
            } else {
              for (std::u32string_view l : all[p].lemmaEndings)
                candidates.push_back(t + std::u32string(l));
            }
            for (const std::u32string& c : candidates) {
              for (uint32_t l : commonHeads(c)) {
                if (l == id || paradigmOf(entries_[l]) != static_cast<int>(p)) continue;
                const auto forms = made(stemOf(c, all[p]), all[p]);
                const auto how = forms.find(h);
                if (how == forms.end()) continue;
                if (seed.flags.empty() &&
                    !bareFormOf(entries_[l], static_cast<int>(p), h, how->second)) {
                  continue;
                }
                if (entries_[l].flags.empty()) {
                  bare.push_back(l);
                } else if ((all[p].changes & forms::kPluralEntry) != 0) {
                  plural.push_back(l);
                } else {
                  flagged.push_back(l);
                }
              }
            }
          }
        }
      }
      // A bare form of a word with flags is that word's form, not a word of
      // its own (жён of жена).
      found.insert(found.end(), plural.begin(), plural.end());
      if (!flagged.empty()) {
        found.insert(found.end(), flagged.begin(), flagged.end());
        if (!seed.flags.empty()) found.push_back(id);
      } else {
        found.push_back(id);
        if (bareLemmas) found.insert(found.end(), bare.begin(), bare.end());
      }
    }
    // The forms each dictionary form's paradigm makes, where the dictionary
    // has them as entries of their own.
    for (uint32_t id : found) {
      take(id);
      if (!lemmas.insert(id).second) continue;
      // A verb of going: its prefix's forms that the dictionary has.
      if (const std::u32string w = entries_[id].word();
          w.size() > goingLemma.size() && endsWith(w, goingLemma)) {
        const std::u32string prefix = w.substr(0, w.size() - goingLemma.size());
        for (std::u32string_view x : going.endings) {
          // -д- after при- (приду), -йд- after any other prefix (пойду).
          const bool afterPri = prefix.back() == U'и';
          if ((x.starts_with(U"д") && !afterPri) || (x.starts_with(U"йд") && afterPri)) continue;
          const std::u32string c = prefix + foldYo(std::u32string(x));
          for (uint32_t e : commonHeads(c)) {
            forms.insert(c);
            // A past or an imperative with flags of its own (пошла: пошли,
            // пошло; пойди: пойдите).
            if (!entries_[e].flags.empty() && seen.count(e) == 0) {
              next.push_back(e);
            }
          }
        }
      }
      const int p = paradigmOf(entries_[id]);
      if (p < 0) continue;
      const std::u32string lemma = entries_[id].word();
      for (const auto& [c, how] : made(stemOf(lemma, paradigm(p)), paradigm(p))) {
        const FormStem stem = how.stem == FormStem::kKept ? FormStem::kKept : FormStem::kChanged;
        bool fits = false;
        for (uint32_t h : commonHeads(c)) {
          const Entry& e = entries_[h];
          if (e.flags.empty()) {
            if (bareFormOf(entries_[id], p, c, how)) fits = true;
            continue;
          }
          const int hp = paradigmOf(e);
          const bool pluralEntry = hp >= 0 && (paradigm(hp).changes & forms::kPluralEntry) != 0;
          // A plural entry without the fleeting vowel only on a stem the
          // word's flags know (день: дни; not народ: нарды).
          const bool stemKnown =
              how.stem != FormStem::kDropped || bareFormOf(entries_[id], p, c, how);
          const bool joins = (pluralEntry && stemKnown) ||
                             (stem == FormStem::kKept &&
                              (hp == p || (paradigm(p).changes & forms::kPluralApart) != 0));
          // A possessive spelt as the genitive plural (отцов) is that form;
          // no other word with flags of its own is (поет: пойти).
          const bool possessive =
              stem == FormStem::kChanged && hp < 0 && (endsWith(c, U"ов") || endsWith(c, U"ев"));
          if (joins || possessive) fits = true;
          if (joins && seen.count(h) == 0) next.push_back(h);
        }
        if (fits) forms.insert(c);
      }
    }
    // The irregular words: a row one of whose words is a dictionary form
    // found so far joins whole.
    const auto rows = forms::irregularWords();
    for (size_t r = 0; r < rows.size(); ++r) {
      if (rowsTaken.count(r) != 0) continue;
      const auto words = rows[r].words;
      const bool hit = std::any_of(words.begin(), words.end(), [&](std::u32string_view w) {
        const std::u32string f = foldYo(std::u32string(w));
        return std::any_of(seen.begin(), seen.end(),
                           [&](uint32_t id) { return entries_[id].word() == f; });
      });
      if (!hit) continue;
      rowsTaken.insert(r);
      for (std::u32string_view w : words) {
        const std::u32string f = foldYo(std::u32string(w));
        forms.insert(f);
        for (uint32_t id : entriesOf(f)) {
          if (seen.count(id) == 0) next.push_back(id);
        }
      }
    }
    seeds = std::move(next);
  }
  std::vector<std::string> out;
  out.reserve(forms.size());
  for (const std::u32string& f : forms) out.push_back(toUtf8(f));
  return out;
}

}  // namespace sieve
