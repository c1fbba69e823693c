// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include "cli/batch_window.h"
#include "cli/find_output.h"
#include "cli/follow.h"
#include "cli/progress.h"
#include "cli/row_output.h"
#include "cli/said.h"
#include "cli/session_list.h"
#include "cli/standard_input.h"
#include "cli/terminal_text.h"
#include "commands/bookmarks.h"
#include "commands/byte_range.h"
#include "commands/commands.h"
#include "commands/find.h"
#include "commands/messages.h"
#include "commands/repeats.h"
#include "commands/scan_export.h"
#include "commands/version.h"
#include "io/compressed_source.h"
#include "io/error.h"
#include "l10n/translations.h"
#include "presets/precedence.h"
#include "presets/preset_text.h"
#include "session/source.h"
#include "session/state.h"
#include "text/escaped.h"
#include "text/keyboard_layout.h"
#include "text/paths.h"
#include "text/session_names.h"
#include "text/text_errors.h"

namespace sieve::cli {
namespace {

// A FILE as the user gave it, and as the file choice confirms it: an
// absolute path, as the dialog gives, since a relative one would stop
// naming the file once the folder is left.
struct Source {
  std::string given;
  std::string full;
  // The path the outputs and the presets take the name from, when not
  // `full` ("stdin" for "-").
  std::string name = {};
  const std::string& named() const { return name.empty() ? full : name; }
};

std::string absolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.string();
}

// The suffix of the output the command writes into the output folder, or
// empty when it writes none.
std::string_view outputSuffix(Command command) {
  if (command == Command::kExport) return kExportSuffix;
  if (command == Command::kClean) return kCleanedSuffix;
  return {};
}

// Two sources whose outputs would have the same name: the second would
// overwrite the first's, so the command line is refused as it stands. So is
// an output that would replace one of the other sources before it is read
// (its own source the engine refuses for each file).
void refuseSharedOutputs(Command command, const std::vector<Source>& sources,
                         const std::optional<std::string>& outDir) {
  const std::string_view suffix = outputSuffix(command);
  if (suffix.empty()) return;
  std::map<std::string, const Source*> byOutput;
  for (const Source& s : sources) {
    const std::string name = fileNamePart(outputPath("", s.named(), suffix));
    const auto [earlier, fresh] = byOutput.emplace(name, &s);
    if (!fresh) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "'%1' and '%2' would both be written to %3"),
                            {earlier->second->given, s.given, name}),
                       command);
    }
  }
  if (sources.size() < 2) return;
  // Each source's identity once, in a hash table: the check stays linear in
  // the number of files (thousands of them, with their outputs present).
  struct IdHash {
    size_t operator()(const std::pair<dev_t, ino_t>& id) const {
      return std::hash<uint64_t>()(static_cast<uint64_t>(id.first) * 0x9E3779B97F4A7C15ull ^
                                   static_cast<uint64_t>(id.second));
    }
  };
  std::unordered_multimap<std::pair<dev_t, ino_t>, const Source*, IdHash> byIdentity;
  byIdentity.reserve(sources.size());
  for (const Source& s : sources) {
    const FileIdentity source = identityOf(s.full);
    if (source.inode != 0) byIdentity.emplace(std::pair(source.device, source.inode), &s);
  }
  const std::string folder = outDir ? *outDir : ".";
  // In the order of the output names, and of the sources among those of
  // one identity, as one pass over every pair would find the first.
  for (const auto& [name, writer] : byOutput) {
    const FileIdentity output = identityOf(folder + "/" + name);
    if (output.inode == 0) continue;
    const auto [from, to] = byIdentity.equal_range(std::pair(output.device, output.inode));
    const Source* over = nullptr;
    for (auto it = from; it != to; ++it) {
      if (it->second != writer && (over == nullptr || it->second < over)) over = it->second;
    }
    if (over != nullptr) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "'%1' would be written over '%2'"),
                            {writer->given, over->given}),
                       command);
    }
  }
}

// The folder the run started in. Each file starts there, as a run of its
// own would: the file choice moves into the chosen file's folder.
class StartFolder {
 public:
  StartFolder() : fd_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~StartFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  StartFolder(const StartFolder&) = delete;
  StartFolder& operator=(const StartFolder&) = delete;
  void enter() const {
    if (fd_ >= 0) (void)::fchdir(fd_);
  }

 private:
  int fd_;
};

// An output folder that does not exist: the tool says so in its own words
// rather than as a file not found.
class MissingFolder : public IoError {
 public:
  explicit MissingFolder(std::string dir) : IoError(io_code::kFileNotFound, std::move(dir)) {}
};

