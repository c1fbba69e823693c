// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "cli/batch_window.h"
#include "cli/find_output.h"
#include "cli/said.h"
#include "cli/progress.h"
#include "commands/commands.h"
#include "commands/find.h"
#include "presets/preset_file.h"
#include "session/state.h"
#include "commands/messages.h"
#include "commands/version.h"
#include "io/error.h"
#include "l10n/translations.h"
#include "text/paths.h"

namespace sieve::cli {
namespace {

// A FILE as the user gave it, and as the file choice confirms it: an
// absolute path, as the dialog gives, since a relative one would stop
// naming the file once the folder is left.
struct Source {
  std::string given;
  std::string full;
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
    const std::string name = fileNamePart(outputPath("", s.full, suffix));
    const auto [earlier, fresh] = byOutput.emplace(name, &s);
    if (!fresh) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "'%1' and '%2' would both be written to %3"),
                            {earlier->second->given, s.given, name}),
                       command);
    }
  }
  if (sources.size() < 2) return;
  const std::string folder = outDir ? *outDir : ".";
  for (const auto& [name, writer] : byOutput) {
    const FileIdentity output = identityOf(folder + "/" + name);
    if (output.inode == 0) continue;
    for (const Source& s : sources) {
      const FileIdentity source = identityOf(s.full);
      if (&s != writer && source.device == output.device && source.inode == output.inode) {
        throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "'%1' would be written over '%2'"),
                              {writer->given, s.given}),
                         command);
      }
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

// The file choice takes the current directory as the output folder, so the
// run enters DIR first.
void enterOutputFolder(const std::optional<std::string>& dir) {
  if (dir && ::chdir(dir->c_str()) != 0) throw IoError(ioCodeFromErrno(errno), *dir);
}

// "sieveline-cli: PATH: MESSAGE" for a failure on a file or folder, with the
// source's path as the user gave it; "sieveline-cli: MESSAGE" for one on none.
void reportFailure(std::FILE* err, const Error& e, const Source* source) {
  std::string line = "sieveline-cli: ";
  std::string text = errorBoxText(l10n::errorMessage(e));
  if (const auto* io = dynamic_cast<const IoError*>(&e); io != nullptr && !io->path().empty()) {
    line += source != nullptr && io->path() == source->full ? source->given : io->path();
    line += ": ";
    if (io->isFolder()) text += " " + said(QT_TRANSLATE_NOOP("Cli", "It is a folder, not a file."));
  }
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), err);
}

// "Choose file" answered with the source, then the marks and the offset the
// arguments give, each over the preset.
void chooseAndMark(const Options& o, const Source& s, WorkingState& st, BatchWindow& win) {
  win.setChosenFile(s.full);
  enterOutputFolder(o.outDir);
  st.encodingChoice = o.encoding;
  chooseFile(st, win);
  if (o.markRegex) st.marksAreRegex = true;
  if (o.utf8) win.writeViewInUtf8(st.encoding);
  if (o.startMark) {
    win.setFieldText(Field::startMark, *o.startMark);
    takeStartMark(st, win);
  }
  if (o.endMark) {
    win.setFieldText(Field::endMark, *o.endMark);
    takeEndMark(st, win);
  }
  if (o.offset) win.setOffsetValue(*o.offset);
}

void printSessions(const WorkingState& st, std::FILE* out) {
  const std::string_view encoding = encodingName(st.encoding);
  std::fprintf(out, "sessions: %lld\nlines: %lld\nencoding: %.*s\n",
               static_cast<long long>(st.sessTotal), static_cast<long long>(st.lineEnd - 1),
               static_cast<int>(encoding.size()), encoding.data());
  // Formatted by hand into one buffer: a table can have millions of rows.
  std::string rows;
  char number[24];
  for (int64_t k = 1; k <= st.sessTotal; ++k) {
    rows.append(number, std::to_chars(number, number + sizeof number, k).ptr);
    rows += '\t';
    rows.append(number, std::to_chars(number, number + sizeof number, st.sessStart[k]).ptr);
    rows += '\n';
    if (rows.size() >= 1 << 16 || k == st.sessTotal) {
      std::fwrite(rows.data(), 1, rows.size(), out);
      rows.clear();
    }
  }
}

void show(const Options& o, WorkingState& st, BatchWindow& win) {
  scan(st, win);
  if (win.notice() != nullptr) return;
  // Without sessions there is no session to show: the window would show the
  // file from its first line, which is no session's text.
  if (st.sessTotal == 0) {
    win.showMessage(ShownText(std::string(notice::kNoSuchSession)));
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
    win.setFieldText(Field::goToNumber, o.sessionNumber);
    goTo(st, win);
  }
}

void clean(const Options& o, WorkingState& st, BatchWindow& win) {
  win.setFieldText(Field::deleteText, o.delText);
  win.setChecked(Box::dropEmpty, o.delEmpty);
  win.setChecked(Box::dropBlank, o.delSpaces);
  writeCleanedCopy(st, win);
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
  st.presets = book;
  st.encodingChoice = o.encoding;
  BatchWindow win(out, err, nullptr);
  win.setChosenFile(s.full);
  chooseFile(st, win);
  start.enter();
  if (!st.appliedPreset) {
    std::fprintf(out, "no preset applies to %s\n", s.given.c_str());
    return 1;
  }
  print(*st.appliedPreset);
  return 0;
}

