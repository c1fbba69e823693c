// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/bookmarks.h"

#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "commands/commands.h"
#include "commands/part_work.h"
#include "io/error.h"
#include "io/replacing_file.h"
#include "parallel/ordered_work.h"
#include "session/encoded_text.h"
#include "session/session_pass.h"
#include "session/session_window.h"
#include "session/shared_work.h"
#include "session/source.h"
#include "session/worker_state.h"

namespace sieve {
namespace {

// The first line of a bookmarks file: what it is, and in which form. The
// form 1 had no log.
constexpr std::string_view kFormat = "sieveline bookmarks 2";
constexpr std::string_view kFormatWithoutLog = "sieveline bookmarks 1";
// Far more than 10 000 bookmarks take; anything larger is none.
constexpr uintmax_t kMaxBytes = 64u << 20;

std::string absoluteFolder(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? value : "";
}

// A text as one word of the file: the bytes that would end or split a word
// (controls, spaces, bytes past ASCII), '%' and '-' as %XX; the empty text
// as "-".
std::string word(std::string_view text) {
  if (text.empty()) return "-";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string w;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F || c == '%' || c == '-') {
      w += '%';
      w += kHex[b >> 4];
      w += kHex[b & 15];
    } else {
      w += c;
    }
  }
  return w;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> unword(std::string_view w) {
  if (w == "-") return std::string();
  std::string text;
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] != '%') {
      text += w[i];
      continue;
    }
    if (i + 2 >= w.size()) return std::nullopt;
    const int hi = hexDigit(w[i + 1]), lo = hexDigit(w[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    text += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return text;
}

template <typename T>
bool number(std::string_view w, T& value, int base = 10) {
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value, base);
  return ec == std::errc() && end == w.data() + w.size() && !w.empty();
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> ws;
  size_t i = 0;
  while (i < line.size()) {
    const size_t j = line.find(' ', i);
    const size_t end = j == std::string_view::npos ? line.size() : j;
    if (end > i) ws.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return ws;
}

// Why the file is not a bookmarks file, naming the line.
struct Damage {
  std::string what;
};

// A set's line ("set START END REGEX SIZE MTIME CTIME SESSIONS"), as words.
std::optional<BookmarkSet> setOf(const std::vector<std::string_view>& w) {
  BookmarkSet set;
  const std::optional<std::string> start = unword(w[1]), end = unword(w[2]);
  if (!start || !end || (w[3] != "0" && w[3] != "1") || !number(w[4], set.size) ||
      !number(w[5], set.mtimeNs) || !number(w[6], set.ctimeNs) || !number(w[7], set.sessions) ||
      set.sessions < 0) {
    return std::nullopt;
  }
  set.marks = {*start, *end, w[3] == "1"};
  return set;
}

std::string setLine(const BookmarkSet& s) {
  return "set " + word(s.marks.startMark) + " " + word(s.marks.endMark) + " " +
         (s.marks.regex ? "1 " : "0 ") + std::to_string(s.size) + " " + std::to_string(s.mtimeNs) +
         " " + std::to_string(s.ctimeNs) + " " + std::to_string(s.sessions);
}

// Whether two sets are of one pair of marks and of one state of the source.
bool sameHead(const BookmarkSet& a, const BookmarkSet& b) {
  return a.marks == b.marks && a.size == b.size && a.mtimeNs == b.mtimeNs &&
         a.ctimeNs == b.ctimeNs && a.sessions == b.sessions;
}

// A change applied to a set: the bookmark on session k set (its hash taken
// anew when it was there) or taken off; the gone ones stay.
void applyChange(std::vector<Bookmark>& list, const BookmarkChange& c) {
  const auto at = [&c](const Bookmark& b) { return !b.gone && b.session == c.session; };
  if (c.kind == BookmarkChange::Kind::kOff) {
    std::erase_if(list, at);
    return;
  }
  const auto first = [](const Bookmark& a, const Bookmark& b) {
    if (a.gone != b.gone) return !a.gone;
    return a.session < b.session;
  };
  const Bookmark b{c.session, c.hash, false};
  const auto it = std::lower_bound(list.begin(), list.end(), b, first);
  if (it != list.end() && at(*it)) {
    it->hash = c.hash;
  } else {
    list.insert(it, b);
  }
}

BookmarkFile parse(const std::string& text) {
  BookmarkFile file;
  size_t at = 0;
  int64_t lineNo = 0;
  bool formatSeen = false, sourceSeen = false, fileSeen = false, logSeen = false;
  const auto fail = [&](const std::string& what) {
    return Damage{std::to_string(lineNo) + ": " + what};
  };
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    if (nl == std::string::npos) {
      ++lineNo;
      throw fail("the last line is not ended");  // a file cut short
    }
    const std::string_view line(text.data() + at, nl - at);
    at = nl + 1;
    ++lineNo;
    if (line.empty() || line.front() == '#') continue;
    if (!formatSeen) {
      if (line != kFormat && line != kFormatWithoutLog) {
        throw fail("not a bookmarks file of this program");
      }
      formatSeen = true;
      logSeen = line == kFormatWithoutLog;
      continue;
    }
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) throw fail("not a line of a bookmarks file");
    if (w[0] == "source" && w.size() == 2 && !sourceSeen) {
      const std::optional<std::string> path = unword(w[1]);
      if (!path || path->empty() || path->front() != '/') throw fail("no absolute path");
      file.path = *path;
      sourceSeen = true;
    } else if (w[0] == "file" && w.size() == 3 && !fileSeen) {
      if (!number(w[1], file.device) || !number(w[2], file.inode))
        throw fail("no device and inode");
      fileSeen = true;
    } else if (w[0] == "log" && w.size() == 2 && !logSeen) {
      if (w[1].size() != 16 || !number(w[1], file.log, 16)) throw fail("no number of a log");
      logSeen = true;
    } else if (w[0] == "set" && w.size() == 8) {
      std::optional<BookmarkSet> set = setOf(w);
      if (!set) throw fail("a set that does not read");
      file.sets.push_back(std::move(*set));
    } else if ((w[0] == "at" || w[0] == "gone") && w.size() == 3) {
      if (file.sets.empty()) throw fail("a bookmark before any set");
      Bookmark b;
      b.gone = w[0] == "gone";
      if (!number(w[1], b.session) || b.session < 1 || w[2].size() != 16 ||
          !number(w[2], b.hash, 16)) {
        throw fail("a bookmark that does not read");
      }
      std::vector<Bookmark>& list = file.sets.back().bookmarks;
      if (!list.empty() && !b.gone && (list.back().gone || list.back().session >= b.session)) {
        throw fail("the bookmarks out of order");
      }
      list.push_back(b);
    } else {
      throw fail("not a line of a bookmarks file");
    }
  }
  if (!formatSeen || !sourceSeen || !fileSeen) {
    lineNo = std::max<int64_t>(lineNo, 1);
    throw fail("not a bookmarks file of this program");
  }
  return file;
}

