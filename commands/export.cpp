// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "commands/commands.h"
#include "commands/messages.h"
#include "commands/progress.h"
#include "commands/scan_export.h"
#include "io/error.h"
#include "io/line_rules.h"
#include "parallel/ordered_work.h"
#include "session/output_form.h"
#include "session/runs_of_lines.h"
#include "session/session_window.h"
#include "session/source.h"
#include "session/worker_state.h"
#include "text/paths.h"
#include "text/session_end.h"
#include "text/session_names.h"

namespace sieve {
namespace {

// The export reads the source once, forward. Each session's window starts
// after the one before or at most a few lines back (the offset goes down to
// -7), so the start offsets of the last lines read are kept and a window
// that starts back among them is reached by a seek. What every session reads
// is what reading it afresh from the first line would give, whether or not
// the session table still matches the file.
class ExportPass {
 public:
  // The source's reader stands at the start of line `firstLine`: the first
  // line of the file, or a session's resume point.
  ExportPass(WorkingState& st, const StopTest& stops, int64_t firstLine = 1)
      : st_(st),
        stops_(stops),
        runs_(stops.plainInRuns() && runsOfLinesAllowed()),
        crLfRuns_(st.filFile.copiesCrLfRuns()),
        keep_(st.lineOffset < 0 ? std::min<int64_t>(1 - 2 * st.lineOffset, kRing) : 0),
        next_(firstLine),
        heldFrom_(firstLine),
        out_(&st.filFile) {}

  // From now on the sessions' lines go to `out` (the export file until
  // told otherwise; a writer that drops them for a session read only for
  // the line it leaves).
  void writeTo(LineWriter& out) { out_ = &out; }
  LineWriter& output() { return *out_; }

  // Makes the next read give line `skip` + 1, with curLine holding line
  // `skip` as a pass over the lines before the window leaves it; when
  // `skip` is 0 or less, nothing is passed over and curLine stays as the
  // session before left it.
  void skipTo(int64_t skip) {
    LineReader& in = st_.srcFile;
    if (skip <= 0) {
      if (next_ != 1) in.seek(0);
      next_ = 1;
      heldFrom_ = 1;  // the lines read from here on are recorded anew
      return;
    }
    if (skip + 1 == next_) {
      st_.curLine = previous_;
      return;
    }
    if (skip + 1 < next_) {
      if (skip >= heldFrom_) {
        in.seek(ring_[static_cast<size_t>(skip % kRing)]);
        next_ = skip;
      } else {
        // Further back than the ring reaches: only an offset beyond the
        // -7..7 the front ends allow goes there (see kRing). Reading from
        // the first line again is slow but gives the same bytes.
        in.seek(0);
        next_ = 1;
        heldFrom_ = 1;
      }
    }
    passLines(skip - next_);
    readOne();
  }

  // Reads at most `count` lines and ends after the first that meets the
  // stop test; every line before that one goes to the export file. curLine
  // gets the last line read; it stays as it was when none is.
  void copyBody(int64_t count) {
    LineReader& in = st_.srcFile;
    int64_t read = 0;
    while (read < count) {
      // Runs of CR LF lines are copied as they stand where the output's form
      // keeps them so; else every plain run goes through the writer's form.
      const size_t run = runs_ ? bodyRuns_.next(in, crLfRuns_ ? nextCrLfRun : nextPlainRun) : 0;
      if (run == 0) {
        if (pastTheEnd()) {
          // Every read yields an empty line, which meets no stop test.
          st_.curLine = KeptLine();
          for (int64_t i = read; i < count; ++i) out_->writeLine({});
          passEnd(count - read);
          return;
        }
        ++read;
        if (readOne(&stops_)) return;
        writeKept(st_, *out_, st_.curLine);
        continue;
      }
      std::string_view lines = in.buffered().substr(0, run);
      if (const char* after =
              afterLineFeeds(lines.data(), run, static_cast<size_t>(count - read))) {
        lines = lines.substr(0, static_cast<size_t>(after - lines.data()));
      }
      const size_t hit = stops_.firstIn(lines.data(), lines.size());
      if (hit == LineTest::npos) {
        // Every line of the run belongs to the body.
        out_->writeRun(lines, crLfRuns_);
        read += passRun(lines);
        continue;
      }
      const LineSpan stop = lineAround(lines, hit);
      out_->writeRun(lines.substr(0, stop.begin), crLfRuns_);
      passRun(lines.substr(0, stop.end));
      return;
    }
  }

