// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a made-up mailing-list digest in Windows-1251 of an exact size, for
// timing the tool on files like the ones its users keep: a story every few
// dozen lines, each opened by the start-mark line, with date lines, the end
// mark now and then, Cyrillic and Latin text, empty lines and lines of
// spaces, CR LF line breaks. The same seed gives the same bytes.
//
//   gen_digest OUT SIZE [--seed N] [--session-bytes B]
//
// SIZE takes a K, M or G suffix (powers of 1024). B is the byte budget of an
// average session, which its last line overshoots a little: the default 696
// gives sessions of about 716 bytes, 1.5 million per GiB. The counts go to
// standard error as "sessions: N" and "lines: M".
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Words are written here in UTF-8 for the reader and turned into
// Windows-1251 once, at start.
std::string to1251(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    unsigned cp = 0;
    int len = 0;
    if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else {
      std::fprintf(stderr, "gen_digest: bad word table\n");
      std::exit(3);
    }
    for (int k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    unsigned char c;
    if (cp >= 0x410 && cp <= 0x44F) {
      c = static_cast<unsigned char>(0xC0 + (cp - 0x410));
    } else if (cp == 0x401) {
      c = 0xA8;  // Ё
    } else if (cp == 0x451) {
      c = 0xB8;  // ё
    } else if (cp == 0xAB) {
      c = 0xAB;  // «
    } else if (cp == 0xBB) {
      c = 0xBB;  // »
    } else if (cp == 0x2014) {
      c = 0x97;  // em dash
    } else if (cp == 0x2116) {
      c = 0xB9;  // №
    } else {
      std::fprintf(stderr, "gen_digest: no Windows-1251 form for U+%04X\n", cp);
      std::exit(3);
    }
    out += static_cast<char>(c);
  }
  return out;
}

std::vector<std::string> table(std::initializer_list<std::string_view> words) {
  std::vector<std::string> t;
  for (std::string_view w : words) t.push_back(to1251(w));
  return t;
}

// splitmix64: small, fast, and the same everywhere (unlike the standard
// distributions).
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number in [0, n).
  uint64_t below(uint64_t n) { return next() % n; }
  // True with probability percent / 100.
  bool chance(unsigned percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[below(v.size())];
  }

 private:
  uint64_t s_;
};

struct Words {
  std::vector<std::string> cyrillic = table({
      "и",           "в",         "не",        "на",        "что",     "он",       "она",
      "как",         "а",         "но",        "это",       "так",     "уже",      "вот",
      "был",         "была",      "когда",     "потом",     "сказал",  "спросил",  "ответила",
      "жена",        "муж",       "сосед",     "начальник", "кот",     "собака",   "дом",
      "работа",      "машину",    "деньги",    "утром",     "вечером", "говорит",  "думаю",
      "почему",      "зачем",     "никогда",   "сегодня",   "вчера",   "завтра",   "опять",
      "программист", "компьютер", "письмо",    "рассылка",  "выпуск",  "читатель", "Вовочка",
      "учительница", "доктор",    "пациент",   "Петрович",  "Иваныч",  "ёлка",     "Ёжик",
      "объявление",  "магазин",   "очередь",   "бабушка",   "внук",    "экзамен",  "студент",
      "профессор",   "гаишник",   "водитель",  "телефон",   "марте",   "мая",      "июня",
      "декабря",     "году",      "«Спартак»", "—",         "№",
  });
  std::vector<std::string> latin = {
      "Windows",  "Linux", "e-mail",       "OK",       "PS",  "http://www.example.ru/",
      "FAQ",      "USB",   "Ctrl+Alt+Del", "Subject:", "Re:", "admin",
      "password", "Hello", "world",        "ICQ",      "www", "mp3",
      "Fido",     "modem",
  };
  std::vector<std::string> names = table({
      "Андрей",
      "Ольга",
      "Сергей П.",
      "Наташа",
      "Mike",
      "Дмитрий",
      "Лена К.",
      "Алексей",
      "Ирина",
      "Vasya",
      "Татьяна",
      "Николай",
      "Marina",
      "Юрий",
  });
  std::vector<std::string> months = table({
      "января",
      "февраля",
      "марта",
      "апреля",
      "мая",
      "июня",
      "июля",
      "августа",
      "сентября",
      "октября",
      "ноября",
      "декабря",
  });
  std::vector<std::string> dateTails = table({
      "добавлено в архив",
      "прислал читатель",
      "новости недели",
      "итоги конкурса",
      "из почты",
      "Subject: Re: анекдот",
  });
  std::vector<std::string> closers = table({
      "PS. Пишите нам!",
      "Присылайте свои истории.",
      "До встречи в следующем выпуске.",
      "Архив рассылки: http://www.example.ru/archive/",
      "Реклама в рассылке: admin@example.ru",
  });
  std::string startMark = to1251("Рассказал(а)");
  std::string endMark = to1251("Как вам этот выпуск");
  std::string endTail = to1251("? Пишите!");
  std::string header = to1251(
      "Дайджест рассылки «Истории от читателей»\r\n"
      "Архив за много лет, выпуск за выпуском.\r\n"
      "\r\n");
  std::string quote = to1251("Цитата: ");
};

// Builds the digest a line at a time into a large buffer.
class Digest {
 public:
  Digest(std::FILE* out, uint64_t seed) : out_(out), rng_(seed) { buf_.reserve(kBuffer + 4096); }