std::string hex16(uint64_t v) {
  char out[17];
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 15; i >= 0; --i) {
    out[i] = kHex[v & 15];
    v >>= 4;
  }
  out[16] = '\0';
  return out;
}

// A record of the log: its words, then a check of them (the low 32 bits of
// their XXH3 in hex), so that a record a crash left in part is known.
std::string record(const std::string& text) {
  const auto check = static_cast<uint32_t>(XXH3_64bits(text.data(), text.size()));
  return text + " " + hex16(check).substr(8) + "\n";
}

// The words of a record without its check; none when it does not hold.
std::optional<std::string_view> checked(std::string_view line) {
  const size_t space = line.rfind(' ');
  if (space == std::string_view::npos || line.size() - space - 1 != 8) return std::nullopt;
  uint32_t check = 0;
  const std::string_view text = line.substr(0, space);
  if (!number(line.substr(space + 1), check, 16) ||
      check != static_cast<uint32_t>(XXH3_64bits(text.data(), text.size()))) {
    return std::nullopt;
  }
  return text;
}

std::string changeRecord(const BookmarkChange& c) {
  return record(c.kind == BookmarkChange::Kind::kOn
                    ? "at " + std::to_string(c.session) + " " + hex16(c.hash)
                    : "off " + std::to_string(c.session));
}

// Moves a damaged file aside (NAME.damaged, NAME.damaged.1, ...), so that it
// is never written over and told once; returns its new name, empty when it
// could not be moved.
std::string keepAside(const std::string& file) {
  std::error_code ec;
  for (int n = 0; n < 1000; ++n) {
    const std::string aside = file + ".damaged" + (n == 0 ? "" : "." + std::to_string(n));
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    break;
  }
  return {};
}

// The bytes of a regular file of at most kMaxBytes; throws Damage.
std::string bytesOf(const std::string& file, const std::filesystem::file_status& status) {
  std::error_code ec;
  if (status.type() != std::filesystem::file_type::regular ||
      std::filesystem::file_size(file, ec) > kMaxBytes || ec) {
    throw Damage{"not a bookmarks file"};
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw Damage{"cannot be read"};
  return bytes.str();
}

// Applies to `file` the records of the log `text`, when its first record
// names file.log; returns how many. The last record may be cut short or not
// hold its check (a crash while it was written): it is left out. Throws
// Damage naming the line of any other that does not read.
int64_t applyLog(const std::string& log, BookmarkFile& file) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < log.size();) {
    const size_t nl = log.find('\n', at);
    if (nl == std::string::npos) break;  // cut short: the last, left out
    lines.emplace_back(log.data() + at, nl - at);
    at = nl + 1;
  }
  int64_t applied = 0;
  BookmarkSet* set = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    const auto fail = [&](const char* what) { return Damage{std::to_string(i + 1) + ": " + what}; };
    const std::optional<std::string_view> text = checked(lines[i]);
    if (!text) {
      if (last) break;
      throw fail("a record that does not hold its check");
    }
    const std::vector<std::string_view> w = words(*text);
    if (i == 0) {
      uint64_t log = 0;
      if (w.size() != 2 || w[0] != "log" || w[1].size() != 16 || !number(w[1], log, 16)) {
        throw fail("not a log of bookmarks of this program");
      }
      if (log != file.log || log == 0) return 0;  // of another write of the file
      continue;
    }
    if (w.empty()) throw fail("not a record of a log of bookmarks");
    if (w[0] == "set" && w.size() == 8) {
      std::optional<BookmarkSet> head = setOf(w);
      if (!head) throw fail("a set that does not read");
      const auto it = std::find_if(file.sets.begin(), file.sets.end(),
                                   [&](const BookmarkSet& s) { return s.marks == head->marks; });
      if (it == file.sets.end()) {
        file.sets.push_back(std::move(*head));
        set = &file.sets.back();
      } else {
        head->bookmarks = std::move(it->bookmarks);
        *it = std::move(*head);
        set = &*it;
      }
    } else if ((w[0] == "at" && w.size() == 3) || (w[0] == "off" && w.size() == 2)) {
      BookmarkChange c;
      c.kind = w[0] == "at" ? BookmarkChange::Kind::kOn : BookmarkChange::Kind::kOff;
      if (set == nullptr) throw fail("a bookmark before any set");
      if (!number(w[1], c.session) || c.session < 1 ||
          (w.size() == 3 && (w[2].size() != 16 || !number(w[2], c.hash, 16)))) {
        throw fail("a bookmark that does not read");
      }
      applyChange(set->bookmarks, c);
    } else {
      throw fail("not a record of a log of bookmarks");
    }
    ++applied;
  }
  return applied;
}