  // The text of the line last read, as it was before the trailer was made of
  // it: a window that starts right after it takes it again.
  void keepLastLine() { previous_ = st_.curLine; }

 private:
  // How far back a window can start. With an offset of 0 or more every
  // window starts after the last line its predecessor read. With an offset
  // of -n, a window starts up to n lines before its start-mark line, and a
  // window that would start before line 1 reads its lines from line 1 on,
  // so up to n lines past its end: the next window's line before it lies up
  // to 2n lines before the last line read. 2 * 7 + 1 lines are kept.
  static constexpr int64_t kRing = 16;

  // Line `next_` starts at `offset`.
  void record(uint64_t offset) {
    ring_[static_cast<size_t>(next_ % kRing)] = offset;
    ++next_;
    heldFrom_ = std::max(heldFrom_, next_ - kRing);
  }

  // `n` lines were read whose starts are not recorded.
  void skipUnrecorded(int64_t n) {
    if (n <= 0) return;
    next_ += n;
    heldFrom_ = next_;
  }

  // Reads line `next_` into curLine; whether `test`, when given, holds in
  // it.
  bool readOne(const LineTest* test = nullptr) {
    record(st_.srcFile.offset());
    return readKept(st_, st_.curLine, test);
  }

  // Consumes `lines`, whole lines at the front of the buffer, as read lines:
  // the last one's text goes into curLine. Returns how many there were.
  int64_t passRun(std::string_view lines) {
    LineReader& in = st_.srcFile;
    const int64_t n = static_cast<int64_t>(countLineFeeds(lines.data(), lines.size()));
    recordLines(lines, n, in.offset());
    const size_t last = lastLineStart(lines);
    st_.curLine = KeptLine();
    // Its text: less its LF, and the CR before that.
    size_t end = lines.size() - 1;
    if (end > last && lines[end - 1] == kCr) --end;
    st_.curLine.text.assign(lines.data() + last, end - last);
    in.consume(lines.size());
    return n;
  }

  // Records the starts of the `n` whole lines `lines`, which start at
  // `base`; only the last keep_ of them can be needed.
  void recordLines(std::string_view lines, int64_t n, uint64_t base) {
    std::array<uint64_t, kRing> starts{};
    int64_t found = 0;
    const char* end = lines.data() + lines.size() - 1;  // the last LF
    for (; found < n && found < keep_; ++found) {
      const char* lf = beforeLineFeeds(lines.data(), end, 1);
      const char* start = lf ? lf + 1 : lines.data();
      starts[static_cast<size_t>(found)] = base + static_cast<uint64_t>(start - lines.data());
      end = lf;
    }
    skipUnrecorded(n - found);
    for (int64_t i = found - 1; i >= 0; --i) record(starts[static_cast<size_t>(i)]);
  }

  // Whether every byte of the source has been read.
  bool pastTheEnd() {
    LineReader& in = st_.srcFile;
    return in.buffered().empty() && (in.atFileEnd() || in.fill() == 0);
  }

  // `count` reads past the end, which move nothing: each starts at the end.
  void passEnd(int64_t count) {
    const int64_t kept = std::min(count, keep_);
    skipUnrecorded(count - kept);
    for (int64_t i = 0; i < kept; ++i) record(st_.srcFile.offset());
  }

  // Reads `count` lines without keeping them.
  void passLines(int64_t count) {
    LineReader& in = st_.srcFile;
    while (count > 0) {
      const size_t run = runs_ ? plainRuns_.next(in, nextPlainRun) : 0;
      if (run == 0) {
        if (pastTheEnd()) {
          passEnd(count);
          return;
        }
        record(in.offset());
        discardLine(in);
        --count;
        continue;
      }
      std::string_view lines = in.buffered().substr(0, run);
      int64_t n = count;
      if (const char* after = afterLineFeeds(lines.data(), run, static_cast<size_t>(count))) {
        lines = lines.substr(0, static_cast<size_t>(after - lines.data()));
      } else {
        n = static_cast<int64_t>(countLineFeeds(lines.data(), lines.size()));
      }
      recordLines(lines, n, in.offset());
      count -= n;
      in.consume(lines.size());
    }
  }