  void raw(const std::string& bytes) { buf_ += bytes; }

  void endLine() {
    buf_ += "\r\n";
    ++lines_;
    if (buf_.size() >= kBuffer) flush();
  }

  // A line of words about `length` bytes long.
  void textLine(size_t length) {
    const size_t from = buf_.size();
    while (buf_.size() - from < length) {
      if (buf_.size() > from) buf_ += ' ';
      buf_ += rng_.chance(12) ? rng_.pick(w_.latin) : rng_.pick(w_.cyrillic);
    }
    if (rng_.chance(30)) buf_ += rng_.chance(50) ? "." : (rng_.chance(50) ? "!" : ",");
    endLine();
  }

  // One body line, of the mix that gives lines of about 23 bytes.
  void bodyLine() {
    const uint64_t r = rng_.below(100);
    if (r < 14) {
      endLine();  // empty
    } else if (r < 19) {
      buf_.append(1 + rng_.below(10), ' ');  // spaces only
      endLine();
    } else if (r < 22) {
      buf_ += w_.quote;  // a colon that is no date
      textLine(10 + rng_.below(20));
    } else if (r < 70) {
      buf_ += rng_.chance(40) ? "- " : "";
      textLine(4 + rng_.below(22));
    } else {
      textLine(30 + rng_.below(34));
    }
  }

  void dateLine() {
    buf_ += std::to_string(1 + rng_.below(28));
    buf_ += ' ';
    buf_ += rng_.pick(w_.months);
    buf_ += ": ";
    buf_ += rng_.pick(w_.dateTails);
    endLine();
  }

  // One session of about `budget` bytes.
  void session(size_t budget) {
    const size_t from = written_ + buf_.size();
    buf_ += w_.startMark;
    buf_ += ' ';
    buf_ += rng_.pick(w_.names);
    buf_ += ':';
    endLine();
    const bool dated = rng_.chance(40);
    const bool ended = rng_.chance(30);
    // The tail after a date line or the end mark takes the last part.
    const size_t bodyBudget = budget * (dated || ended ? 3 : 4) / 4;
    while (written_ + buf_.size() - from < bodyBudget) bodyLine();
    if (dated) dateLine();
    if (ended) {
      buf_ += w_.endMark;
      buf_ += w_.endTail;
      endLine();
      buf_ += rng_.pick(w_.closers);
      endLine();
    }
    while (written_ + buf_.size() - from < budget) bodyLine();
    ++sessions_;
  }

  void header() {
    buf_ += w_.header;
    lines_ += 3;
  }

  // Sessions until `size` is nearly reached, then lines of filler to make
  // the size exact.
  void fill(uint64_t size, uint64_t sessionBytes) {
    header();
    for (;;) {
      // Sessions vary from half to one and a half times the average.
      const size_t budget = sessionBytes / 2 + rng_.below(sessionBytes + 1);
      if (written_ + buf_.size() + 2 * budget + 64 > size) break;
      session(budget);
    }
    while (written_ + buf_.size() + 96 < size) bodyLine();
    const uint64_t left = size - written_ - buf_.size();
    if (left >= 2) {
      buf_.append(left - 2, '-');
      endLine();
    } else if (left == 1) {
      buf_ += '\n';  // too small a file for CR LF
      ++lines_;
    }
    flush();
  }

  uint64_t sessions() const { return sessions_; }
  uint64_t lines() const { return lines_; }

 private:
  static constexpr size_t kBuffer = 1 << 20;

  void flush() {
    if (std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size()) {
      std::fprintf(stderr, "gen_digest: write failed: %s\n", std::strerror(errno));
      std::exit(1);
    }
    written_ += buf_.size();
    buf_.clear();
  }

  std::FILE* out_;
  Rng rng_;
  Words w_;
  std::string buf_;
  uint64_t written_ = 0;
  uint64_t sessions_ = 0;
  uint64_t lines_ = 0;
};

bool parseSize(const char* text, uint64_t& size) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text) return false;
  uint64_t unit = 1;
  if (*end == 'K' || *end == 'k') unit = 1ull << 10;
  if (*end == 'M' || *end == 'm') unit = 1ull << 20;
  if (*end == 'G' || *end == 'g') unit = 1ull << 30;
  if (unit != 1) ++end;
  if (*end != '\0') return false;
  size = n * unit;
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: gen_digest OUT SIZE[K|M|G] [--seed N] [--session-bytes B]\n"
               "SIZE at least 4K, B at least 64\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  uint64_t size = 0, seed = 1, sessionBytes = 696;
  if (!parseSize(argv[2], size)) return usage();
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    const std::string opt = argv[i];
    uint64_t* value = opt == "--seed" ? &seed : opt == "--session-bytes" ? &sessionBytes : nullptr;
    if (value == nullptr || !parseSize(argv[i + 1], *value)) return usage();
  }
  if (sessionBytes < 64 || size < 4096) return usage();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "gen_digest: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  Digest digest(out, seed);
  digest.fill(size, sessionBytes);
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "gen_digest: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr, "sessions: %llu\nlines: %llu\n",
               static_cast<unsigned long long>(digest.sessions()),
               static_cast<unsigned long long>(digest.lines()));
  return 0;
}