// The number of the log that goes on from the bookmarks file `file`, as the
// file says it now (its first lines); 0 when it says none or cannot be read.
uint64_t logNumberOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  for (int i = 0; i < 8 && std::getline(in, line); ++i) {
    uint64_t log = 0;
    if (line.rfind("log ", 0) == 0 && number(std::string_view(line).substr(4), log, 16)) return log;
  }
  return 0;
}

// What a failed save tells: the file it could not write, and why.
std::string saveProblemOf(const std::exception& e) {
  const auto* io = dynamic_cast<const IoError*>(&e);
  return io != nullptr && !io->path().empty() ? io->path() + ": " + e.what() : e.what();
}

// A number for a log not made before, never 0.
uint64_t newLogNumber() {
  std::random_device random;
  uint64_t n = 0;
  while (n == 0) n = (uint64_t{random()} << 32) ^ random();
  return n;
}

// The body of a session into a hash, as it stands in the source.
class HashSink final : public SessionSink {
 public:
  explicit HashSink(WorkingState& ws) : ws_(ws), state_(XXH3_createState(), &XXH3_freeState) {
    if (!state_) throw std::bad_alloc();
  }
  void restart() { XXH3_64bits_reset(state_.get()); }
  SessionHash digest() const { return XXH3_64bits_digest(state_.get()); }

  ReadOn run(std::string_view lines, uint64_t) override {
    add(lines);
    return ReadOn::kYes;
  }
  ReadOn line(const BodyLine& line) override {
    if (line.kept == nullptr) {
      add(line.text);
      add(endingBytes(line.ending));
    } else if (!line.kept->cut) {
      add(line.kept->text);
      add(endingBytes(line.kept->ending));
    } else {
      keptText(ws_, *line.kept, [this](std::string_view piece) { add(piece); });
      add(endingBytes(line.kept->ending));
    }
    return ReadOn::kYes;
  }
  // A read past the end holds no text.
  ReadOn pastEnd(int64_t) override { return ReadOn::kYes; }

 private:
  void add(std::string_view bytes) { XXH3_64bits_update(state_.get(), bytes.data(), bytes.size()); }

  WorkingState& ws_;
  std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state_;
};

// The sessions one after another, each hashed: their windows are cut as the
// export cuts them with no offset.
class HashPass {
 public:
  HashPass(WorkingState& ws, const WindowTable& table, const StopTest& stops, int64_t firstLine)
      : table_(table), cursor_(ws, stops, SessionCursor::linesBackFor(0), firstLine), sink_(ws) {}

  SessionHash of(int64_t k) {
    const LineRange w = exportWindow(table_, k);
    sink_.restart();
    if (w.readCount() > 0) {
      cursor_.goTo(w.skipCount() <= 0 ? 1 : w.skipCount() + 1);
      cursor_.readBody(w.readCount(), sink_, BodyRuns::kPlain, PastEnd::kEmptyLines);
    }
    return sink_.digest();
  }

 private:
  const WindowTable table_;
  SessionCursor cursor_;
  HashSink sink_;
};

WindowTable noOffsetTable(const WorkingState& st) {
  return {st.table.sessStart, st.table.sessTotal, st.table.lineEnd, 0};
}

using Hashes = std::vector<SessionHash>;
struct GroupDone {};

// Whether it was shared; when not, `hashes` is as it was.
bool hashShared(WorkingState& st, Window& win, const StopTest& stops, Hashes& hashes) {
  const uint64_t size = static_cast<uint64_t>(st.source.srcFile.identity().size);
  const unsigned workers = workerCount(st);
  const std::vector<SessionGroup> groups =
      sessionGroups(st.table, canResume(st) ? partBytes(size, workers) : 0, size);
  if (groups.empty()) return false;
  // Each group's point must lie at or before its first session's start-mark
  // line, where the window without an offset begins.
  for (const SessionGroup& g : groups) {
    if (g.from.line > st.table.sessStart[g.first]) return false;
  }
  constexpr size_t kPiece = 8192;
  using Work = OrderedWork<Hashes, GroupDone>;
  return shareSessions<Hashes, GroupDone>(
      st, win, groups, workers, {2 * size_t{workers}, 4 * kPiece}, [](WorkingState&) {},
      [&](const SessionGroup& group, WorkingState& ws, Work::Out& out) {
        HashPass pass(ws, noOffsetTable(st), stops, group.from.line);
        PieceFiller pieces(out, kPiece);
        for (int64_t k = group.first; k <= group.last; ++k) pieces.add(pass.of(k));
        pieces.finish();
        return GroupDone{};
      },
      [&](size_t, const Hashes& piece) { hashes.insert(hashes.end(), piece.begin(), piece.end()); },
      [](const SessionGroup&, GroupDone&) {});
}

// The hashes in the scan's pass: each worker hashes its part's sessions,
// their windows cut by a table of the part's own start-mark lines and the
// next one its tail found (or the text's end); they are the ones
// sessionHashes gives, appended in order.
class HashesInScan final : public PartWorkOf<Hashes> {
 public:
  PartReach reach() const override { return PartReach::kThroughTail; }
  void begin(WorkingState& st) override {
    stops_.emplace(stopTestFor(st));
    hashes.clear();
  }

  Hashes hashes;

 private:
  Hashes work(WorkingState& ws, const ScannedPart& part, PartBlocks&) const override {
    const std::vector<int64_t>& marks = *part.marks;
    const auto n = static_cast<int64_t>(marks.size());
    TableOfPart table;
    for (int64_t j = 1; j <= n; ++j) table.starts.set(j, marks[static_cast<size_t>(j - 1)]);
    if (part.tail.nextFound) {
      table.starts.set(n + 1, part.lines + part.tail.lines);
      table.sessions = n + 1;
    } else {
      table.sessions = n;
      table.lineEnd = part.lines + part.tail.lines + 1;
    }
    ws.source.srcFile.seek(part.begin);
    HashPass pass(ws, table.windows(), *stops_, 1);
    Hashes h;
    h.reserve(static_cast<size_t>(n));
    for (int64_t j = 1; j <= n; ++j) h.push_back(pass.of(j));
    return h;
  }
  void fold(WorkingState&, Hashes& part, int64_t) override {
    hashes.insert(hashes.end(), part.begin(), part.end());
  }