  WorkingState& st_;
  const StopTest& stops_;
  const bool runs_;      // whether runs of lines may be passed at once
  const bool crLfRuns_;  // whether the body's runs are CR LF runs, copied as they stand
  const int64_t keep_;   // how many of the last lines' starts can be needed
  int64_t next_;         // the number of the line the next read gives
  // ring_[n % kRing] is the start offset of line n, for every n from
  // heldFrom_ to next_ - 1 (no more than the last keep_ lines are kept when
  // lines are passed a run at a time).
  std::array<uint64_t, kRing> ring_{};
  int64_t heldFrom_;
  KeptLine previous_;  // line next_ - 1, as read
  RunMemo plainRuns_, bodyRuns_;
  LineWriter* out_;  // where the sessions' lines go
};

// What the export writes after each session's body: an empty line, the
// trailer made from the last line read, and two empty lines.
void writeSessionEnd(WorkingState& st, const StopTest& stops, LineWriter& out) {
  out.writeLine({});
  makeKeptTrailer(st, st.curLine, stops);
  writeKept(st, out, st.curLine);
  out.writeLine({});
  out.writeLine({});
}

// One session by the pass, its end written after it.
void exportOne(WorkingState& st, const StopTest& stops, ExportPass& pass, int64_t k) {
  const LineRange lines = exportWindow(st, k);
  pass.skipTo(lines.skipCount());
  pass.copyBody(lines.readCount());
  pass.keepLastLine();
  writeSessionEnd(st, stops, pass.output());
}

// The chosen sessions, on this thread, in table order. A session is read as
// the pass over all of them reads it: from the first line, or from a resume
// point when the sessions before are not exported; only a session whose
// window starts at line 1 or before (the first few) takes a line from the
// session before, the curLine it leaves, so those before a chosen one are
// read too, into no file.
// Where session k goes, and what follows once it is written.
struct SessionOutputs {
  std::function<LineWriter&(int64_t k)> open;
  std::function<void(int64_t k)> done;
};

void exportChosen(WorkingState& st, const StopTest& stops, ProgressCaption& progress,
                  const std::vector<SessionRange>& chosen, const SessionOutputs& outputs) {
  ExportPass pass(st, stops);
  std::optional<ExportPass> resumed;
  ExportPass* current = &pass;
  LineWriter nowhere;
  nowhere.openBlocks([](std::vector<char>&) {});
  const bool resumable = canResume(st);
  int64_t next = 1;  // the session the pass stands before
  for (const SessionRange& r : chosen) {
    for (int64_t k = r.first; k <= r.last; ++k) {
      ResumeIndex::Point p;
      if (k > next && resumable && st.resume.pointFor(k, p) &&
          p.line <= exportWindow(st, k).skipCount()) {
        // Far ahead: read on from the session's resume point.
        st.srcFile.seek(p.offset);
        resumed.emplace(st, stops, p.line);
        current = &*resumed;
        next = k;
      }
      for (; next < k; ++next) {
        if (exportWindow(st, next + 1).skipCount() > 0) continue;  // k takes nothing of it
        current->writeTo(nowhere);
        exportOne(st, stops, *current, next);
      }
      current->writeTo(outputs.open(k));
      exportOne(st, stops, *current, k);
      outputs.done(k);
      next = k + 1;
      st.sessNum = k + 1;
      progress.show((k + 1) * 100 / (st.sessTotal + 1));
    }
  }
}

// The sessions an export writes: all, or those of a sorted list. A session
// left out whose window starts at line 1 or before is still read, into a
// writer that drops it: the next such window takes the line it leaves, as
// in the full export (see ExportPass::skipTo). The later ones read nothing.
class Selection {
 public:
  explicit Selection(const std::vector<int64_t>* only) : only_(only) {}
  bool wanted(int64_t k) const {
    return only_ == nullptr || std::binary_search(only_->begin(), only_->end(), k);
  }
  // Exports session k by `exportOne(out)` into `out`, or reads it into the
  // dropping writer, or not at all.
  template <typename ExportOne>
  void session(const WorkingState& st, int64_t k, LineWriter& out, ExportOne&& exportOne) {
    if (wanted(k)) {
      exportOne(out);
    } else if (exportWindow(st, k).skipCount() <= 0) {
      if (!dropped_.isOpen()) dropped_.openBlocks([](std::vector<char>& block) { block.clear(); });
      exportOne(dropped_);
    }
  }

