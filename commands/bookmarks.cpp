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
#include <sstream>
#include <unordered_map>
#include <unordered_set>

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

// The first line of a bookmarks file: what it is, and in which form.
constexpr std::string_view kFormat = "sieveline bookmarks 1";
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

BookmarkFile parse(const std::string& text) {
  BookmarkFile file;
  size_t at = 0;
  int64_t lineNo = 0;
  bool formatSeen = false, sourceSeen = false, fileSeen = false;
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
      if (line != kFormat) throw fail("not a bookmarks file of this program");
      formatSeen = true;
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
    } else if (w[0] == "set" && w.size() == 8) {
      BookmarkSet set;
      const std::optional<std::string> start = unword(w[1]), end = unword(w[2]);
      if (!start || !end || (w[3] != "0" && w[3] != "1") || !number(w[4], set.size) ||
          !number(w[5], set.mtimeNs) || !number(w[6], set.ctimeNs) || !number(w[7], set.sessions) ||
          set.sessions < 0) {
        throw fail("a set that does not read");
      }
      set.marks = {*start, *end, w[3] == "1"};
      file.sets.push_back(std::move(set));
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

// A small buffer for reading one session here and there: the most a
// session's read takes beyond its own bytes.
constexpr size_t kProbeBuffer = 4096;
// Bookmarks a worker looks at in one go.
constexpr size_t kProbeChunk = 256;

// Whether bookmarks [from, to) each have their text on the session `shift`
// numbers on from their own, read through `ws`'s source, each from its
// resume point through a buffer of its own.
bool holdTheirTexts(const WorkingState& st, WorkingState& ws, const StopTest& stops,
                    const std::vector<Bookmark>& bookmarks, size_t from, size_t to, int64_t shift) {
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
                     Relocation& r) {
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
                          std::min(bookmarks.size(), (c + 1) * kProbeChunk), shift);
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

BookmarksRead readBookmarks(const std::string& file, const std::string& sourcePath) {
  BookmarksRead read;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return read;
  try {
    if (status.type() != std::filesystem::file_type::regular ||
        std::filesystem::file_size(file, ec) > kMaxBytes || ec) {
      throw Damage{"not a bookmarks file"};
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) throw Damage{"cannot be read"};
    read.file = parse(bytes.str());
    if (read.file.path != sourcePath) throw Damage{"the bookmarks of another file"};
  } catch (const Damage& d) {
    read.file = {};
    read.problem = d.what;
    // Kept aside under a name of its own: never written over, told once.
    for (int n = 0; n < 1000; ++n) {
      const std::string aside = file + ".damaged" + (n == 0 ? "" : "." + std::to_string(n));
      if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
      if (::rename(file.c_str(), aside.c_str()) == 0) read.keptAs = aside;
      break;
    }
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
  for (const BookmarkSet& s : bookmarks.sets) {
    text += "set " + word(s.marks.startMark) + " " + word(s.marks.endMark) + " " +
            (s.marks.regex ? "1 " : "0 ") + std::to_string(s.size) + " " +
            std::to_string(s.mtimeNs) + " " + std::to_string(s.ctimeNs) + " " +
            std::to_string(s.sessions) + "\n";
    // A line a bookmark, made in place: ten thousand of them are written at
    // every toggle.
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
    book_ = std::move(read.file);
    if (!placed.problem.empty()) movedFrom_.clear();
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
  BookmarkSet* s = set_ < book_.sets.size() ? &book_.sets[set_] : nullptr;
  if (s == nullptr || s->bookmarks.empty()) return placed;
  if (sameFile && s->size == static_cast<uint64_t>(lasting.size) && s->mtimeNs == lasting.mtimeNs &&
      s->ctimeNs == lasting.ctimeNs && s->sessions == st.table.sessTotal) {
    return placed;  // as they were
  }
  openSource(st);
  const FileIdentity start = st.source.srcFile.identity();
  placed.read = true;
  if (!movedAsTheTable(st, win, s->bookmarks, st.table.sessTotal - s->sessions,
                       placed.relocation)) {
    const std::vector<SessionHash> hashes = sessionHashes(st, win);
    placed.allRead = true;
    placed.relocation = relocate(s->bookmarks, hashes, s->sessions);
  }
  requireSourceUnchanged(st, start);
  closeSource(st);
  s->size = static_cast<uint64_t>(lasting.size);
  s->mtimeNs = lasting.mtimeNs;
  s->ctimeNs = lasting.ctimeNs;
  s->sessions = st.table.sessTotal;
  save(st, &placed.saveProblem);
  return placed;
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
  BookmarkSet& s = set();
  const auto first = [](const Bookmark& a, const Bookmark& b) {
    if (a.gone != b.gone) return !a.gone;
    return a.session < b.session;
  };
  if (wasSet) {
    std::erase_if(s.bookmarks, [k](const Bookmark& b) { return !b.gone && b.session == k; });
  } else {
    const Bookmark b{k, hash, false};
    s.bookmarks.insert(std::lower_bound(s.bookmarks.begin(), s.bookmarks.end(), b, first), b);
  }
  save(st, saveProblem);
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

void Bookmarks::save(const WorkingState&, std::string* problem) {
  if (file_.empty()) return;
  try {
    writeBookmarks(file_, book_);
    // Written under the source's new path: the file of its old one goes.
    if (!movedFrom_.empty()) std::filesystem::remove(movedFrom_);
    movedFrom_.clear();
  } catch (const std::exception& e) {
    // Bookmarks are the reader's own: the failure is said, the work goes on,
    // and they are held until the next change is written.
    if (problem != nullptr) *problem = e.what();
  }
}

}  // namespace sieve