  std::optional<StopTest> stops_;  // made once the scan has its marks
};

// Whether every bookmark has its text on the session `shift` numbers on
// from its own, by the hashes of every session: movedAsTheTable's answer
// for the table the hashes were made with, without reading.
bool shiftedAsTheTable(const WorkingState& st, std::vector<Bookmark>& bookmarks,
                       const Hashes& hashes, int64_t shift, Relocation& r) {
  if (std::any_of(bookmarks.begin(), bookmarks.end(), [](const Bookmark& b) { return b.gone; }))
    return false;
  for (const Bookmark& b : bookmarks) {
    const int64_t k = b.session + shift;
    if (k < 1 || k > st.table.sessTotal || hashes[static_cast<size_t>(k - 1)] != b.hash)
      return false;
  }
  for (Bookmark& b : bookmarks) {
    b.session += shift;
    if (shift != 0) ++r.moved;
  }
  return true;
}

// A small buffer for reading one session here and there: the most a
// session's read takes beyond its own bytes.
constexpr size_t kProbeBuffer = 4096;
// Bookmarks a worker looks at in one go.
constexpr size_t kProbeChunk = 256;

// Whether bookmarks [from, to) each have their text on the session `shift`
// numbers on from their own, and not on any of the `twinsBelow` sessions
// after that one, read through `ws`'s source, each from its resume point
// through a buffer of its own.
bool holdTheirTexts(const WorkingState& st, WorkingState& ws, const StopTest& stops,
                    const std::vector<Bookmark>& bookmarks, size_t from, size_t to, int64_t shift,
                    int64_t twinsBelow) {
  WorkingState small(kProbeBuffer);
  small.source.srcFile.attach(ws.source.srcFile);
  small.source.srcPath = st.source.srcPath;
  small.settings.keptLineLimit = st.settings.keptLineLimit;
  small.settings.encoding = st.settings.encoding;
  for (size_t i = from; i < to; ++i) {
    const int64_t k = bookmarks[i].session + shift;
    if (k < 1 || k > st.table.sessTotal) return false;
    ResumeIndex::Point p;
    if (!st.table.resume.pointFor(k, p) || p.line > st.table.sessStart[k]) p = {};
    small.source.srcFile.seek(p.offset);
    HashPass pass(small, noOffsetTable(st), stops, p.line < 1 ? 1 : p.line);
    if (pass.of(k) != bookmarks[i].hash) return false;
    const int64_t last = std::min(k + twinsBelow, st.table.sessTotal);
    for (int64_t j = k + 1; j <= last; ++j) {
      if (pass.of(j) == bookmarks[i].hash) return false;
    }
  }
  return true;
}

struct ChunkHolds {
  bool holds = true;
};

// Whether every bookmark has its text on the session `shift` numbers on
// from its own, as when sessions were only inserted or removed above them
// all (and none is gone): then they are moved so, with `r` counting them,
// and the other sessions are not read. Only those sessions are read, by
// st's workers when there are several. Else nothing changes.
bool movedAsTheTable(WorkingState& st, Window& win, std::vector<Bookmark>& bookmarks, int64_t shift,
                     Relocation& r, int64_t twinsBelow = 0) {
  // A gone bookmark is looked for again among all the sessions.
  if (!canResume(st) ||
      std::any_of(bookmarks.begin(), bookmarks.end(), [](const Bookmark& b) { return b.gone; }))
    return false;
  const StopTest stops = stopTestFor(st);
  const size_t chunks = (bookmarks.size() + kProbeChunk - 1) / kProbeChunk;
  const unsigned workers = workerCount(st);
  const uint64_t size = static_cast<uint64_t>(st.source.srcFile.identity().size);
  bool holds = true;
  const auto chunkOf = [&](size_t c, WorkingState& ws) {
    return holdTheirTexts(st, ws, stops, bookmarks, c * kProbeChunk,
                          std::min(bookmarks.size(), (c + 1) * kProbeChunk), shift, twinsBelow);
  };
  const bool shared = workers > 1 && chunks > 1 &&
                      shareWork<int, ChunkHolds>(
                          st, win, chunks, workers, {2 * size_t{workers}, 1}, [](WorkingState&) {},
                          [&](size_t c, WorkingState& ws, OrderedWork<int, ChunkHolds>::Out&) {
                            return ChunkHolds{chunkOf(c, ws)};
                          },
                          [](size_t, const int&) {},
                          [&](size_t, ChunkHolds& done) {
                            holds = holds && done.holds;
                            return holds;  // one that does not hold ends it
                          },
                          [&](size_t c) { return size * (c + 1) / chunks; });
  if (!shared) {
    for (size_t c = 0; c < chunks && holds; ++c) holds = chunkOf(c, st);
  }
  if (!holds) return false;
  for (Bookmark& b : bookmarks) {
    b.session += shift;
    if (shift != 0) ++r.moved;
  }
  return true;
}

// The bookmarks file in `folder` of a source that was moved: one that
// names another path, which no longer leads to the file of `id`'s device
// and inode. Its path goes into `path`; empty when there is none.
std::string movedSourcesFile(const std::string& folder, const FileIdentity& id, std::string& path) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".txt" || !entry.is_regular_file(ec)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line, named;
    // The source and the file come first, after the comment.
    for (int i = 0; i < 8 && std::getline(in, line); ++i) {
      if (line.rfind("source ", 0) == 0) named = unword(line.substr(7)).value_or("");
      if (line.rfind("file ", 0) != 0) continue;
      const std::vector<std::string_view> w = words(line);
      uint64_t device = 0, inode = 0;
      if (w.size() == 3 && number(w[1], device) && number(w[2], inode) && !named.empty() &&
          device == static_cast<uint64_t>(id.device) && inode == static_cast<uint64_t>(id.inode)) {
        const FileIdentity there = identityOf(named);
        if (there.device != id.device || there.inode != id.inode) {
          path = named;
          return entry.path().string();
        }
      }
      break;
    }
  }
  return {};
}