// The file choice takes the current directory as the output folder, so the
// run enters DIR first.
void enterOutputFolder(const std::optional<std::string>& dir) {
  if (dir && ::chdir(dir->c_str()) != 0) {
    if (errno == ENOENT) throw MissingFolder(*dir);
    throw IoError(ioCodeFromErrno(errno), *dir);
  }
}

// "sieveline-cli: PATH: MESSAGE" for a failure on a file or folder, with the
// source's path as the user gave it; "sieveline-cli: MESSAGE" for one on none.
void reportFailure(std::FILE* err, const Error& e, const Source* source) {
  std::string text = dynamic_cast<const MissingFolder*>(&e) != nullptr
                         ? said(QT_TRANSLATE_NOOP("Cli", "No such folder."))
                         : failureText(e);
  std::string where;
  if (const auto* io = dynamic_cast<const IoError*>(&e); io != nullptr && !io->path().empty()) {
    where = source != nullptr && io->path() == source->full ? source->given : io->path();
    if (io->isFolder()) text += " " + said(QT_TRANSLATE_NOOP("Cli", "It is a folder, not a file."));
  }
  sayError(err, text, where);
}

// A FILE that cannot be read is said first, before a refusal for want of a
// mark that its preset might have given.
void requireReadable(const Source& s) {
  if (s.given != "-" && ::access(s.full.c_str(), R_OK) != 0) {
    throw IoError(ioCodeFromErrno(errno), s.full);
  }
}

// The start mark field as the file choice left it: the mark it put in
// effect, which the arguments or a preset gave (empty: none did).
StartMarkField markField(const WorkingState& st) { return {st.settings.startMark}; }

// "Choose file" answered with the source, the marks and the offset the
// arguments give winning over the preset's.
void chooseAndMark(const Options& o, const Source& s, WorkingState& st, BatchWindow& win) {
  win.setChosenFile(s.full);
  if (s.given == "-") st.source.chosenName = kStandardInputName;
  if (o.output)
    st.outputs.outputTarget = *o.output == "-" ? std::string() : absolutePath(*o.output);
  if (o.output && *o.output == "-") win.setOutputOnStandardOutput();
  enterOutputFolder(o.outDir);
  st.settings.encodingChoice = o.encoding;
  st.settings.presetOverrides = {o.startMark, o.endMark, o.offset,
                                 o.markRegex ? std::optional<bool>(true) : std::nullopt};
  st.settings.outputGiven = {o.lineEnds, o.outputEncoding};
  st.outputs.chosenSessions = o.sessions;
  st.outputs.sessionFiles = o.eachName;
  // The offset is the one the choice applies, from the arguments or a preset.
  st.settings.offsetField = OffsetInput([&win] { return win.offsetShown(); });
  chooseFile(st, win, CopyMaking::kAlongside);
  if (o.command == Command::kShow) {
    if (const std::optional<Encoding> to = viewEncoding(win.output(), o.utf8, o.raw);
        to && (*to != st.settings.encoding || o.utf8)) {
      win.writeViewIn(st.settings.encoding, *to);
    }
  }
}

void show(const Options& o, WorkingState& st, BatchWindow& win) {
  scan(st, win, markField(st));
  if (win.notice() != Notice::kNone) return;
  // Without sessions there is no session to show: the window would show the
  // file from its first line, which is no session's text.
  if (st.table.sessTotal == 0) {
    win.showMessage(noticeText(Notice::kNoSuchSession));
    return;
  }
  if (o.pick == Pick::kFirst) {
    win.printView();
    showFirst(st, win);
  } else if (o.pick == Pick::kLast) {
    win.printView();
    showLast(st, win);
  } else if (o.pick == Pick::kNumber) {
    win.printView();
    goTo(st, win, o.sessionNumber);
  }
}

void clean(const Options& o, WorkingState& st, BatchWindow& win) {
  const CleaningCriteria drop{o.delText, o.delEmpty, o.delSpaces};
  win.setCriteria(drop);
  writeCleanedCopy(st, win, drop);
}