 private:
  const std::vector<int64_t>* only_;
  LineWriter dropped_{4096};
};

// The export shared among workers, by groups of consecutive sessions. A
// group begins at session 1, or at a session whose window starts after line
// 1 and whose resume point lies at least a part's bytes past the point of
// the group before; the last group ends with the last session.
//
// A worker exports its group as the pass over the whole file would: its own
// ExportPass starts at the group's resume point (the first group at the
// first line), and each session's skip reads the line before the window
// again, which is all a session takes from the one before it when its window
// starts after line 1 (what it reads is what reading afresh gives). Only a
// window that starts at line 1 or before keeps the line the session before
// left, and those are the first sessions, all in the first group, which
// starts with curLine as the command found it.
//
// What a worker writes goes in blocks to its group's queue, at most a few
// blocks of it waiting (OrderedWork's back-pressure); the calling thread
// writes the blocks to the export file in group order while the workers go
// on with the next groups. After each group it moves sessNum and the caption
// on as the pass does after each session (ProgressCaption::advance gives the
// same captions), and tells the window how far the source is read. curLine
// ends as the last group leaves it.
struct GroupStart {
  int64_t session;
  ResumeIndex::Point from;
};
struct GroupEnd {
  KeptLine curLine;
};

// The groups, or none when the export is better not shared (one group).
std::vector<GroupStart> sessionGroups(const WorkingState& st, uint64_t part) {
  std::vector<GroupStart> groups{{1, ResumeIndex::Point{}}};
  const auto offsetOf = [&](int64_t k) {
    ResumeIndex::Point p;
    st.resume.pointFor(k, p);
    return p.offset;
  };
  // The points rise with the sessions: each lies before its start-mark line
  // and no earlier than the point before.
  uint64_t cut = part;
  for (int64_t from = 2; from <= st.sessTotal;) {
    int64_t lo = from, hi = st.sessTotal + 1;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (offsetOf(mid) < cut) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo > st.sessTotal) break;
    ResumeIndex::Point p;
    st.resume.pointFor(lo, p);
    if (p.line <= exportWindow(st, lo).skipCount()) groups.push_back({lo, p});
    cut = p.offset + part;
    from = lo + 1;
  }
  if (groups.size() < 2) groups.clear();
  return groups;
}

// The groups done by the workers, written by the calling thread. Throws
// NoWorkers, having written nothing, when no worker thread can be made.
void runGroups(WorkingState& st, Window& win, const StopTest& stops, ProgressCaption& progress,
               const std::vector<GroupStart>& groups, unsigned workers, uint64_t size,
               uint64_t part, const std::vector<int64_t>* only);

// Whether it was shared; when not, nothing was written.
bool exportShared(WorkingState& st, Window& win, const StopTest& stops, ProgressCaption& progress,
                  const std::vector<int64_t>* only) {
  const uint64_t size = static_cast<uint64_t>(st.srcFile.identity().size);
  unsigned workers = workerCount(st);
  const uint64_t part = canResume(st) ? partBytes(size, workers, kOutputPartMost) : 0;
  const std::vector<GroupStart> groups =
      part > 0 ? sessionGroups(st, part) : std::vector<GroupStart>();
  if (groups.empty()) return false;

  st.srcFile.watchReads(nullptr);  // the groups' ends are told instead
  try {
    runGroups(st, win, stops, progress, groups, workers, size, part, only);
  } catch (const NoWorkers&) {
    reportReads(st, win);  // the pass on this thread reads from the start
    return false;
  }
  return true;
}

void runGroups(WorkingState& st, Window& win, const StopTest& stops, ProgressCaption& progress,
               const std::vector<GroupStart>& groups, unsigned workers, uint64_t size,
               uint64_t part, const std::vector<int64_t>* only) {
  workers = static_cast<unsigned>(std::min<size_t>(workers, groups.size()));
  std::vector<std::unique_ptr<WorkingState>> crew;
  for (unsigned i = 0; i < workers; ++i) {
    crew.push_back(workerState(st));
    crew.back()->lineOffset = st.lineOffset;
  }
  const KeptLine firstCurLine = st.curLine;
  const int64_t total = st.sessTotal;
  const auto lastOf = [&](size_t g) {
    return g + 1 < groups.size() ? groups[g + 1].session - 1 : total;
  };
  using Work = OrderedWork<OutputBlock, GroupEnd>;
  uint64_t linesBefore = 0;  // of the export, before the group being taken
  try {
    Work::run(
        workers, groups.size(), outputLimits<Work>(workers, part),
        [&](size_t g, unsigned worker, Work::Out& out) {
          WorkingState& ws = *crew[worker];
          sendBlocksTo(ws.filFile, out);
          ws.curLine = g == 0 ? firstCurLine : KeptLine();
          ws.srcFile.seek(groups[g].from.offset);
          ExportPass pass(ws, stops, groups[g].from.line);
          Selection selection(only);
          for (int64_t k = groups[g].session; k <= lastOf(g); ++k) {
            selection.session(st, k, ws.filFile, [&](LineWriter& to) {
              const LineRange lines = exportWindow(st, k);
              pass.writeTo(to);
              pass.skipTo(lines.skipCount());
              pass.copyBody(lines.readCount());
              pass.keepLastLine();
              writeSessionEnd(ws, stops, to);
            });
          }
          ws.filFile.close();
          return GroupEnd{std::move(ws.curLine)};
        },
        [&](size_t, const OutputBlock& block) {
          st.filFile.copyBlock(std::string_view(block.data(), block.size()));
        },
        [&](size_t g, GroupEnd& end) {
          const int64_t last = lastOf(g);
          st.sessNum = last + 1;
          progress.advance(groups[g].session, last + 1, total + 1);
          win.showReadProgress(g + 1 < groups.size() ? groups[g + 1].from.offset : size, size);
          if (g + 1 == groups.size()) st.curLine = std::move(end.curLine);
          linesBefore = st.filFile.linesWritten();
          return true;
        });
  } catch (const UnconvertibleOutput& e) {
    // A worker's line counts from its group's first.
    if (!e.path().empty()) throw;
    throw e.within(st.filPath, linesBefore);
  }
}

// Refuses, before any is written, a file of `chosen` (named by `pathOf`)
// that is the source, as given or as read: the files before it would be
// written, and the source read no more.
template <typename PathOf>
void refuseFilesOverSource(const WorkingState& st, const std::vector<SessionRange>& chosen,
                           const PathOf& pathOf) {
  const FileIdentity sources[] = {identityOf(st.srcPath), st.compressedPath.empty()
                                                              ? FileIdentity()
                                                              : identityOf(st.compressedPath)};
  for (const SessionRange& r : chosen) {
    for (int64_t k = r.first; k <= r.last; ++k) {
      const std::string path = pathOf(k);
      const FileIdentity output = identityOf(path);
      if (output.inode == 0) continue;
      for (const FileIdentity& source : sources) {
        if (source.inode != 0 && output.device == source.device && output.inode == source.inode) {
          throw IoError(io_code::kOutputIsSource, path);
        }
      }
    }
  }
}

// One file per session, each written whole or not at all; on a failure the
// files already written stay, and the window is told how many; a cancel
// keeps them too, and carries their count.
void exportEach(WorkingState& st, Window& win, const StopTest& stops) {
  const std::string& nameTemplate = *st.sessionFiles;
  const std::vector<SessionRange> chosen = st.chosenSessions ? *st.chosenSessions
                                           : st.sessTotal > 0
                                               ? std::vector<SessionRange>{{1, st.sessTotal}}
                                               : std::vector<SessionRange>{};
  const std::string folder = outputFolder(st);
  const auto pathOf = [&](int64_t k) {
    return folder + "/" + sessionFileName(nameTemplate, sourceName(st), k, st.sessTotal);
  };
  st.filFile.setForm(outputFormFor(st));
  const FileIdentity source = identityOf(st.srcPath);
  refuseFilesOverSource(st, chosen, pathOf);
  ProgressCaption progress(win, fileNamePart(sourceName(st)));
  int64_t written = 0;
  std::string first, last;
  if (!chosen.empty()) {
    openSource(st);
    reportReads(st, win);
    const FileIdentity start = st.srcFile.identity();
    try {
      exportChosen(st, stops, progress, chosen,
                   {[&](int64_t k) -> LineWriter& {
                      st.filPath = pathOf(k);
                      openOutput(st, st.filFile, st.filPath, source);
                      return st.filFile;
                    },
                    [&](int64_t) {
                      st.filFile.close();
                      if (++written == 1) first = fileNamePart(st.filPath);
                      last = fileNamePart(st.filPath);
                    }});
      requireSourceUnchanged(st, start);
    } catch (const Cancelled&) {
      // Not a failure: the files written stay, and the cancel tells how
      // many they are.
      throw Cancelled(written);
    } catch (const Error&) {
      if (written > 0) {
        win.showWarning(ShownText()
                            .addValue(std::to_string(written))
                            .add(" of the files were written before the failure"));
      }
      throw;
    }
    st.srcFile.close();
  }
  if (written == 0) {
    win.showMessage(ShownText("File \"")
                        .addFileName(fileNamePart(sourceName(st)))
                        .add("\" holds no session: no file was written !!!"));
  } else {
    win.showMessage(ShownText("File \"")
                        .addFileName(fileNamePart(sourceName(st)))
                        .add("\" was split into ")
                        .addValue(std::to_string(written))
                        .add(" files, one a session: \"")
                        .addFileName(first)
                        .add("\" to \"")
                        .addFileName(last)
                        .add("\" !!!"));
  }
  win.setTitle(fileTitle(sourceName(st)));
  showFirst(st, win);
}

void tellExported(WorkingState& st, Window& win, std::optional<int64_t> saved);

// BASE_fil.txt opened in the output's form, refusing the source.
void openExportFile(WorkingState& st) {
  st.filPath = outputPathFor(st, kExportSuffix);
  st.filFile.setForm(outputFormFor(st));
  openOutput(st, st.filFile, st.filPath, identityOf(st.srcPath));
}

// Every session, or those of `only`.
void exportSessionsOf(WorkingState& st, Window& win, const std::vector<int64_t>* only) {
  // A table built from another file than the one chosen now would pick that
  // file's line numbers out of this one: the chosen file is scanned first.
  // The tool's one command reads one file: its changes fail the command.
  if (!st.oneSource && !tableIsOfChosenFile(st)) {
    scan(st, win);
    if (!tableIsOfChosenFile(st)) return;  // the scan was refused
  }
  const StopTest stops = stopTestFor(st);
  // With no session to read the source is never opened: a file it cannot
  // read gets no empty export either.
  requireSupportedEncoding(st);
  if (st.chosenSessions && !st.chosenSessions->empty() &&
      st.chosenSessions->back().last > st.sessTotal) {
    throw IoError(io_code::kNoChosenSession, st.srcPath, std::string(kNoChosenSession),
                  {std::to_string(st.chosenSessions->back().last), std::to_string(st.sessTotal)});
  }
  if (st.sessionFiles) {
    exportEach(st, win, stops);
    return;
  }
  openExportFile(st);
  st.sessNum = 1;
  ProgressCaption progress(win, fileNamePart(sourceName(st)));
  FileIdentity start;
  bool opened = false, shared = false;
  // Chosen by number (--sessions) when no list of sessions is given.
  const bool chosen = st.chosenSessions.has_value() && only == nullptr;
  if (chosen && st.sessTotal >= 1) {
    openSource(st);
    reportReads(st, win);
    start = st.srcFile.identity();
    opened = true;
    exportChosen(st, stops, progress, *st.chosenSessions,
                 {[&](int64_t) -> LineWriter& { return st.filFile; }, [](int64_t) {}});
  }
  if (!chosen && st.sessTotal >= 1 && workerCount(st) > 1) {
    openSource(st);
    reportReads(st, win);
    start = st.srcFile.identity();
    opened = true;
    shared = exportShared(st, win, stops, progress, only);
  }
  if (!chosen && !shared) {
    ExportPass pass(st, stops);
    Selection selection(only);
    for (int64_t k = 1; k <= st.sessTotal; ++k) {
      if (k == 1 && !opened) {
        openSource(st);
        reportReads(st, win);
        start = st.srcFile.identity();
      }
      selection.session(st, k, st.filFile, [&](LineWriter& to) {
        pass.writeTo(to);
        exportOne(st, stops, pass, k);
      });
      st.sessNum = k + 1;
      progress.show((k + 1) * 100 / (st.sessTotal + 1));
    }
  }
  if (st.sessTotal >= 1) {
    requireSourceUnchanged(st, start);
    st.srcFile.close();
  }
  tellExported(
      st, win,
      only != nullptr ? std::optional<int64_t>(static_cast<int64_t>(only->size())) : std::nullopt);
}

// The export written: put in place, said, and session 1 shown.
// `saved`: how many sessions of a list were written, when a list was given.
void tellExported(WorkingState& st, Window& win, std::optional<int64_t> saved) {
  st.filFile.close();
  if (saved) {
    win.showMessage(ShownText("File \"")
                        .addFileName(fileNamePart(sourceName(st)))
                        .add("\": ")
                        .addValue(std::to_string(*saved))
                        .add(" of ")
                        .addValue(std::to_string(st.sessTotal))
                        .add(" sessions were saved as \"")
                        .addFileName(st.filPath.empty() ? "-" : fileNamePart(st.filPath))
                        .add("\" !!!")
                        .asClosing(Closing::exportedSome));
  } else {
    win.showMessage(ShownText("File \"")
                        .addFileName(fileNamePart(sourceName(st)))
                        .add("\" was successfully filtered and saved as \"")
                        .addFileName(st.filPath.empty() ? "-" : fileNamePart(st.filPath))
                        .add("\" !!!")
                        .asClosing(Closing::exported));
  }
  win.setTitle(fileTitle(sourceName(st)));
  showFirst(st, win);
}

// The export of a shared scan's parts, each by the worker that scanned it.
// A part's sessions are exported as the pass over the whole file exports
// them: an ExportPass from a line at or before the first window's skipped
// line, each window cut by a table of the part's own start-mark lines, the
// last one ending where the part's tail says. The numbers of a later part's
// lines are its own, far above line 1, where no window reaches line 1 or
// before; only when the lines before it reach the file's start (a part
// within a few lines of it) are they the file's numbers. A window that
// starts at line 1 or before is thus always one of the file's first, read as
// the whole pass reads it; the line the session before left, which such a
// window keeps, is never seen, since its body reads at least one line.
// With a choice, the sessions it takes, as the export of a list writes them
// (Selection: the others are not read, since what they leave is never seen).
class ExportInParts : public PartExport {
 public:
  ExportInParts(const std::optional<StopTest>& stops, int64_t offset,
                const PartChoice* choice = nullptr)
      : stops_(stops), offset_(offset), choice_(choice) {}