// The source's path as the bookmarks name it, and whether it is a file
// that can have them (not a copy of standard input).
std::string sourcePathOf(const WorkingState& st) {
  if (!st.source.chosenName.empty() && st.source.srcName == st.source.chosenName) return {};
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(sourceName(st), ec);
  return ec ? std::string() : p.lexically_normal().string();
}

}  // namespace

BookmarkMarks bookmarkMarksOf(const WorkingState& st) {
  return {st.settings.startMark, st.settings.endMark, st.settings.marksAreRegex};
}

std::string bookmarksFolder() {
  std::string folder = absoluteFolder("XDG_STATE_HOME");
  if (folder.empty()) {
    const std::string home = absoluteFolder("HOME");
    if (home.empty()) return {};
    folder = home + "/.local/state";
  }
  return folder + "/sieveline/bookmarks";
}

std::string bookmarksFileName(const std::string& folder, const std::string& path) {
  return folder + "/" + hex16(XXH3_64bits(path.data(), path.size())) + ".txt";
}

std::string bookmarksLogName(const std::string& file) {
  return std::filesystem::path(file).replace_extension(".log").string();
}

BookmarksRead readBookmarks(const std::string& file, const std::string& sourcePath) {
  BookmarksRead read;
  std::error_code ec;
  const std::string logFile = bookmarksLogName(file);
  const std::filesystem::file_status logStatus = std::filesystem::symlink_status(logFile, ec);
  read.logFound = logStatus.type() != std::filesystem::file_type::not_found;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return read;
  try {
    read.file = parse(bytesOf(file, status));
    if (read.file.path != sourcePath) throw Damage{"the bookmarks of another file"};
  } catch (const Damage& d) {
    read.file = {};
    read.problem = d.what;
    // Kept aside under a name of its own: never written over, told once.
    read.keptAs = keepAside(file);
    return read;
  }
  if (!read.logFound || read.file.log == 0) return read;
  BookmarkFile withLog = read.file;
  try {
    read.logRecords = applyLog(bytesOf(logFile, logStatus), withLog);
    read.file = std::move(withLog);
  } catch (const Damage& d) {
    read.logProblem = d.what;
    read.logKeptAs = keepAside(logFile);
  }
  return read;
}

void writeBookmarks(const std::string& file, const BookmarkFile& bookmarks, const DiskSync& sync) {
  std::string text =
      "# Sieveline's bookmarks of one file: each on the session whose text has\n"
      "# the hash, by its number when last found. Removing this file forgets them.\n";
  text += std::string(kFormat) + "\n";
  text += "source " + word(bookmarks.path) + "\n";
  text += "file " + std::to_string(bookmarks.device) + " " + std::to_string(bookmarks.inode) + "\n";
  if (bookmarks.log != 0) text += "log " + hex16(bookmarks.log) + "\n";
  for (const BookmarkSet& s : bookmarks.sets) {
    text += setLine(s) + "\n";
    // A line a bookmark, made in place: ten thousand of them are written at
    // each fold of the log.
    text.reserve(text.size() + s.bookmarks.size() * 40);
    char line[64];
    for (const Bookmark& b : s.bookmarks) {
      char* at = line;
      const std::string_view kind = b.gone ? "gone " : "at ";
      at = std::copy(kind.begin(), kind.end(), at);
      at = std::to_chars(at, line + sizeof line, b.session).ptr;
      *at++ = ' ';
      for (int shift = 60; shift >= 0; shift -= 4)
        *at++ = "0123456789abcdef"[(b.hash >> shift) & 15];
      *at++ = '\n';
      text.append(line, at);
    }
  }
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  ReplacingFile out(sync);
  out.open(file);
  out.write(text.data(), text.size());
  // The reader's own: nothing makes them again, so they are on the disk
  // before this returns.
  out.commit(Durability::kSynced);
}

std::vector<SessionHash> sessionHashes(WorkingState& st, Window& win) {
  const StopTest stops = stopTestFor(st);
  Hashes hashes;
  hashes.reserve(static_cast<size_t>(st.table.sessTotal));
  if (st.table.sessTotal == 0) return hashes;
  reportReads(st, win);
  if (workerCount(st) <= 1 || !hashShared(st, win, stops, hashes)) {
    st.source.srcFile.seek(0);
    HashPass pass(st, noOffsetTable(st), stops, 1);
    for (int64_t k = 1; k <= st.table.sessTotal; ++k) hashes.push_back(pass.of(k));
  }
  return hashes;
}

ScanRun scanHashing(WorkingState& st, Window& win, const StartMarkField& field,
                    std::vector<SessionHash>& hashes) {
  HashesInScan hashing;
  const ScanRun run = scanWith(st, win, field, hashing);
  hashes.clear();
  if (run == ScanRun::kShared) hashes = std::move(hashing.hashes);
  return run;
}

SessionHash sessionHash(WorkingState& st, int64_t k) {
  const StopTest stops = stopTestFor(st);
  ResumeIndex::Point p;
  if (!canResume(st) || !st.table.resume.pointFor(k, p) || p.line > st.table.sessStart[k]) p = {};
  st.source.srcFile.seek(p.offset);
  HashPass pass(st, noOffsetTable(st), stops, p.line < 1 ? 1 : p.line);
  return pass.of(k);
}

