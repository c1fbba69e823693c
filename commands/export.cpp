// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <deque>
#include <functional>
#include <optional>
#include <span>

#include "commands/commands.h"
#include "commands/messages.h"
#include "commands/progress.h"
#include "commands/repeats.h"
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

// The export's sink when each session's identity is made as it is written:
// the lines go to both.
class IdentifyingWriter final : public SessionSink {
 public:
  IdentifyingWriter(BodyWriter& body, IdentitySink& identity) : body_(body), identity_(identity) {}
  ReadOn run(std::string_view lines, uint64_t offset) override {
    identity_.run(lines, offset);
    return body_.run(lines, offset);
  }
  ReadOn line(const BodyLine& line) override {
    identity_.line(line);
    return body_.line(line);
  }
  ReadOn pastEnd(int64_t count) override { return body_.pastEnd(count); }

 private:
  BodyWriter& body_;
  IdentitySink& identity_;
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
  void session(const WindowTable& table, int64_t k) { read(table, k, nullptr); }
  // The same, held in the output (LineWriter::hold) for the caller to keep
  // or drop, and its identity (commands/repeats.h), made of what is read.
  SessionIdentity heldSession(const WindowTable& table, int64_t k) {
    if (!identity_) identity_.emplace(ws_, ws_.settings.encoding);
    body_.output().hold();
    identity_->restart(table, k);
    read(table, k, &*identity_);
    return identity_->identity();
  }

 private:
  void read(const WindowTable& table, int64_t k, IdentitySink* identity) {
    const LineRange lines = exportWindow(table, k);
    const int64_t skip = lines.skipCount();
    if (skip <= 0) {
      cursor_.goTo(1);
    } else {
      cursor_.goToAfterRead(skip + 1);
      ws_.table.curLine = cursor_.lastLine();
    }
    int64_t read = 0;
    if (identity == nullptr) {
      cursor_.readBody(lines.readCount(), body_, body_.runs(), PastEnd::kEmptyLines, &read);
    } else {
      IdentifyingWriter both(body_, *identity);
      const BodyRuns runs = identity->runsFor(cursor_.nextLine(), lines.readCount(), body_.runs());
      const BodyEnd end =
          cursor_.readBody(lines.readCount(), both, runs, PastEnd::kEmptyLines, &read);
      if (lines.readCount() > 0) identity->trailer(cursor_, end, stops_);
    }
    if (read > 0) ws_.table.curLine = cursor_.lastLine();
    writeSessionEnd(ws_, stops_, body_.output());
  }

  WorkingState& ws_;
  const StopTest& stops_;
  SessionCursor cursor_;
  BodyWriter body_;
  std::optional<IdentitySink> identity_;  // made at the first held session
};

// Whether the sessions that repeat the text of one before them are written.
enum class Repeated { kWritten, kLeftOut };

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

// The export of the first session of each text, shared as exportShared
// shares the export: a worker writes each chosen session held
// (LineWriter::hold), makes its identity as it reads it, and lets it go on,
// noting its bytes and identity; the calling thread, taking the blocks in
// file order, writes a session only when its identity was not seen before,
// and drops its bytes else. A block holds the sessions that begin in it,
// each with its bytes (which may go on into the next blocks).
struct HeldSession {
  uint64_t bytes = 0;
  SessionIdentity id;
  uint64_t lines = 0;  // the lines it wrote, which a failure's number counts
};
// A worker's failure to convert a line: its number counts every line the
// worker wrote before it, some of which the calling thread may drop. The
// sessions not yet in a block go with it, so that the calling thread can
// decide them too and name the line as one thread does.
struct HeldFailure {
  UnconvertibleOutput error;
  std::vector<HeldSession> pending;
};
struct SessionsBlock {
  OutputBlock bytes;
  std::vector<HeldSession> begun;  // in order
};