  int64_t inPart(WorkingState& ws, uint64_t begin, const std::vector<int64_t>& lines,
                 int64_t partLines, const PartTail& tail) const override {
    constexpr int64_t kFarFromLineOne = int64_t{1} << 40;
    ws.lineOffset = offset_;
    ws.curLine = KeptLine();
    // The numbers of the part's lines are `base` + their number in the part.
    int64_t base = kFarFromLineOne, fromLine = base + 1;
    uint64_t from = begin;
    // The pass starts at least a line before the first window, whose skipped
    // line it then reads.
    const int64_t skipped = lines.front() + offset_ - 1;
    if (skipped < 1) {
      const int64_t back = 1 - skipped;
      int64_t found = 0;
      from = lineStartBack(ws.srcFile, begin, back, found);
      if (found < back) {
        base = found;  // the lines before the part are all there are
        fromLine = 1;
      } else {
        fromLine -= back;
      }
    }
    WorkingState table(1);  // its readers and writers are never used
    const auto n = static_cast<int64_t>(lines.size());
    for (int64_t j = 1; j <= n; ++j)
      table.sessStart.set(j, base + lines[static_cast<size_t>(j - 1)]);
    table.lineOffset = offset_;
    if (tail.nextFound) {
      table.sessStart.set(n + 1, base + partLines + tail.lines);
      table.sessTotal = n + 1;
    } else {
      table.sessTotal = n;
      table.lineEnd = base + partLines + tail.lines + 1;
    }
    std::vector<int64_t> chosen;
    if (choice_ != nullptr) {
      choice_->choose(ws, from, fromLine, table, n, chosen);
      if (chosen.empty()) return 0;
    }
    ws.srcFile.seek(from);
    ExportPass pass(ws, *stops_, fromLine);
    const auto exportOne = [&](int64_t j) {
      const LineRange w = exportWindow(table, j);
      pass.skipTo(w.skipCount());
      pass.copyBody(w.readCount());
      pass.keepLastLine();
      writeSessionEnd(ws, *stops_, ws.filFile);
    };
    if (choice_ == nullptr) {
      for (int64_t j = 1; j <= n; ++j) exportOne(j);
      return n;
    }
    for (const int64_t j : chosen) exportOne(j);
    return static_cast<int64_t>(chosen.size());
  }