Relocation relocate(std::vector<Bookmark>& bookmarks, const std::vector<SessionHash>& hashes,
                    int64_t sessionsBefore) {
  const int64_t noClue = static_cast<int64_t>(hashes.size()) - sessionsBefore;
  Relocation r;
  // The sessions of each text a bookmark holds, ascending.
  std::unordered_map<SessionHash, std::vector<int64_t>> where;
  std::unordered_map<SessionHash, int> holders;
  for (const Bookmark& b : bookmarks) {
    where.try_emplace(b.hash);
    ++holders[b.hash];
  }
  for (size_t i = 0; i < hashes.size(); ++i) {
    const auto it = where.find(hashes[i]);
    if (it != where.end()) it->second.push_back(static_cast<int64_t>(i) + 1);
  }
  std::vector<Bookmark> old = bookmarks;
  std::sort(old.begin(), old.end(),
            [](const Bookmark& a, const Bookmark& b) { return a.session < b.session; });
  std::vector<int64_t> placed(old.size(), 0);  // 0: not placed
  std::unordered_set<int64_t> taken;
  // First the bookmarks whose text is the only one of its kind: they say how
  // far the sessions around them moved.
  std::vector<std::pair<int64_t, int64_t>> shifts;  // old number, how far it moved
  for (size_t i = 0; i < old.size(); ++i) {
    const std::vector<int64_t>& at = where[old[i].hash];
    if (at.size() == 1 && holders[old[i].hash] == 1) {
      placed[i] = at.front();
      taken.insert(at.front());
      shifts.emplace_back(old[i].session, at.front() - old[i].session);
    }
  }
  const auto shiftNear = [&](int64_t k) -> int64_t {
    if (shifts.empty()) return noClue;
    auto it = std::lower_bound(shifts.begin(), shifts.end(), std::make_pair(k, INT64_MIN));
    if (it == shifts.end()) return std::prev(it)->second;
    if (it == shifts.begin()) return it->second;
    const auto before = std::prev(it);
    return k - before->first <= it->first - k ? before->second : it->second;
  };
  // Then the others, on the free session of their text nearest where their
  // neighbours say they went.
  for (size_t i = 0; i < old.size(); ++i) {
    if (placed[i] != 0) continue;
    const int64_t target = old[i].session + shiftNear(old[i].session);
    int64_t best = 0;
    for (const int64_t k : where[old[i].hash]) {
      if (taken.count(k) != 0) continue;
      if (best == 0 || std::llabs(k - target) < std::llabs(best - target)) best = k;
    }
    if (best != 0) {
      placed[i] = best;
      taken.insert(best);
    }
  }
  bookmarks.clear();
  std::vector<Bookmark> gone;
  for (size_t i = 0; i < old.size(); ++i) {
    Bookmark b = old[i];
    if (placed[i] == 0) {
      if (!b.gone) ++r.lost;
      b.gone = true;
      gone.push_back(b);
      continue;
    }
    if (b.gone) {
      ++r.back;
    } else if (placed[i] != b.session) {
      ++r.moved;
    }
    b.session = placed[i];
    b.gone = false;
    bookmarks.push_back(b);
  }
  std::sort(bookmarks.begin(), bookmarks.end(),
            [](const Bookmark& a, const Bookmark& b) { return a.session < b.session; });
  bookmarks.insert(bookmarks.end(), gone.begin(), gone.end());
  return r;
}

std::vector<ShownText> placedNotes(const BookmarksPlaced& placed) {
  std::vector<ShownText> notes;
  if (!placed.problem.empty()) {
    const std::string aside = placed.keptAs.empty() ? "?" : placed.keptAs;
    notes.push_back(ShownText("The bookmarks file was damaged (")
                        .addValue(placed.problem)
                        .add("); it was kept aside as ")
                        .addFileName(aside)
                        .add(", and the bookmarks start anew"));
  }
  if (!placed.logProblem.empty()) {
    const std::string aside = placed.logKeptAs.empty() ? "?" : placed.logKeptAs;
    notes.push_back(ShownText("The bookmarks' log of changes was damaged (")
                        .addValue(placed.logProblem)
                        .add("); it was kept aside as ")
                        .addFileName(aside)
                        .add(", and the bookmarks are as they were last saved whole"));
  }
  const Relocation& r = placed.relocation;
  if (r.moved + r.back > 0) {
    notes.push_back(ShownText()
                        .addValue(std::to_string(r.moved + r.back))
                        .add(" bookmarks moved with their sessions' texts"));
  }
  if (r.lost > 0) {
    notes.push_back(
        ShownText()
            .addValue(std::to_string(r.lost))
            .add(" bookmarks are gone: their sessions' texts are no longer in the file"));
  }
  if (!placed.saveProblem.empty()) {
    notes.push_back(ShownText("The bookmarks could not be saved: ").addValue(placed.saveProblem));
  }
  return notes;
}

bool Bookmarks::areOf(const WorkingState& st) const {
  return !source_.empty() && source_ == sourcePathOf(st) && sessions_ == st.table.sessTotal &&
         marks_ == bookmarkMarksOf(st) && scanned_ == st.table.scannedFile &&
         tableIsOfChosenFile(st);
}

const BookmarkSet* Bookmarks::setOrNull() const {
  return set_ < book_.sets.size() ? &book_.sets[set_] : nullptr;
}

BookmarkSet& Bookmarks::set() {
  if (set_ >= book_.sets.size()) {
    book_.sets.push_back(BookmarkSet{marks_, 0, 0, 0, 0, {}});
    set_ = book_.sets.size() - 1;
  }
  BookmarkSet& s = book_.sets[set_];
  s.size = static_cast<uint64_t>(lasting_.size);
  s.mtimeNs = lasting_.mtimeNs;
  s.ctimeNs = lasting_.ctimeNs;
  s.sessions = sessions_;
  return s;
}

