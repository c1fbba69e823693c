// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <span>

#include "commands/commands.h"
#include "commands/messages.h"
#include "commands/progress.h"
#include "commands/scan_export.h"
#include "io/error.h"
#include "io/line_rules.h"
#include "parallel/ordered_work.h"
#include "session/output_form.h"
#include "session/session_pass.h"
#include "session/session_window.h"
#include "session/shared_work.h"
#include "session/source.h"
#include "session/worker_state.h"
#include "text/paths.h"
#include "text/session_end.h"
#include "text/session_names.h"

namespace sieve {
namespace {

// The export's sink: a session's body written as it stands, runs of CR LF
// lines copied as they are where the output's form keeps them so, every
// other line through the writer's form.
class BodyWriter final : public SessionSink {
 public:
  BodyWriter(WorkingState& ws, LineWriter& out)
      : ws_(ws), out_(&out), crLfRuns_(ws.outputs.filFile.copiesCrLfRuns()) {}

  void writeTo(LineWriter& out) { out_ = &out; }
  LineWriter& output() { return *out_; }
  BodyRuns runs() const { return crLfRuns_ ? BodyRuns::kCrLf : BodyRuns::kPlain; }

  ReadOn run(std::string_view lines, uint64_t) override {
    out_->writeRun(lines, crLfRuns_);
    return ReadOn::kYes;
  }
  ReadOn line(const BodyLine& line) override {
    if (line.kept != nullptr) {
      writeKept(ws_, *out_, *line.kept);
    } else {
      out_->writeLine(line.text, line.ending);
    }
    return ReadOn::kYes;
  }
  ReadOn pastEnd(int64_t count) override {
    for (int64_t i = 0; i < count; ++i) out_->writeLine({});
    return ReadOn::kYes;
  }

 private:
  WorkingState& ws_;
  LineWriter* out_;
  const bool crLfRuns_;
};

// What the export writes after each session's body: an empty line, the
// trailer made from the last line read, and two empty lines.
void writeSessionEnd(WorkingState& st, const StopTest& stops, LineWriter& out) {
  out.writeLine({});
  makeKeptTrailer(st, st.table.curLine, stops);
  writeKept(st, out, st.table.curLine);
  out.writeLine({});
  out.writeLine({});
}

// The export's pass over the source, session after session, each written
// with its end. curLine gets the line each session's trailer is made of:
// the last line its body read, or, when it read none, the line before its
// window; a window that starts at line 1 or before passes over nothing and
// keeps the curLine the session before left.
class ExportPass {
 public:
  // The reader of `ws` stands at the start of line `firstLine`: the first
  // line of the file, or a session's resume point.
  ExportPass(WorkingState& ws, const StopTest& stops, int64_t firstLine = 1)
      : ws_(ws),
        stops_(stops),
        cursor_(ws, stops, SessionCursor::linesBackFor(ws.table.lineOffset), firstLine),
        body_(ws, ws.outputs.filFile) {}

  // From now on the sessions' lines go to `out` (the export file until
  // told otherwise; a writer that drops them for a session read only for
  // the line it leaves).
  void writeTo(LineWriter& out) { body_.writeTo(out); }
  LineWriter& output() { return body_.output(); }

  // Session k of `table`, its end written after it.
  void session(const WindowTable& table, int64_t k) {
    const LineRange lines = exportWindow(table, k);
    const int64_t skip = lines.skipCount();
    if (skip <= 0) {
      cursor_.goTo(1);
    } else {
      cursor_.goToAfterRead(skip + 1);
      ws_.table.curLine = cursor_.lastLine();
    }
    int64_t read = 0;
    cursor_.readBody(lines.readCount(), body_, body_.runs(), PastEnd::kEmptyLines, &read);
    if (read > 0) ws_.table.curLine = cursor_.lastLine();
    writeSessionEnd(ws_, stops_, body_.output());
  }