 private:
  const std::optional<StopTest>& stops_;  // made once the scan has its marks
  const int64_t offset_;
  const PartChoice* choice_;
};

// The one pass, by `parts`; false when the scan was not shared.
// `stops` is made once the scan has taken the marks, for `parts`.
bool scanAndExportBy(WorkingState& st, Window& win, std::optional<StopTest>& stops,
                     const ExportInParts& parts, int64_t& written,
                     const std::function<void()>& onePass) {
  uint64_t linesBefore = 0;
  bool opened = false;
  try {
    const bool shared = scanAndExportParts(st, win, parts, linesBefore, written, [&] {
      stops.emplace(stopTestFor(st));
      openExportFile(st);
      opened = true;
      if (onePass) onePass();
    });
    if (!shared) {
      if (opened) st.filFile.discard();  // nothing was written to it
      return false;
    }
  } catch (const UnconvertibleOutput& e) {
    // A worker's line counts from its part's first.
    if (!e.path().empty()) throw;
    throw e.within(st.filPath, linesBefore);
  }
  st.sessNum = st.sessTotal + 1;
  return true;
}

// The one pass of every session, or of those `choice` takes, and the
// closing message of the export or of the export of a list.
bool scanAndExportWith(WorkingState& st, Window& win, const PartChoice* choice,
                       const std::function<void()>& onePass) {
  // The offset the scan's display takes is the export's, as when it follows.
  st.lineOffset = win.offsetValue();
  std::optional<StopTest> stops;
  const ExportInParts parts(stops, st.lineOffset, choice);
  int64_t written = 0;
  if (!scanAndExportBy(st, win, stops, parts, written, onePass)) return false;
  tellExported(st, win, choice != nullptr ? std::optional<int64_t>(written) : std::nullopt);
  return true;
}

}  // namespace