BookmarksPlaced Bookmarks::place(WorkingState& st, Window& win) {
  BookmarksPlaced placed;
  source_.clear();
  set_ = SIZE_MAX;
  book_ = {};
  file_.clear();
  log_.close();
  logged_ = 0;
  loggedSet_.reset();
  logFollows_ = false;
  bool foldLog = false;
  if (!tableIsOfChosenFile(st)) return placed;
  const std::string path = sourcePathOf(st);
  if (path.empty()) return placed;
  const FileIdentity named = identityOf(sourceName(st));
  // The table is the scanned file's; the file the bookmarks follow is the
  // one the source is named by (a compressed source's copy is made anew at
  // each choice, the file it was made from stays the same).
  scanned_ = st.table.scannedFile;
  lasting_ = st.source.srcName.empty() ? st.table.scannedFile : named;
  const FileIdentity& lasting = lasting_;
  movedFrom_.clear();
  if (!folder_.empty()) {
    file_ = bookmarksFileName(folder_, path);
    // A source moved to another path keeps its bookmarks: found by its
    // device and inode in the file of the path it had.
    std::string from = file_, owner = path;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) {
      std::string before;
      if (std::string moved = movedSourcesFile(folder_, lasting, before); !moved.empty()) {
        from = moved;
        owner = before;
        movedFrom_ = moved;
      }
    }
    BookmarksRead read = readBookmarks(from, owner);
    placed.problem = std::move(read.problem);
    placed.keptAs = std::move(read.keptAs);
    placed.logProblem = std::move(read.logProblem);
    placed.logKeptAs = std::move(read.logKeptAs);
    book_ = std::move(read.file);
    if (!placed.problem.empty()) movedFrom_.clear();
    // A log is folded into the file: the next toggle begins a new one.
    foldLog = read.logFound;
  }
  const bool sameFile = book_.device == static_cast<uint64_t>(lasting.device) &&
                        book_.inode == static_cast<uint64_t>(lasting.inode);
  book_.path = path;
  book_.device = static_cast<uint64_t>(lasting.device);
  book_.inode = static_cast<uint64_t>(lasting.inode);
  source_ = path;
  marks_ = bookmarkMarksOf(st);
  sessions_ = st.table.sessTotal;
  for (size_t i = 0; i < book_.sets.size(); ++i) {
    if (book_.sets[i].marks == marks_) set_ = i;
  }
  // A log goes on from the file at file_ only (not from a moved source's
  // file, nor from one that was damaged).
  logFollows_ = book_.log != 0 && movedFrom_.empty();
  BookmarkSet* s = set_ < book_.sets.size() ? &book_.sets[set_] : nullptr;
  const auto folded = [&] {
    if (foldLog) saveWhole(&placed.saveProblem);
    return placed;
  };
  if (s == nullptr || s->bookmarks.empty()) return folded();
  if (sameFile && s->size == static_cast<uint64_t>(lasting.size) && s->mtimeNs == lasting.mtimeNs &&
      s->ctimeNs == lasting.ctimeNs && s->sessions == st.table.sessTotal) {
    return folded();  // as they were
  }
  placed.read = true;
  const int64_t shift = st.table.sessTotal - s->sessions;
  if (!prehashed_.empty() && prehashedOf_ == st.table.scannedFile &&
      prehashed_.size() == static_cast<size_t>(st.table.sessTotal)) {
    // Made in the scan's pass: nothing more is read.
    if (!shiftedAsTheTable(st, s->bookmarks, prehashed_, shift, placed.relocation)) {
      placed.allRead = true;
      placed.relocation = relocate(s->bookmarks, prehashed_, s->sessions);
    }
  } else {
    openSource(st);
    const FileIdentity start = st.source.srcFile.identity();
    // Sessions inserted or removed above them all shift the bookmarks as
    // the number of sessions changed; sessions appended below, the usual
    // growth of a log, change the number but shift none of them.
    // Where no bookmark's text is the only one of its kind, finding them
    // again looks from their numbers shifted by the count, so a twin below
    // one, nearer that, would win: those sessions are read on in the same
    // pass, and a twin found hashes every session. Where they would be as
    // many as all the sessions, every session is hashed at once.
    const int64_t twins = 2 * shift - 1;
    const bool found =
        movedAsTheTable(st, win, s->bookmarks, shift, placed.relocation) ||
        (shift > 0 &&
         static_cast<int64_t>(s->bookmarks.size()) * (twins + 1) < st.table.sessTotal &&
         movedAsTheTable(st, win, s->bookmarks, 0, placed.relocation, twins));
    if (!found) {
      const std::vector<SessionHash> hashes = sessionHashes(st, win);
      placed.allRead = true;
      placed.relocation = relocate(s->bookmarks, hashes, s->sessions);
    }
    requireSourceUnchanged(st, start);
    closeSource(st);
  }
  prehashed_ = {};
  s->size = static_cast<uint64_t>(lasting.size);
  s->mtimeNs = lasting.mtimeNs;
  s->ctimeNs = lasting.ctimeNs;
  s->sessions = st.table.sessTotal;
  saveWhole(&placed.saveProblem);
  return placed;
}

bool Bookmarks::hashesEverySession(const WorkingState& st) const {
  if (folder_.empty()) return false;
  const std::string path = sourcePathOf(st);
  if (path.empty()) return false;
  // Read as place() reads it, but left where it is whatever it holds: a
  // damaged file is place()'s to keep aside and tell.
  BookmarkFile file;
  try {
    std::error_code ec;
    const std::string name = bookmarksFileName(folder_, path);
    if (!std::filesystem::is_regular_file(name, ec) ||
        std::filesystem::file_size(name, ec) > kMaxBytes || ec) {
      return false;
    }
    std::ifstream in(name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) return false;
    file = parse(bytes.str());
  } catch (const Damage&) {
    return false;
  }
  const FileIdentity now = identityOf(sourceName(st));
  const BookmarkMarks marks = bookmarkMarksOf(st);
  for (const BookmarkSet& set : file.sets) {
    if (!(set.marks == marks)) continue;
    // With none gone, the bookmarks' own sessions shifted as the table are
    // looked at first, which costs far less than hashing every session
    // would.
    const bool oneGone = std::any_of(set.bookmarks.begin(), set.bookmarks.end(),
                                     [](const Bookmark& b) { return b.gone; });
    return oneGone && (file.device != static_cast<uint64_t>(now.device) ||
                       file.inode != static_cast<uint64_t>(now.inode) ||
                       set.size != static_cast<uint64_t>(now.size) || set.mtimeNs != now.mtimeNs ||
                       set.ctimeNs != now.ctimeNs);
  }
  return false;
}