 private:
  WorkingState& ws_;
  const StopTest& stops_;
  SessionCursor cursor_;
  BodyWriter body_;
};

// Where session k goes, and what follows once it is written.
struct SessionOutputs {
  std::function<LineWriter&(int64_t k)> open;
  std::function<void(int64_t k)> done;
};

// The chosen sessions, on this thread, in table order. A session is read as
// the pass over all of them reads it: from the first line, or from a resume
// point when the sessions before are not exported; only a session whose
// window starts at line 1 or before (the first few) takes a line from the
// session before, the curLine it leaves, so those before a chosen one are
// read too, into no file.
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
      if (k > next && resumable && st.table.resume.pointFor(k, p) &&
          p.line <= exportWindow(st.table, k).skipCount()) {
        // Far ahead: read on from the session's resume point.
        st.source.srcFile.seek(p.offset);
        resumed.emplace(st, stops, p.line);
        current = &*resumed;
        next = k;
      }
      for (; next < k; ++next) {
        if (exportWindow(st.table, next + 1).skipCount() > 0) continue;  // k takes nothing of it
        current->writeTo(nowhere);
        current->session(windowTableOf(st.table), next);
      }
      current->writeTo(outputs.open(k));
      current->session(windowTableOf(st.table), k);
      outputs.done(k);
      next = k + 1;
      st.table.sessNum = k + 1;
      progress.show((k + 1) * 100 / (st.table.sessTotal + 1));
    }
  }
}