// `presets`: each preset in the order they are tried, after a line that
// says where it comes from; with FILE, the one the file choice applies to
// it (a preset whose marks FILE's encoding cannot hold is passed over, as
// for the other commands). Returns the exit status.
int listPresets(const Options& o, const std::shared_ptr<const PresetBook>& book, std::FILE* out,
                std::FILE* err) {
  const auto print = [out](const PresetEntry& e) {
    std::fprintf(out, "# %s\n%s", e.origin.c_str(), presetText(e).c_str());
  };
  if (o.files.empty()) {
    for (size_t i = 0; i < book->entries.size(); ++i) {
      if (i > 0) std::fputc('\n', out);
      print(book->entries[i]);
    }
    return 0;
  }
  const Source s{o.files.front(), absolutePath(o.files.front())};
  const StartFolder start;
  WorkingState st;
  st.settings.presets = book;
  st.settings.encodingChoice = o.encoding;
  BatchWindow win(out, err, nullptr);
  win.setChosenFile(s.full);
  chooseFile(st, win);
  start.enter();
  if (!st.settings.appliedPreset) {
    std::fprintf(out, "no preset applies to %s\n", withControlsEscaped(s.given).c_str());
    return 1;
  }
  print(*st.settings.appliedPreset);
  return 0;
}

// The bookmarks of st's table placed as the window left them, found again
// where the file changed; what moved or is gone is said as a warning.
void placeBookmarks(Bookmarks& marks, WorkingState& st, Window& win) {
  for (const ShownText& note : placedNotes(marks.place(st, win))) win.showWarning(note);
}

// What a file's scan does in its pass besides finding the sessions: list's
// rows, or the hashes the bookmarks are found again by.
struct ScanPass {
  std::optional<ListInScan> listing;
  Bookmarks bookmarks{bookmarksFolder()};
};

// The commands that read the file once each, as the progress line counts.
int readingStages(const Options& o) {
  // The find scans in the same pass.
  return o.command == Command::kExport ? 2 : 1;
}

// The export of one file. Where the scan is shared and the sessions go into
// one file, the scan, the find of a query and the export are one pass over
// the file; else the export (after the find) reads it after the scan.
void exportFile(const Options& o, WorkingState& st, BatchWindow& win, ProgressLine* progress,
                const std::optional<RangeTable>& range, int64_t& leftOut, ScanPass& pass) {
  const auto stages = [progress](int n) {
    if (progress != nullptr) progress->setStages(n);
  };
  const auto readsOnce = [&] { stages(1); };
  const bool onePass = !st.outputs.chosenSessions && !st.outputs.sessionFiles && !o.bookmarked;
  if (range || o.unique) {
    // The range's sessions (or all), or those of them that hold the query,
    // less the repeated ones with --unique, each as the full export writes
    // it.
    if (!range) scan(st, win, markField(st));
    if (win.notice() != Notice::kNone) return;
    const int64_t first = range ? range->first : 1;
    const int64_t last = range ? range->last : st.table.sessTotal;
    std::vector<int64_t> only;
    if (o.query.empty()) {
      for (int64_t k = first; k <= last; ++k) only.push_back(k);
    } else {
      for (const int64_t k : findSessions(st, win, markField(st), o.query).sessions) {
        if (k >= first && k <= last) only.push_back(k);
      }
    }
    if (win.notice() != Notice::kNone) return;
    stages(readingStages(o));
    if (progress != nullptr) progress->nextStage();
    if (o.unique) {
      leftOut = exportFirstOfEachText(st, win, markField(st), only);
    } else {
      exportSelected(st, win, markField(st), only);
    }
    return;
  }
  if (onePass &&
      (o.query.empty() ? scanAndExport(st, win, markField(st), readsOnce)
                       : scanAndExportContaining(st, win, markField(st), o.query, readsOnce))) {
    return;
  }
  // The one pass, if begun, was let go: the file is read again.
  std::vector<int64_t> found;
  if (o.query.empty() && o.bookmarked) {
    pass.bookmarks.scan(st, win, markField(st));
  } else if (o.query.empty()) {
    if (!onePass) scan(st, win, markField(st));
  } else {
    found = findSessions(st, win, markField(st), o.query).sessions;
  }
  if (win.notice() != Notice::kNone) return;
  if (st.outputs.chosenSessions)
    st.outputs.chosenSessions = upToTheLast(*st.outputs.chosenSessions, st.table.sessTotal);
  stages(readingStages(o));
  if (progress != nullptr) progress->nextStage();
  if (o.bookmarked) {
    // The bookmarked sessions, of them those that hold the query.
    placeBookmarks(pass.bookmarks, st, win);
    std::vector<int64_t> marked = pass.bookmarks.sessions();
    if (!o.query.empty()) {
      std::vector<int64_t> both;
      std::set_intersection(marked.begin(), marked.end(), found.begin(), found.end(),
                            std::back_inserter(both));
      marked = std::move(both);
    }
    exportSelected(st, win, markField(st), marked);
  } else if (o.query.empty()) {
    exportSessions(st, win, markField(st));
  } else {
    exportSelected(st, win, markField(st), found);
  }
}