bool scanAndExport(WorkingState& st, Window& win, const std::function<void()>& onePass) {
  return scanAndExportWith(st, win, nullptr, onePass);
}

bool scanAndExportChosen(WorkingState& st, Window& win, const PartChoice& choice,
                         const std::function<void()>& onePass) {
  return scanAndExportWith(st, win, &choice, onePass);
}

void exportSessions(WorkingState& st, Window& win) { exportSessionsOf(st, win, nullptr); }

void exportSelected(WorkingState& st, Window& win, const std::vector<int64_t>& only) {
  // Chosen by number too: only the sessions of both.
  std::vector<int64_t> both;
  const std::vector<int64_t>* list = &only;
  if (st.chosenSessions) {
    const std::vector<SessionRange>& ranges = *st.chosenSessions;
    size_t r = 0;
    for (const int64_t k : only) {
      while (r < ranges.size() && ranges[r].last < k) ++r;
      if (r < ranges.size() && ranges[r].first <= k) both.push_back(k);
    }
    list = &both;
  }
  if (st.sessionFiles) {
    // One file a session: the sessions of the list, as ranges, for the
    // files' export, which takes a choice by number.
    std::vector<SessionRange> ranges;
    for (const int64_t k : *list) {
      if (!ranges.empty() && ranges.back().last + 1 == k) {
        ranges.back().last = k;
      } else {
        ranges.push_back({k, k});
      }
    }
    std::optional<std::vector<SessionRange>> byNumber = std::move(st.chosenSessions);
    st.chosenSessions = std::move(ranges);
    try {
      exportSessionsOf(st, win, nullptr);
    } catch (...) {
      st.chosenSessions = std::move(byNumber);
      throw;
    }
    st.chosenSessions = std::move(byNumber);
    return;
  }
  exportSessionsOf(st, win, list);
}

}  // namespace sieve