// Whether it was shared; when not, nothing was written.
bool exportFirstShared(WorkingState& st, Window& win, const StopTest& stops,
                       ProgressCaption& progress, const std::vector<int64_t>& only,
                       int64_t& leftOut) {
  const uint64_t size = static_cast<uint64_t>(st.source.srcFile.identity().size);
  const unsigned workers = workerCount(st);
  const uint64_t part = canResume(st) ? partBytes(size, workers, kOutputPartMost) : 0;
  const std::vector<SessionGroup> groups = sessionGroups(st.table, part, size);
  if (groups.empty()) return false;
  const KeptLine firstCurLine = st.table.curLine;
  const int64_t total = st.table.sessTotal;
  using Work = OrderedWork<SessionsBlock, GroupEnd>;
  uint64_t linesBefore = 0;
  FirstOfEach seen(only.size());
  uint64_t left = 0;          // bytes of the session taken last still to come
  bool dropping = false;      // whether that session repeats one before it
  uint64_t droppedLines = 0;  // of the sessions dropped in the group being taken
  try {
    return shareSessions<SessionsBlock, GroupEnd>(
        st, win, groups, workers, outputLimits<Work>(workers, part),
        [&](WorkingState& ws) { ws.table.lineOffset = st.table.lineOffset; },
        [&](const SessionGroup& group, WorkingState& ws, Work::Out& out) {
          std::deque<HeldSession> written;  // not yet in a block
          uint64_t rest = 0;                // bytes of the last session in a block still to come
          ws.outputs.filFile.openBlocks([&](OutputBlock& block) {
            SessionsBlock piece = out.spare();
            piece.begun.clear();
            piece.bytes.swap(block);
            uint64_t n = piece.bytes.size();
            const uint64_t before = std::min(rest, n);
            rest -= before;
            n -= before;
            while (n > 0 && !written.empty()) {
              const HeldSession h = written.front();
              written.pop_front();
              piece.begun.push_back(h);
              const uint64_t in = std::min(h.bytes, n);
              n -= in;
              rest = h.bytes - in;
            }
            const size_t weight = piece.bytes.size();
            out.put(std::move(piece), weight);
          });
          ws.table.curLine = group.first == 1 ? firstCurLine : KeptLine();
          ExportPass pass(ws, stops, group.from.line);
          Selection selection(&only);
          try {
            for (int64_t k = group.first; k <= group.last; ++k) {
              if (selection.wanted(k)) {
                const uint64_t linesFrom = ws.outputs.filFile.linesWritten();
                pass.writeTo(ws.outputs.filFile);
                const SessionIdentity id = pass.heldSession(windowTableOf(st.table), k);
                written.push_back({ws.outputs.filFile.heldBytes(), id,
                                   ws.outputs.filFile.linesWritten() - linesFrom});
                ws.outputs.filFile.keepHeld();
              } else {
                selection.session(st, k, ws.outputs.filFile, [&](LineWriter& to) {
                  pass.writeTo(to);
                  pass.session(windowTableOf(st.table), k);
                });
              }
            }
            ws.outputs.filFile.close();
          } catch (const UnconvertibleOutput& e) {
            throw HeldFailure{e, {written.begin(), written.end()}};
          }
          return GroupEnd{std::move(ws.table.curLine)};
        },
        [&](size_t, const SessionsBlock& piece) {
          const char* bytes = piece.bytes.data();
          const uint64_t n = piece.bytes.size();
          uint64_t at = std::min(left, n), from = 0;  // [from, at): kept bytes not yet written
          const auto writeKept = [&] {
            if (at > from) st.outputs.filFile.copyBlock(std::string_view(bytes + from, at - from));
          };
          left -= at;
          if (dropping) from = at;
          for (const HeldSession& h : piece.begun) {
            const bool repeats = !seen.add(h.id);
            if (repeats) {
              ++leftOut;
              droppedLines += h.lines;
              if (!dropping) writeKept();
            }
            dropping = repeats;
            const uint64_t in = std::min(h.bytes, n - at);
            left = h.bytes - in;
            at += in;
            if (dropping) from = at;
          }
          writeKept();
        },
        [&](const SessionGroup& group, GroupEnd& end) {
          st.table.sessNum = group.last + 1;
          progress.advance(group.first, group.last + 1, total + 1);
          if (group.last == total) st.table.curLine = std::move(end.curLine);
          linesBefore = st.outputs.filFile.linesWritten();
          droppedLines = 0;
        });
  } catch (const HeldFailure& f) {
    for (const HeldSession& h : f.pending) {
      if (!seen.add(h.id)) droppedLines += h.lines;
    }
    throw UnconvertibleOutput(st.outputs.filPath, linesBefore + f.error.line() - droppedLines,
                              f.error.detailWording(), f.error.detailValues());
  } catch (const UnconvertibleOutput& e) {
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
// of `only` (with kLeftOut, of those the first of each text), shared among
// the workers where that can be. Returns how many were left out.
int64_t writeSessions(WorkingState& st, Window& win, const StopTest& stops,
                      ProgressCaption& progress, const std::vector<int64_t>* only,
                      Repeated repeated) {
  if (st.outputs.chosenSessions && only == nullptr) {
    exportChosen(st, stops, progress, *st.outputs.chosenSessions,
                 {[&](int64_t) -> LineWriter& { return st.outputs.filFile; }, [](int64_t) {}});
    return 0;
  }
  const bool leaveOut = repeated == Repeated::kLeftOut && only != nullptr;
  int64_t leftOut = 0;
  if (workerCount(st) > 1 && (leaveOut ? exportFirstShared(st, win, stops, progress, *only, leftOut)
                                       : exportShared(st, win, stops, progress, only))) {
    return leftOut;
  }
  ExportPass pass(st, stops);
  Selection selection(only);
  std::optional<FirstOfEach> seen;
  if (leaveOut) seen.emplace(only->size());
  const WindowTable table = windowTableOf(st.table);
  for (int64_t k = 1; k <= st.table.sessTotal; ++k) {
    if (leaveOut && selection.wanted(k)) {
      pass.writeTo(st.outputs.filFile);
      if (seen->add(pass.heldSession(table, k))) {
        st.outputs.filFile.keepHeld();
      } else {
        st.outputs.filFile.dropHeld();
        ++leftOut;
      }
    } else {
      selection.session(st, k, st.outputs.filFile, [&](LineWriter& to) {
        pass.writeTo(to);
        pass.session(table, k);
      });
    }
    st.table.sessNum = k + 1;
    progress.show((k + 1) * 100 / (st.table.sessTotal + 1));
  }
  return leftOut;
}

// Every session, or those of `only` (with kLeftOut, of those the first of
// each text). Returns how many were left out.
int64_t exportSessionsOf(WorkingState& st, Window& win, const StartMarkField& field,
                         const std::vector<int64_t>* only, Repeated repeated = Repeated::kWritten) {
  // A table built from another file than the one chosen now would pick that
  // file's line numbers out of this one: the chosen file is scanned first.
  // The tool's one command reads one file: its changes fail the command.
  if (!st.source.oneSource && !tableIsOfChosenFile(st)) {
    scan(st, win, field);
    if (!tableIsOfChosenFile(st)) return 0;  // the scan was refused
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
    return 0;
  }
  openExportFile(st);
  st.table.sessNum = 1;
  ProgressCaption progress(win, fileNamePart(sourceName(st)));
  int64_t leftOut = 0;
  if (st.table.sessTotal >= 1) {
    openSource(st);
    reportReads(st, win);
    const FileIdentity start = st.source.srcFile.identity();
    leftOut = writeSessions(st, win, stops, progress, only, repeated);
    requireSourceUnchanged(st, start);
    st.source.srcFile.close();
  }
  tellExported(st, win,
               only != nullptr
                   ? std::optional<int64_t>(static_cast<int64_t>(only->size()) - leftOut)
                   : std::nullopt);
  return leftOut;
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
class ExportInParts final : public PartWorkOf<int64_t> {
 public:
  // `opened` is called once the source is open, before the workers are
  // made: it opens st.outputs.filFile. `linesBefore` follows the export's lines
  // written before the part being taken, for a failure's line number, and
  // `written` adds up the sessions the parts wrote.
  ExportInParts(int64_t offset, const PartChoice* choice, std::function<void()> opened)
      : offset_(offset), choice_(choice), opened_(std::move(opened)) {}

  PartReach reach() const override { return PartReach::kThroughTail; }
  PartOutput output() const override { return PartOutput::kBlocks; }
  void begin(WorkingState& st) override {
    stops_.emplace(stopTestFor(st));
    opened_();
  }
  void write(WorkingState& st, std::string_view block) override {
    st.outputs.filFile.copyBlock(block);
  }
  // What was exported is of the file as it was when opened.
  void end(WorkingState& st, const FileIdentity& opened) override {
    requireSourceUnchanged(st, opened);
  }

  uint64_t linesBefore = 0;
  int64_t written = 0;

 private:
  int64_t work(WorkingState& ws, const ScannedPart& part, PartBlocks& out) const override {
    ws.outputs.filFile.openBlocks([&out](OutputBlock& block) {
      OutputBlock full = out.spare();
      full.swap(block);
      out.put(std::move(full));
    });
    const int64_t n = exportPart(ws, part.begin, *part.marks, part.lines, part.tail);
    ws.outputs.filFile.close();
    return n;
  }
  void fold(WorkingState& st, int64_t& exported, int64_t) override {
    linesBefore = st.outputs.filFile.linesWritten();
    written += exported;
  }

  int64_t exportPart(WorkingState& ws, uint64_t begin, const std::vector<int64_t>& lines,
                     int64_t partLines, const PartTail& tail) const {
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

  std::optional<StopTest> stops_;  // made once the scan has its marks
  const int64_t offset_;
  const PartChoice* choice_;
  std::function<void()> opened_;
};

// The one pass, by `parts`; false when the scan was not shared.
bool scanAndExportBy(WorkingState& st, Window& win, const StartMarkField& field,
                     ExportInParts& parts, bool& opened) {
  try {
    if (scanWith(st, win, field, parts) != ScanRun::kShared) {
      if (opened) st.outputs.filFile.discard();  // nothing was written to it
      return false;
    }
  } catch (const UnconvertibleOutput& e) {
    // A worker's line counts from its part's first.
    if (!e.path().empty()) throw;
    throw e.within(st.outputs.filPath, parts.linesBefore);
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
  bool opened = false;
  ExportInParts parts(st.table.lineOffset, choice, [&] {
    openExportFile(st);
    opened = true;
    if (onePass) onePass();
  });
  if (!scanAndExportBy(st, win, field, parts, opened)) return false;
  tellExported(st, win, choice != nullptr ? std::optional<int64_t>(parts.written) : std::nullopt);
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

namespace {

// Of `only`, those chosen by number too, when sessions are.
std::vector<int64_t> alsoChosen(const WorkingState& st, const std::vector<int64_t>& only) {
  if (!st.outputs.chosenSessions) return only;
  std::vector<int64_t> both;
  const std::vector<SessionRange>& ranges = *st.outputs.chosenSessions;
  size_t r = 0;
  for (const int64_t k : only) {
    while (r < ranges.size() && ranges[r].last < k) ++r;
    if (r < ranges.size() && ranges[r].first <= k) both.push_back(k);
  }
  return both;
}

}  // namespace

int64_t exportFirstOfEachText(WorkingState& st, Window& win, const StartMarkField& field,
                              const std::vector<int64_t>& only) {
  if (st.outputs.sessionFiles) {
    // One file a session: which are written is known before the first.
    Repeats r = firstOfEachText(st, win, alsoChosen(st, only));
    exportSelected(st, win, field, r.kept);
    return r.leftOut;
  }
  if (!st.outputs.chosenSessions) {
    return exportSessionsOf(st, win, field, &only, Repeated::kLeftOut);  // no copy of a long list
  }
  const std::vector<int64_t> list = alsoChosen(st, only);
  return exportSessionsOf(st, win, field, &list, Repeated::kLeftOut);
}

void exportSelected(WorkingState& st, Window& win, const StartMarkField& field,
                    const std::vector<int64_t>& only) {
  // Chosen by number too: only the sessions of both.
  const std::vector<int64_t> both = alsoChosen(st, only);
  const std::vector<int64_t>* list = &both;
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