// A find that found nothing, whose terms typed in the other keyboard layout
// find sessions, says so on standard error; what it found and the exit
// status stay as they are.
void offerOtherLayout(const Options& o, WorkingState& st, BatchWindow& win) {
  const std::optional<Query> twin = otherLayoutQuery(o.query);
  if (!twin) return;
  const FindResult found = findSessions(st, win, markField(st), *twin);
  if (found.sessions.empty() || win.notice() != Notice::kNone) return;
  const auto joined = [](const std::vector<std::string>& terms) {
    std::string out;
    for (const std::string& t : terms) out += (out.empty() ? "" : " ") + t;
    return out;
  };
  win.showWarning(ShownText().addValue(said(
      QT_TRANSLATE_NOOP("Cli", "no session holds \"%1\"; «%2» is in %3 sessions (--any-layout)"),
      {joined(o.query.containing), joined(twin->containing),
       std::to_string(found.sessions.size())})));
}

// The identity of a file as a key of a hash table.
struct IdentityHash {
  size_t operator()(const std::pair<dev_t, ino_t>& id) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(id.first) * 0x9E3779B97F4A7C15ull ^
                                 static_cast<uint64_t>(id.second));
  }
};

// With --each among several sources, the names of every file the run will
// write, known only once each source is scanned (the session count pads
// the numbers): two sources that would write one file, or a file that would
// replace another source, refuse the command line before anything is
// written. Each source is scanned here once more, with nothing told; one
// that cannot be scanned is left to its own run, which says why. Linear in
// the number of files: one hash table of the names, one of the sources.
void refuseSharedSessionFiles(const Options& o, std::vector<Source>& sources,
                              const std::shared_ptr<const PresetBook>& book,
                              StandardInput& standardInput) {
  if (o.command != Command::kExport || !o.eachName || sources.size() < 2) return;
  std::unordered_map<std::pair<dev_t, ino_t>, const Source*, IdentityHash> byIdentity;
  byIdentity.reserve(sources.size());
  for (const Source& s : sources) {
    const FileIdentity id = identityOf(s.full);
    if (id.inode != 0) byIdentity.emplace(std::pair(id.device, id.inode), &s);
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> quiet(std::fopen("/dev/null", "we"),
                                                              &std::fclose);
  if (quiet == nullptr) return;
  std::unordered_map<std::string, const Source*> writer;
  const StartFolder start;
  const auto refuse = [&](const char* text, std::initializer_list<std::string> values) {
    start.enter();
    throw UsageError(said(text, std::vector<std::string>(values)), o.command);
  };
  for (Source& s : sources) {
    WorkingState st;
    st.settings.workers = o.threads;
    st.settings.presets = book;
    BatchWindow win(quiet.get(), quiet.get(), nullptr);
    std::string folder;
    try {
      if (s.given == "-" && s.full.empty()) s.full = standardInput.path();
      chooseAndMark(o, s, st, win);
      scan(st, win, markField(st));
      if (win.notice() != Notice::kNone) continue;
      folder = outputFolder(st);
    } catch (const Error&) {
      start.enter();
      continue;
    }
    start.enter();
    const std::vector<SessionRange> chosen =
        o.sessions ? *o.sessions : std::vector<SessionRange>{{1, st.table.sessTotal}};
    for (const SessionRange& r : chosen) {
      for (int64_t k = r.first; k <= std::min(r.last, st.table.sessTotal); ++k) {
        std::string path =
            folder + "/" + sessionFileName(*o.eachName, sourceName(st), k, st.table.sessTotal);
        const FileIdentity id = identityOf(path);
        if (id.inode != 0) {
          const auto over = byIdentity.find(std::pair(id.device, id.inode));
          if (over != byIdentity.end() && over->second != &s) {
            refuse(QT_TRANSLATE_NOOP("Cli", "'%1' would be written over '%2'"),
                   {s.given, over->second->given});
          }
        }
        const auto [earlier, fresh] = writer.emplace(std::move(path), &s);
        if (!fresh) {
          refuse(QT_TRANSLATE_NOOP("Cli", "'%1' and '%2' would both be written to %3"),
                 {earlier->second->given, s.given, fileNamePart(earlier->first)});
        }
      }
    }
  }
}

// `list --follow`, `find --follow`: the whole sessions there are (for find,
// those that hold the query), then each new one once it is whole, until
// interrupted. The rows are those the commands print, flushed a row at a
// time.
void followFile(const Options& o, const Source& s, WorkingState& st, BatchWindow& win,
                const FindPrinting& printing, bool& matched, std::FILE* out) {
  // A copy (standard input, a decompressed file) would never grow.
  if (!s.name.empty()) {
    throw UsageError(
        said(QT_TRANSLATE_NOOP(
            "Cli", "--follow follows one plain FILE: not standard input, not a compressed file")),
        o.command);
  }
  // The first listing in the scan's pass where it is shared, all but the
  // last session, which is listed once it is whole.
  ListInScan listing(
      out, plainRow(st, o.utf8), [] {}, LastRow::kLeftOut);
  if (o.command == Command::kList) {
    listing.scan(st, win, markField(st));
  } else {
    scan(st, win, markField(st));
  }
  if (win.notice() != Notice::kNone) return;
  win.endProgress();
  FindPrinting found = printing;
  found.following = true;
  bool firstListing = true;
  const PrintSessions print = [&](int64_t first, int64_t last) {
    if (o.command == Command::kList && firstListing) {
      // Read after the scan by the workers, those the pass did not list.
      firstListing = false;
      RowSpan rest;
      rest.first = std::max(first, listing.listed() + 1);
      rest.last = last;
      printSessionList(st, win, out, o.utf8, rest);
    } else if (o.command == Command::kList) {
      printSessionRows(st, first, last, out, o.utf8);
    } else {
      FindResult r;
      r.sessions = findAmong(st, o.query, first, last);
      matched = matched || !r.sessions.empty();
      printFound(st, r, found, out);
    }
    std::fflush(out);
  };
  followSource(st, win, print, win.errors());
  matched = true;  // interrupted, as asked: a follow that ends so succeeded
}

// One file's work. Returns the notice that ended it, if any; throws the
// engine's Error.
// The rows of `range`'s sessions, numbered from its first; all the table's
// without one.
RowSpan spanOf(const WorkingState& st, const std::optional<RangeTable>& range) {
  if (!range) return {1, st.table.sessTotal, 0, 0, 0};
  return {range->first, range->last, range->first - 1, range->linesBefore, range->base};
}

// What a file's rows end with: the table's counts, or the range's.
RowCounts countsOf(const WorkingState& st, const std::optional<RangeTable>& range) {
  return range ? RowCounts{range->sessions(), range->lines, 0}
               : RowCounts{st.table.sessTotal, st.table.lineEnd - 1, 0};
}

RowRange shownRange(const Options& o) {
  return o.range ? RowRange{true, o.range->start, o.range->end} : RowRange{};
}

Notice runFile(const Options& o, const Source& s, WorkingState& st, BatchWindow& win,
               ProgressLine* progress, const FindPrinting* printing, bool& matched, std::FILE* out,
               RowOutput* rows, std::optional<RangeTable>& range, int64_t& leftOut,
               std::optional<std::vector<int64_t>>& kept, std::vector<RepeatGroup>& groups,
               ScanPass& pass) {
  requireReadable(s);
  chooseAndMark(o, s, st, win);
  // The scan and the reading after it are one command on one file: a change
  // between them fails it, as a change while it reads does.
  st.source.oneSource = o.command == Command::kExport || o.command == Command::kShow;
  // The terms in the file's encoding, before anything is read.
  if (!o.query.empty()) (void)QueryTest(o.query, st.settings.encoding);
  if (o.range) {
    range = scanRange(st, win, markField(st), *o.range);
    if (win.notice() != Notice::kNone) return win.notice();
  }
  if (o.follow) {
    followFile(o, s, st, win, *printing, matched, out);
    return win.notice();
  }
  switch (o.command) {
    case Command::kScan:
    case Command::kList:
      if (pass.listing) {
        pass.listing->scan(st, win, markField(st));
      } else if (!range) {
        scan(st, win, markField(st));
      }
      if (win.notice() == Notice::kNone && (o.unique || o.repeats)) {
        const RowSpan span = spanOf(st, range);
        std::vector<int64_t> all;
        for (int64_t k = span.first; k <= span.last; ++k) all.push_back(k);
        if (o.repeats) {
          groups = repeatGroups(st, win, all);
        } else {
          Repeats r = firstOfEachText(st, win, all);
          kept = std::move(r.kept);
          leftOut = r.leftOut;
        }
      }
      break;
    case Command::kBookmarks: pass.bookmarks.scan(st, win, markField(st)); break;
    case Command::kShow: show(o, st, win); break;
    case Command::kExport:
      exportFile(o, st, win, progress, range, leftOut, pass);
      // Written all the same, as the window writes it, and said: an empty
      // export is no success to pass over in silence.
      if (win.notice() == Notice::kNone && st.table.sessTotal == 0 && !st.outputs.sessionFiles) {
        win.showWarning(
            ShownText().addFileName(s.given).add(": no line holds the start mark; the export "
                                                 "holds no session"));
      }
      break;
    case Command::kFind: {
      FindResult found = findSessions(st, win, markField(st), o.query);
      if (win.notice() != Notice::kNone) break;
      win.endProgress();
      const RowSpan span = spanOf(st, range);
      if (range) {
        std::erase_if(found.sessions,
                      [&](int64_t k) { return k < range->first || k > range->last; });
      }
      if (o.unique) {
        Repeats r = firstOfEachText(st, win, found.sessions);
        found.sessions = std::move(r.kept);
        leftOut = r.leftOut;
      }
      matched = matched || !found.sessions.empty();
      if (rows != nullptr) {
        rows->begin(s.given, st.settings.encoding, shownRange(o));
        printFoundData(st, found, o.query, *rows, s.given, span, out);
        RowCounts counts = countsOf(st, range);
        counts.found = static_cast<int64_t>(found.sessions.size());
        if (o.unique) counts.leftOut = leftOut;
        rows->end(s.given, counts, shownRange(o));
      } else {
        FindPrinting how = *printing;
        how.span = span;
        printFound(st, found, how, out);
        if (found.sessions.empty()) offerOtherLayout(o, st, win);
      }
      break;
    }
    case Command::kClean: clean(o, st, win); break;
    case Command::kPresets:
    case Command::kHelp:
    case Command::kVersion: break;
  }
  return win.notice();
}

// The work on each FILE in turn, as if it had been named alone: a run
// starts afresh for it, and what ends it (a notice, a failure) is told and
// counted for that file.
class FileRun {
 public:
  FileRun(const Options& o, std::FILE* out, std::FILE* err, ProgressLine* progress,
          std::shared_ptr<const PresetBook> book, size_t total, StandardInput& standardInput)
      : o_(o),
        out_(out),
        err_(err),
        progress_(progress),
        many_(total > 1),
        book_(std::move(book)),
        total_(total),
        standardInput_(standardInput) {
    if (o.format != RowFormat::kText) {
      rows_.emplace(o.format,
                    o.command == Command::kScan   ? RowKind::kScan
                    : o.command == Command::kFind ? RowKind::kFind
                                                  : RowKind::kList,
                    out);
      rows_->header();
    }
  }

  // find: whether a session matched in some file.
  bool matched() const { return matched_; }

  // Runs the command on source number `index` (from 0) of all; returns
  // whether it was done. Throws UsageError where the command line, not the
  // file, is wrong.
  bool run(Source& s, size_t index) {
    WorkingState st;
    st.settings.workers = o_.threads;
    st.settings.presets = book_;
    BatchWindow win(out_, err_, progress_);
    if (progress_ != nullptr) {
      progress_->beginFile(static_cast<int>(index + 1), static_cast<int>(total_), s.given,
                           readingStages(o_));
    }
    const FindPrinting printing{
        many_ ? s.given + ":" : std::string(), o_.count, o_.utf8 || writesToTerminal(out_), {}};
    try {
      if (s.given == "-" && s.full.empty()) {
        s.full = standardInput_.path();  // read once, for every "-"
      }
      std::optional<RangeTable> range;
      int64_t leftOut = 0;
      std::optional<std::vector<int64_t>> kept;
      std::vector<RepeatGroup> groups;
      // A whole file's list: its rows in the scan's pass.
      ScanPass pass;
      if (o_.command == Command::kList && !o_.range && !o_.unique && !o_.repeats && !o_.follow) {
        pass.listing.emplace(
            out_, rows_ ? dataRow(st, *rows_, s.given) : plainRow(st, o_.utf8),
            [this, &s, &st] { headRows(s, st); }, LastRow::kListed);
      }
      const Notice notice = runFile(o_, s, st, win, progress_, &printing, matched_, out_,
                                    rows_ ? &*rows_ : nullptr, range, leftOut, kept, groups, pass);
      win.endProgress();
      if (notice == Notice::kNone) {
        printResult(s, st, win, range, kept, groups, leftOut, pass);
        if (o_.unique && !rows_) tellLeftOut(leftOut);
        if (range && !rows_) tellRange(*range);
        return true;
      }
      refuse(s, notice, st.table.sessTotal);
      return false;
    } catch (const PatternError& e) {
      // A pattern is the command line's: wrong for every file alike.
      win.endProgress();
      throw UsageError(l10n::errorMessage(e), o_.command);
    } catch (const UnencodableText& e) {
      // A text given on the command line that this file's encoding cannot
      // hold: for one file the command line is wrong; among many, this
      // file fails and the others go on.
      if (!many_) {
        st.discardOutputs();
        win.endProgress();
        throw UsageError(l10n::errorMessage(e), o_.command);
      }
      fail(st, win, e, s);
    } catch (const Error& e) {
      fail(st, win, e, s);
    } catch (const std::bad_alloc&) {
      fail(st, win, IoError(io_code::kOutOfMemory), s);
    }
    return false;
  }

 private:
  // The closing line of a range in the text formats, on standard error: its
  // sessions and lines, which a gatherer adds up to renumber the next
  // range's rows. Scripts read it, as they read scan's "sessions:" line, so
  // it is the same in every language.
  void tellRange(const RangeTable& range) {
    std::fflush(out_);
    const std::string end =
        o_.range->end == UINT64_MAX ? std::string() : std::to_string(o_.range->end);
    std::fprintf(err_, "range %llu:%s: %lld sessions, %lld lines\n",
                 static_cast<unsigned long long>(o_.range->start), end.c_str(),
                 static_cast<long long>(range.sessions()), static_cast<long long>(range.lines));
  }

  // --unique: how many sessions were left out, on standard error.
  void tellLeftOut(int64_t leftOut) {
    std::fflush(out_);
    const std::string text =
        said(QT_TRANSLATE_NOOP("Cli", "%1 repeated sessions left out"), {std::to_string(leftOut)});
    std::fprintf(err_, "%s\n", text.c_str());
  }

  void printResult(const Source& s, WorkingState& st, BatchWindow& win,
                   const std::optional<RangeTable>& range,
                   const std::optional<std::vector<int64_t>>& kept,
                   const std::vector<RepeatGroup>& groups, int64_t leftOut, ScanPass& pass) {
    if (o_.command != Command::kScan && o_.command != Command::kList &&
        o_.command != Command::kBookmarks)
      return;
    if (o_.follow) return;  // printed as it came
    RowSpan span = spanOf(st, range);
    if (kept) span.only = &*kept;
    if (o_.repeats) {
      // A line a group: its first session, a tab, the others' numbers.
      if (many_) std::fprintf(out_, "%s==> %s <==\n", headed_ ? "\n" : "", s.given.c_str());
      headed_ = true;
      std::string lines;
      for (const RepeatGroup& g : groups) {
        lines += std::to_string(g.first - span.sessionsBefore);
        char separator = '\t';
        for (const int64_t k : g.repeats) {
          lines += separator;
          lines += std::to_string(k - span.sessionsBefore);
          separator = ',';
        }
        lines += '\n';
      }
      std::fwrite(lines.data(), 1, lines.size(), out_);
      return;
    }
    if (pass.listing) {
      pass.listing->finish(st, win);
      if (rows_) {
        RowCounts counts = countsOf(st, range);
        rows_->end(s.given, counts, shownRange(o_));
      }
      return;
    }
    headRows(s, st);
    if (rows_) {
      if (o_.command == Command::kScan) {
        printScanData(st, out_, *rows_, s.given);
      } else {
        printSessionData(st, win, out_, *rows_, s.given, span);
      }
      RowCounts counts = countsOf(st, range);
      if (kept) counts.leftOut = leftOut;
      rows_->end(s.given, counts, shownRange(o_));
      return;
    }
    if (o_.command == Command::kScan) {
      printSessions(st, out_);
    } else if (o_.command == Command::kBookmarks) {
      placeBookmarks(pass.bookmarks, st, win);
      const Bookmarks& marks = pass.bookmarks;
      win.endProgress();
      printBookmarks(st, marks.sessions(), marks.gone(), out_, o_.utf8);
    } else {
      printSessionList(st, win, out_, o_.utf8, span);
    }
  }

  // What a file's rows begin with: the JSON Lines "begin" object, or among
  // many files a heading, as head(1) heads each file's lines.
  void headRows(const Source& s, const WorkingState& st) {
    if (rows_) {
      rows_->begin(s.given, st.settings.encoding, shownRange(o_));
      return;
    }
    if (many_) std::fprintf(out_, "%s==> %s <==\n", headed_ ? "\n" : "", s.given.c_str());
    headed_ = true;
  }

  // The notice that ended the file's work, told as the tool's refusal.
  void refuse(const Source& s, Notice notice, int64_t sessions) {
    const NoticeKind kind = kindOf(notice);
    std::string text = toolNoticeText(notice);
    // The window's notice names neither the file nor what it holds.
    if (notice == Notice::kNoSuchSession) {
      text += " " + said(QT_TRANSLATE_NOOP("Cli", "(%1 has %2 sessions)"),
                         {s.given, std::to_string(sessions)});
    }
    // The criteria of a cleaned copy come from the command line alone: a
    // refusal for want of them holds for every file, and comes before the
    // first is opened. A start mark may come from the file's preset:
    // among many files, its want is that file's failure.
    if (kind == NoticeKind::kUsage) throw UsageError(text, o_.command);
    if (kind == NoticeKind::kNoMark && !many_) throw UsageError(text);
    if (rows_) rows_->error(s.given, text);
    std::fflush(out_);
    sayError(err_, text, kind == NoticeKind::kNoMark ? s.given : std::string());
  }

  // A failure of the file's work: the new files the command was writing
  // are dropped (their paths keep what they held), and it is reported.
  void fail(WorkingState& st, BatchWindow& win, const Error& e, const Source& s) {
    st.discardOutputs();
    win.endProgress();
    if (rows_) rows_->error(s.given, failureText(e));
    std::fflush(out_);
    reportFailure(err_, e, &s);
  }

  const Options& o_;
  std::FILE* out_;
  std::FILE* err_;
  ProgressLine* progress_;
  bool many_;
  std::shared_ptr<const PresetBook> book_;
  size_t total_;
  StandardInput& standardInput_;
  bool headed_ = false;            // a "==> FILE <==" line has been printed
  std::optional<RowOutput> rows_;  // with --format, the rows for programs
  bool matched_ = false;
};

}  // namespace