// The commands that read the file once each, as the progress line counts.
int readingStages(const Options& o) {
  // The find scans in the same pass.
  return o.command == Command::kExport ? 2 : 1;
}

// One file's work. Returns the notice that ended it, if any; throws the
// engine's Error.
const NoticeRule* runFile(const Options& o, const Source& s, WorkingState& st, BatchWindow& win,
                          ProgressLine* progress, const FindPrinting* printing, bool& matched,
                          std::FILE* out) {
  chooseAndMark(o, s, st, win);
  // The terms in the file's encoding, before anything is read.
  if (!o.query.empty()) (void)QueryTest(o.query, st.encoding);
  switch (o.command) {
    case Command::kScan:
      scan(st, win);
      break;
    case Command::kShow:
      show(o, st, win);
      break;
    case Command::kExport:
      if (o.query.empty()) {
        scan(st, win);
        if (win.notice() != nullptr) break;
        if (progress != nullptr) progress->nextStage();
        exportSessions(st, win);
      } else {
        const FindResult found = findSessions(st, win, o.query);
        if (win.notice() != nullptr) break;
        if (progress != nullptr) progress->nextStage();
        exportSelected(st, win, found.sessions);
      }
      break;
    case Command::kFind: {
      const FindResult found = findSessions(st, win, o.query);
      if (win.notice() != nullptr) break;
      win.endProgress();
      matched = matched || !found.sessions.empty();
      printFound(st, found, *printing, out);
      break;
    }
    case Command::kClean:
      clean(o, st, win);
      break;
    case Command::kPresets:
    case Command::kHelp:
    case Command::kVersion:
      break;
  }
  return win.notice();
}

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
  for (const std::string& f : o.files) sources.push_back({f, absolutePath(f)});
  refuseSharedOutputs(o.command, sources, o.outDir);
  const bool many = sources.size() > 1;

  // Read once for all the files, and their problems told once.
  const auto book = std::make_shared<const PresetBook>(loadPresets(o.presets));
  for (const std::string& warning : book->warnings) writeWarning(err, warning);
  if (o.command == Command::kPresets) return listPresets(o, book, out, err);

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

  int status = 0;
  bool headed = false;  // a "==> FILE <==" line has been printed
  bool matched = false;  // find: a session matched in some file
  const bool outIsTerminal = ::isatty(::fileno(out)) == 1;
  for (size_t i = 0; i < sources.size(); ++i) {
    const Source& s = sources[i];
    start.enter();
    WorkingState st;
    st.workers = o.threads;
    st.presets = book;
    BatchWindow win(out, err, line);
    if (line != nullptr) {
      line->beginFile(static_cast<int>(i + 1), static_cast<int>(sources.size()), s.given,
                      readingStages(o));
    }
    FindPrinting printing{many ? s.given + ":" : std::string(), o.count, o.utf8 || outIsTerminal};
    try {
      const NoticeRule* notice = runFile(o, s, st, win, line, &printing, matched, out);
      win.endProgress();
      if (notice == nullptr) {
        if (o.command == Command::kScan) {
          // As head(1) heads each file's lines.
          if (many) std::fprintf(out, "%s==> %s <==\n", headed ? "\n" : "", s.given.c_str());
          headed = true;
          printSessions(st, out);
        }
        continue;
      }
      const std::string text = l10n::engineWording(notice->text);
      // The criteria of a cleaned copy come from the command line alone: a
      // refusal for want of them holds for every file, and comes before the
      // first is opened. A start mark may come from the file's preset:
      // among many files, its want is that file's failure.
      if (notice->kind == NoticeKind::kUsage) throw UsageError(text, o.command);
      if (notice->kind == NoticeKind::kNoMark && !many) throw UsageError(text);
      std::fflush(out);
      const std::string where = notice->kind == NoticeKind::kNoMark ? s.given + ": " : "";
      std::fprintf(err, "sieveline-cli: %s%s\n", where.c_str(), text.c_str());
      status = 1;
    } catch (const PatternError& e) {
      // A pattern is the command line's: wrong for every file alike.
      win.endProgress();
      throw UsageError(l10n::errorMessage(e), o.command);
    } catch (const UnencodableText& e) {
      // A text given on the command line that this file's encoding cannot
      // hold: for one file the command line is wrong; among many, this
      // file fails and the others go on.
      st.discardOutputs();
      win.endProgress();
      if (!many) throw UsageError(l10n::errorMessage(e), o.command);
      std::fflush(out);
      reportFailure(err, e, &s);
      status = 1;
    } catch (const Error& e) {
      // The new files the command was writing are dropped; their paths
      // keep what they held.
      st.discardOutputs();
      win.endProgress();
      std::fflush(out);
      reportFailure(err, e, &s);
      status = 1;
    } catch (const std::bad_alloc&) {
      st.discardOutputs();
      win.endProgress();
      std::fflush(out);
      reportFailure(err, IoError(io_code::kOutOfMemory), &s);
      status = 1;
    }
  }
  // As grep: 2 when a file failed, else 0 when a session matched, else 1.
  if (o.command == Command::kFind) return status != 0 ? 2 : matched ? 0 : 1;
  return status;
}

}  // namespace sieve::cli