// The sessions an export writes: all, or those of a sorted list. A session
// left out whose window starts at line 1 or before is still read, into a
// writer that drops it: the next such window takes the line it leaves, as
// in the full export (see ExportPass::session). The later ones read nothing.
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
    } else if (exportWindow(st.table, k).skipCount() <= 0) {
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
struct GroupEnd {
  KeptLine curLine;
};

// Whether it was shared; when not, nothing was written.
bool exportShared(WorkingState& st, Window& win, const StopTest& stops, ProgressCaption& progress,
                  const std::vector<int64_t>* only) {
  const uint64_t size = static_cast<uint64_t>(st.source.srcFile.identity().size);
  const unsigned workers = workerCount(st);
  const uint64_t part = canResume(st) ? partBytes(size, workers, kOutputPartMost) : 0;
  const std::vector<SessionGroup> groups = sessionGroups(st.table, part, size);
  if (groups.empty()) return false;
  const KeptLine firstCurLine = st.table.curLine;
  const int64_t total = st.table.sessTotal;
  using Work = OrderedWork<OutputBlock, GroupEnd>;
  uint64_t linesBefore = 0;  // of the export, before the group being taken
  try {
    return shareSessions<OutputBlock, GroupEnd>(
        st, win, groups, workers, outputLimits<Work>(workers, part),
        [&](WorkingState& ws) { ws.table.lineOffset = st.table.lineOffset; },
        [&](const SessionGroup& group, WorkingState& ws, Work::Out& out) {
          sendBlocksTo(ws.outputs.filFile, out);
          ws.table.curLine = group.first == 1 ? firstCurLine : KeptLine();
          ExportPass pass(ws, stops, group.from.line);
          Selection selection(only);
          for (int64_t k = group.first; k <= group.last; ++k) {
            selection.session(st, k, ws.outputs.filFile, [&](LineWriter& to) {
              pass.writeTo(to);
              pass.session(windowTableOf(st.table), k);
            });
          }
          ws.outputs.filFile.close();
          return GroupEnd{std::move(ws.table.curLine)};
        },
        [&](size_t, const OutputBlock& block) {
          st.outputs.filFile.copyBlock(std::string_view(block.data(), block.size()));
        },
        [&](const SessionGroup& group, GroupEnd& end) {
          st.table.sessNum = group.last + 1;
          progress.advance(group.first, group.last + 1, total + 1);
          if (group.last == total) st.table.curLine = std::move(end.curLine);
          linesBefore = st.outputs.filFile.linesWritten();
        });
  } catch (const UnconvertibleOutput& e) {
    // A worker's line counts from its group's first.
    if (!e.path().empty()) throw;
    throw e.within(st.outputs.filPath, linesBefore);
  }
}

// Refuses, before any is written, a file of `chosen` (named by `pathOf`)
// that is the source, as given or as read: the files before it would be
// written, and the source read no more. Returns, by session, whether
// anything (a link too) stands at its file's path: a file whose path is free
// is put there by a link, with no rename (FolderRun).
template <typename PathOf>
std::vector<bool> refuseFilesOverSource(const WorkingState& st,
                                        std::span<const FileIdentity> sources,
                                        const std::vector<SessionRange>& chosen,
                                        const PathOf& pathOf) {
  std::vector<bool> taken(static_cast<size_t>(st.table.sessTotal) + 1);
  for (const SessionRange& r : chosen) {
    for (int64_t k = r.first; k <= r.last; ++k) {
      const std::string path = pathOf(k);
      struct stat here;
      if (::lstat(path.c_str(), &here) != 0 && errno == ENOENT) continue;
      taken[static_cast<size_t>(k)] = true;
      const FileIdentity output = identityOf(path);
      if (output.inode == 0) continue;
      for (const FileIdentity& source : sources) {
        if (source.inode != 0 && output.device == source.device && output.inode == source.inode) {
          throw IoError(io_code::kOutputIsSource, path);
        }
      }
    }
  }
  return taken;
}

// One file a session shared among the workers by groups of consecutive
// sessions (sessionGroups), each worker writing its group's chosen sessions
// into files of their own, read as exportShared reads them (the others of a
// group whose window starts at line 1 or before read into no file): the
// folder takes files from several threads at once faster than from one.
// `openFile(ws, k)` opens session k's file on the worker state `ws`, and
// `written` counts the files in place; after a failure or a cancel no worker
// begins another file. Whether it was shared; when not, nothing was written.
struct EachGroupEnd {
  KeptLine curLine;
};
template <typename OpenFile>
bool exportEachShared(WorkingState& st, Window& win, const StopTest& stops,
                      ProgressCaption& progress, const std::vector<SessionRange>& chosen,
                      const OpenFile& openFile, std::atomic<int64_t>& written) {
  const uint64_t size = static_cast<uint64_t>(st.source.srcFile.identity().size);
  const unsigned workers = workerCount(st);
  const uint64_t part = canResume(st) ? partBytes(size, workers, kOutputPartMost) : 0;
  const std::vector<SessionGroup> groups = sessionGroups(st.table, part, size);
  if (groups.empty()) return false;
  const KeptLine firstCurLine = st.table.curLine;
  const int64_t total = st.table.sessTotal;
  const OutputForm form = outputFormFor(st);
  std::atomic<bool> stopping = false;
  using Work = OrderedWork<OutputBlock, EachGroupEnd>;
  return shareSessions<OutputBlock, EachGroupEnd>(
      st, win, groups, workers, outputLimits<Work>(workers, part),
      [&](WorkingState& ws) {
        ws.table.lineOffset = st.table.lineOffset;
        ws.outputs.filFile.setForm(form);
      },
      [&](const SessionGroup& group, WorkingState& ws, Work::Out&) {
        ws.table.curLine = group.first == 1 ? firstCurLine : KeptLine();
        ExportPass pass(ws, stops, group.from.line);
        LineWriter nowhere(4096);
        nowhere.openBlocks([](std::vector<char>& block) { block.clear(); });
        // The first range that reaches the group.
        auto r =
            std::lower_bound(chosen.begin(), chosen.end(), group.first,
                             [](const SessionRange& range, int64_t k) { return range.last < k; });
        for (int64_t k = group.first; k <= group.last; ++k) {
          while (r != chosen.end() && r->last < k) ++r;
          if (r != chosen.end() && r->first <= k) {
            // After a failure anywhere no further file is begun; the failure
            // is told when its group's turn comes.
            if (stopping.load(std::memory_order_relaxed)) break;
            try {
              pass.writeTo(openFile(ws, k));
              pass.session(windowTableOf(st.table), k);
              ws.outputs.filFile.close();
            } catch (...) {
              stopping.store(true);
              throw;
            }
            written.fetch_add(1, std::memory_order_relaxed);
          } else if (exportWindow(st.table, k).skipCount() <= 0) {
            pass.writeTo(nowhere);
            pass.session(windowTableOf(st.table), k);
          }
        }
        return EachGroupEnd{std::move(ws.table.curLine)};
      },
      [](size_t, const OutputBlock&) {},
      [&](const SessionGroup& group, EachGroupEnd& end) {
        try {
          st.table.sessNum = group.last + 1;
          progress.advance(group.first, group.last + 1, total + 1);
        } catch (...) {
          stopping.store(true);  // a cancel: the workers begin no further file
          throw;
        }
        if (group.last == total) st.table.curLine = std::move(end.curLine);
      });
}

// One file per session, each written whole or not at all; on a failure the
// files already written stay, and the window is told how many; a cancel
// keeps them too, and carries their count.
void exportEach(WorkingState& st, Window& win, const StopTest& stops) {
  const std::string& nameTemplate = *st.outputs.sessionFiles;
  const std::vector<SessionRange> chosen = st.outputs.chosenSessions ? *st.outputs.chosenSessions
                                           : st.table.sessTotal > 0
                                               ? std::vector<SessionRange>{{1, st.table.sessTotal}}
                                               : std::vector<SessionRange>{};
  const std::string folder = outputFolder(st);
  const auto pathOf = [&](int64_t k) {
    return folder + "/" + sessionFileName(nameTemplate, sourceName(st), k, st.table.sessTotal);
  };
  st.outputs.filFile.setForm(outputFormFor(st));
  const FileIdentity sources[] = {
      identityOf(st.source.srcPath),
      st.source.compressedPath.empty() ? FileIdentity() : identityOf(st.source.compressedPath)};
  const std::vector<bool> taken = refuseFilesOverSource(st, sources, chosen, pathOf);
  FolderRun run(folder, sources);
  ProgressCaption progress(win, fileNamePart(sourceName(st)));
  std::atomic<int64_t> written = 0;
  // Session k's file opened on the writer of `ws`.
  const auto openFile = [&](WorkingState& ws, int64_t k) -> LineWriter& {
    ws.outputs.filPath = pathOf(k);
    ws.outputs.filFile.openInRun(run, ws.outputs.filPath,
                                 taken[static_cast<size_t>(k)] ? NameAt::kTaken : NameAt::kFree);
    return ws.outputs.filFile;
  };
  if (!chosen.empty()) {
    openSource(st);
    reportReads(st, win);
    const FileIdentity start = st.source.srcFile.identity();
    try {
      if (workerCount(st) <= 1 ||
          !exportEachShared(st, win, stops, progress, chosen, openFile, written)) {
        exportChosen(st, stops, progress, chosen,
                     {[&](int64_t k) -> LineWriter& { return openFile(st, k); },
                      [&](int64_t) {
                        st.outputs.filFile.close();
                        ++written;
                      }});
      }
      st.outputs.filPath = pathOf(chosen.back().last);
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
    st.source.srcFile.close();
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
                        .addFileName(fileNamePart(pathOf(chosen.front().first)))
                        .add("\" to \"")
                        .addFileName(fileNamePart(pathOf(chosen.back().last)))
                        .add("\" !!!"));
  }
  win.setTitle(fileTitle(sourceName(st)));
  showFirst(st, win);
}

void tellExported(WorkingState& st, Window& win, std::optional<int64_t> saved);

// BASE_fil.txt opened in the output's form, refusing the source.
void openExportFile(WorkingState& st) {
  st.outputs.filPath = outputPathFor(st, kExportSuffix);
  st.outputs.filFile.setForm(outputFormFor(st));
  openOutput(st, st.outputs.filFile, st.outputs.filPath, identityOf(st.source.srcPath));
}

// Into the export file, from the source just opened: the sessions chosen
// by number (--sessions) when no list is given, else every session or those
// of `only`, shared among the workers where that can be.
void writeSessions(WorkingState& st, Window& win, const StopTest& stops, ProgressCaption& progress,
                   const std::vector<int64_t>* only) {
  if (st.outputs.chosenSessions && only == nullptr) {
    exportChosen(st, stops, progress, *st.outputs.chosenSessions,
                 {[&](int64_t) -> LineWriter& { return st.outputs.filFile; }, [](int64_t) {}});
    return;
  }
  if (workerCount(st) > 1 && exportShared(st, win, stops, progress, only)) return;
  ExportPass pass(st, stops);
  Selection selection(only);
  const WindowTable table = windowTableOf(st.table);
  for (int64_t k = 1; k <= st.table.sessTotal; ++k) {
    selection.session(st, k, st.outputs.filFile, [&](LineWriter& to) {
      pass.writeTo(to);
      pass.session(table, k);
    });
    st.table.sessNum = k + 1;
    progress.show((k + 1) * 100 / (st.table.sessTotal + 1));
  }
}

// Every session, or those of `only`.
void exportSessionsOf(WorkingState& st, Window& win, const StartMarkField& field,
                      const std::vector<int64_t>* only) {
  // A table built from another file than the one chosen now would pick that
  // file's line numbers out of this one: the chosen file is scanned first.
  // The tool's one command reads one file: its changes fail the command.
  if (!st.source.oneSource && !tableIsOfChosenFile(st)) {
    scan(st, win, field);
    if (!tableIsOfChosenFile(st)) return;  // the scan was refused
  }
  const StopTest stops = stopTestFor(st);
  // With no session to read the source is never opened: a file it cannot
  // read gets no empty export either.
  requireSupportedEncoding(st);
  if (st.outputs.chosenSessions && !st.outputs.chosenSessions->empty() &&
      st.outputs.chosenSessions->back().last > st.table.sessTotal) {
    throw IoError(io_code::kNoChosenSession, st.source.srcPath, std::string(kNoChosenSession),
                  {std::to_string(st.outputs.chosenSessions->back().last),
                   std::to_string(st.table.sessTotal)});
  }
  if (st.outputs.sessionFiles) {
    exportEach(st, win, stops);
    return;
  }
  openExportFile(st);
  st.table.sessNum = 1;
  ProgressCaption progress(win, fileNamePart(sourceName(st)));
  if (st.table.sessTotal >= 1) {
    openSource(st);
    reportReads(st, win);
    const FileIdentity start = st.source.srcFile.identity();
    writeSessions(st, win, stops, progress, only);
    requireSourceUnchanged(st, start);
    st.source.srcFile.close();
  }
  tellExported(
      st, win,
      only != nullptr ? std::optional<int64_t>(static_cast<int64_t>(only->size())) : std::nullopt);
}

// The export written: put in place, said, and session 1 shown.
// `saved`: how many sessions of a list were written, when a list was given.
void tellExported(WorkingState& st, Window& win, std::optional<int64_t> saved) {
  st.outputs.filFile.close();
  if (saved) {
    win.showMessage(
        ShownText("File \"")
            .addFileName(fileNamePart(sourceName(st)))
            .add("\": ")
            .addValue(std::to_string(*saved))
            .add(" of ")
            .addValue(std::to_string(st.table.sessTotal))
            .add(" sessions were saved as \"")
            .addFileName(st.outputs.filPath.empty() ? "-" : fileNamePart(st.outputs.filPath))
            .add("\" !!!")
            .asClosing(Closing::kExportedSome));
  } else {
    win.showMessage(
        ShownText("File \"")
            .addFileName(fileNamePart(sourceName(st)))
            .add("\" was successfully filtered and saved as \"")
            .addFileName(st.outputs.filPath.empty() ? "-" : fileNamePart(st.outputs.filPath))
            .add("\" !!!")
            .asClosing(Closing::kExported));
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
    ws.table.lineOffset = offset_;
    ws.table.curLine = KeptLine();
    // The numbers of the part's lines are `base` + their number in the part.
    int64_t base = kFarFromLineOne, fromLine = base + 1;
    uint64_t from = begin;
    // The pass starts at least a line before the first window, whose skipped
    // line it then reads.
    const int64_t skipped = lines.front() + offset_ - 1;
    if (skipped < 1) {
      const int64_t back = 1 - skipped;
      int64_t found = 0;
      from = lineStartBack(ws.source.srcFile, begin, back, found);
      if (found < back) {
        base = found;  // the lines before the part are all there are
        fromLine = 1;
      } else {
        fromLine -= back;
      }
    }
    TableOfPart table;
    const auto n = static_cast<int64_t>(lines.size());
    for (int64_t j = 1; j <= n; ++j) table.starts.set(j, base + lines[static_cast<size_t>(j - 1)]);
    table.lineOffset = offset_;
    if (tail.nextFound) {
      table.starts.set(n + 1, base + partLines + tail.lines);
      table.sessions = n + 1;
    } else {
      table.sessions = n;
      table.lineEnd = base + partLines + tail.lines + 1;
    }
    std::vector<int64_t> chosen;
    if (choice_ != nullptr) {
      choice_->choose(ws, from, fromLine, table.windows(), n, chosen);
      if (chosen.empty()) return 0;
    }
    ws.source.srcFile.seek(from);
    ExportPass pass(ws, *stops_, fromLine);
    const WindowTable windows = table.windows();
    const auto exportOne = [&](int64_t j) { pass.session(windows, j); };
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
bool scanAndExportBy(WorkingState& st, Window& win, const StartMarkField& field,
                     std::optional<StopTest>& stops, const ExportInParts& parts, int64_t& written,
                     const std::function<void()>& onePass) {
  uint64_t linesBefore = 0;
  bool opened = false;
  try {
    const bool shared = scanAndExportParts(st, win, field, parts, linesBefore, written, [&] {
      stops.emplace(stopTestFor(st));
      openExportFile(st);
      opened = true;
      if (onePass) onePass();
    });
    if (!shared) {
      if (opened) st.outputs.filFile.discard();  // nothing was written to it
      return false;
    }
  } catch (const UnconvertibleOutput& e) {
    // A worker's line counts from its part's first.
    if (!e.path().empty()) throw;
    throw e.within(st.outputs.filPath, linesBefore);
  }
  st.table.sessNum = st.table.sessTotal + 1;
  return true;
}

// The one pass of every session, or of those `choice` takes, and the
// closing message of the export or of the export of a list.
bool scanAndExportWith(WorkingState& st, Window& win, const StartMarkField& field,
                       const PartChoice* choice, const std::function<void()>& onePass) {
  // The offset the scan's display takes is the export's, as when it follows.
  st.table.lineOffset = st.settings.offsetField.now();
  std::optional<StopTest> stops;
  const ExportInParts parts(stops, st.table.lineOffset, choice);
  int64_t written = 0;
  if (!scanAndExportBy(st, win, field, stops, parts, written, onePass)) return false;
  tellExported(st, win, choice != nullptr ? std::optional<int64_t>(written) : std::nullopt);
  return true;
}

}  // namespace

bool scanAndExport(WorkingState& st, Window& win, const StartMarkField& field,
                   const std::function<void()>& onePass) {
  return scanAndExportWith(st, win, field, nullptr, onePass);
}

bool scanAndExportChosen(WorkingState& st, Window& win, const StartMarkField& field,
                         const PartChoice& choice, const std::function<void()>& onePass) {
  return scanAndExportWith(st, win, field, &choice, onePass);
}

void exportSessions(WorkingState& st, Window& win, const StartMarkField& field) {
  exportSessionsOf(st, win, field, nullptr);
}

void exportSelected(WorkingState& st, Window& win, const StartMarkField& field,
                    const std::vector<int64_t>& only) {
  // Chosen by number too: only the sessions of both.
  std::vector<int64_t> both;
  const std::vector<int64_t>* list = &only;
  if (st.outputs.chosenSessions) {
    const std::vector<SessionRange>& ranges = *st.outputs.chosenSessions;
    size_t r = 0;
    for (const int64_t k : only) {
      while (r < ranges.size() && ranges[r].last < k) ++r;
      if (r < ranges.size() && ranges[r].first <= k) both.push_back(k);
    }
    list = &both;
  }
  if (st.outputs.sessionFiles) {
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
    std::optional<std::vector<SessionRange>> byNumber = std::move(st.outputs.chosenSessions);
    st.outputs.chosenSessions = std::move(ranges);
    try {
      exportSessionsOf(st, win, field, nullptr);
    } catch (...) {
      st.outputs.chosenSessions = std::move(byNumber);
      throw;
    }
    st.outputs.chosenSessions = std::move(byNumber);
    return;
  }
  exportSessionsOf(st, win, field, list);
}

}  // namespace sieve