int run(const Options& o, std::FILE* out, std::FILE* err, bool errIsTerminal) {
  if (o.command == Command::kHelp) {
    std::fputs(helpText(o.helpFor).c_str(), out);
    return 0;
  }
  if (o.command == Command::kVersion) {
    std::fprintf(out, "sieveline-cli %.*s\n", static_cast<int>(kShownVersion.size()),
                 kShownVersion.data());
    return 0;
  }

  std::vector<Source> sources;
  StandardInput standardInput;
  for (const std::string& f : o.files) {
    if (f == "-") {
      sources.push_back({f, {}, kStandardInputName});
    } else {
      // A compressed file's outputs and preset go by its name less the
      // suffix of its compression.
      Source s{f, absolutePath(f)};
      if (compressionOf(s.full) != Compression::kNone) s.name = uncompressedName(s.full);
      sources.push_back(std::move(s));
    }
  }
  // The messages of a run whose new file goes to standard output go with
  // the errors; without a standard output nothing is read.
  if (o.output && *o.output == "-") {
    if (!standardOutputWritable()) {
      sayError(err, closedOutputText());
      return 1;
    }
    out = err;
  }
  refuseSharedOutputs(o.command, sources, o.outDir);
  // A range is of the bytes of the file as it stands: a compressed one's are
  // not its text's.
  if (o.range) {
    for (const Source& s : sources) {
      if (s.given != "-" && compressionOf(s.full) != Compression::kNone) {
        throw UsageError(said(QT_TRANSLATE_NOOP("Cli",
                                                "--range: '%1' is compressed, and a range "
                                                "counts the bytes of a file as it stands"),
                              {s.given}),
                         o.command);
      }
    }
  }

  // Read once for all the files, and their problems told once.
  const auto book = std::make_shared<const PresetBook>(loadPresets(o.presets));
  for (const std::string& warning : book->warnings) writeWarning(err, warning);
  if (o.command == Command::kPresets) return listPresets(o, book, out, err);
  refuseSharedSessionFiles(o, sources, book, standardInput);

  const StartFolder start;
  if (o.outDir) {
    // A folder that cannot be entered fails every file the same way: it is
    // reported once.
    try {
      enterOutputFolder(o.outDir);
    } catch (const IoError& e) {
      reportFailure(err, e, nullptr);
      return 1;
    }
    start.enter();
  }

  std::optional<ProgressLine> progress;
  if (errIsTerminal && o.progress != ProgressChoice::kNever && o.command != Command::kShow) {
    progress.emplace(err, o.progress == ProgressChoice::kAlways);
  }
  ProgressLine* line = progress ? &*progress : nullptr;

  FileRun files(o, out, err, line, book, sources.size(), standardInput);
  int status = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    start.enter();
    if (!files.run(sources[i], i)) status = 1;
  }
  // As grep: 2 when a file failed, else 0 when a session matched, else 1.
  if (o.command == Command::kFind) return status != 0 ? 2 : files.matched() ? 0 : 1;
  return status;
}

}  // namespace sieve::cli