void Bookmarks::scan(WorkingState& st, Window& win, const StartMarkField& field) {
  prehashed_.clear();
  if (!hashesEverySession(st)) {
    sieve::scan(st, win, field);
    return;
  }
  std::vector<SessionHash> hashes;
  if (scanHashing(st, win, field, hashes) == ScanRun::kShared) {
    prehashed_ = std::move(hashes);
    prehashedOf_ = st.table.scannedFile;
  }
}

bool Bookmarks::has(int64_t k) const {
  const BookmarkSet* s = setOrNull();
  if (s == nullptr) return false;
  const auto end = std::find_if(s->bookmarks.begin(), s->bookmarks.end(),
                                [](const Bookmark& b) { return b.gone; });
  return std::binary_search(
      s->bookmarks.begin(), end, Bookmark{k, 0, false},
      [](const Bookmark& a, const Bookmark& b) { return a.session < b.session; });
}

bool Bookmarks::toggle(WorkingState& st, int64_t k, std::string* saveProblem) {
  if (!areOf(st) || k < 1 || k > st.table.sessTotal) return false;
  const bool wasSet = has(k);
  SessionHash hash = 0;
  if (!wasSet) {
    openSource(st);
    hash = sessionHash(st, k);
    closeSource(st);
  }
  const BookmarkChange change{wasSet ? BookmarkChange::Kind::kOff : BookmarkChange::Kind::kOn, k,
                              hash};
  applyChange(set().bookmarks, change);
  saveChange(change, saveProblem);
  return !wasSet;
}

std::optional<int64_t> Bookmarks::after(int64_t k) const {
  const BookmarkSet* s = setOrNull();
  if (s == nullptr) return std::nullopt;
  for (const Bookmark& b : s->bookmarks) {
    if (!b.gone && b.session > k) return b.session;
  }
  return std::nullopt;
}

std::optional<int64_t> Bookmarks::before(int64_t k) const {
  const BookmarkSet* s = setOrNull();
  if (s == nullptr) return std::nullopt;
  std::optional<int64_t> found;
  for (const Bookmark& b : s->bookmarks) {
    if (!b.gone && b.session < k) found = b.session;
  }
  return found;
}

std::vector<int64_t> Bookmarks::sessions() const {
  std::vector<int64_t> out;
  if (const BookmarkSet* s = setOrNull()) {
    for (const Bookmark& b : s->bookmarks) {
      if (!b.gone) out.push_back(b.session);
    }
  }
  return out;
}

std::vector<Bookmark> Bookmarks::gone() const {
  std::vector<Bookmark> out;
  if (const BookmarkSet* s = setOrNull()) {
    for (const Bookmark& b : s->bookmarks) {
      if (b.gone) out.push_back(b);
    }
  }
  return out;
}

void Bookmarks::saveWhole(std::string* problem) {
  if (file_.empty()) return;
  log_.close();
  logged_ = 0;
  loggedSet_.reset();
  logFollows_ = false;
  try {
    book_.log = newLogNumber();
    writeBookmarks(file_, book_, *sync_);
    logFollows_ = true;
    // The log before is of another number: never read again, and removed.
    std::error_code ec;
    std::filesystem::remove(bookmarksLogName(file_), ec);
    // Written under the source's new path: the files of its old one go.
    if (!movedFrom_.empty()) {
      std::filesystem::remove(movedFrom_, ec);
      std::filesystem::remove(bookmarksLogName(movedFrom_), ec);
    }
    movedFrom_.clear();
  } catch (const std::exception& e) {
    // Bookmarks are the reader's own: the failure is said, the work goes on,
    // and they are held until the next change is written.
    if (problem != nullptr) *problem = saveProblemOf(e);
  }
}

void Bookmarks::saveChange(const BookmarkChange& change, std::string* problem) {
  if (file_.empty()) return;
  // Another run of the program may have written the whole file since (and
  // removed the log), or begun a log of its own: then this one writes it
  // whole, as it would have before the log.
  if (!logFollows_ || logged_ >= kBookmarksLogMost || (log_.isOpen() && !log_.named()) ||
      (!log_.isOpen() && logNumberOf(file_) != book_.log)) {
    saveWhole(problem);
    return;
  }
  const BookmarkSet& s = book_.sets[set_];
  std::string records;
  try {
    if (!log_.isOpen()) {
      if (!log_.create(bookmarksLogName(file_))) {
        saveWhole(problem);
        return;
      }
      records = record("log " + hex16(book_.log));
    }
    // The set the change is of, as it stands now, when the log says another.
    if (!loggedSet_ || !sameHead(*loggedSet_, s)) records += record(setLine(s));
    records += changeRecord(change);
    log_.append(records);
  } catch (const std::exception& e) {
    // What the log holds now is not known: the next change writes the whole
    // file, this one with it.
    log_.close();
    logFollows_ = false;
    if (problem != nullptr) *problem = saveProblemOf(e);
    return;
  }
  loggedSet_ = BookmarkSet{s.marks, s.size, s.mtimeNs, s.ctimeNs, s.sessions, {}};
  ++logged_;
}

}  // namespace sieve
