// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "commands/messages.h"
#include "commands/progress.h"
#include "io/compressed_source.h"
#include "io/error.h"
#include "parallel/ordered_work.h"
#include "presets/precedence.h"
#include "session/source.h"
#include "text/paths.h"

namespace sieve {
namespace {

// The process's current directory as a full path, or empty when it cannot
// be read (it was removed): the commands that write then fail rather than
// put their outputs into some other folder.
std::string currentDirectory() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
}

// The folder of a path that holds a "/": all before its last "/", or "/"
// itself.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A confirmed choice makes the chosen file's folder current, so the next
// choice starts there and, by the usual rule, sends its outputs there.
void enterFolderOf(const std::string& path) {
  if (path.find('/') == std::string::npos) return;
  (void)::chdir(folderOf(path).c_str());  // a folder that does not exist stays unentered
}

// At most this many of a presets file's problems are listed in the one
// notice that tells of them.
constexpr size_t kListedProblems = 10;

// The presets in effect. Unless the front end gave them, they are read at
// the first choice, and their problems are told then, once, in one notice.
const PresetBook& presetsOf(WorkingState& st, Window& win) {
  if (st.settings.presets) return *st.settings.presets;
  auto book = std::make_shared<const PresetBook>(loadPresets(PresetSources{}));
  st.settings.presets = book;
  const std::vector<std::string>& problems = book->warnings;
  if (!problems.empty()) {
    // The problems are listed as the presets reader words them (its parser's
    // own words among them); only the heading is this program's text.
    std::string list;
    for (size_t i = 0; i < problems.size() && i < kListedProblems; ++i) list += "\n" + problems[i];
    if (problems.size() > kListedProblems) {
      list += "\n... and " + std::to_string(problems.size() - kListedProblems) + " more";
    }
    win.showWarning(ShownText("Some presets were left out:").addValue(std::move(list)));
  }
  return *book;
}

// The warning that `skip.preset` is skipped for the file `name` because one
// of its marks has no form in the encoding in effect.
ShownText skippedWarning(const SkippedPreset& skip, const std::string& name) {
  const PresetEntry& preset = *skip.preset;
  return ShownText()
      .addValue(preset.origin)
      .add(skip.endMark ? ": the end mark \"" : ": the start mark \"")
      .addValue(skip.endMark ? *preset.endMark : *preset.startMark)
      .add("\" has no form in ")
      .addValue(std::string(encodingName(skip.encoding)))
      .add("; the preset is skipped for ")
      .addFileName(name);
}

// The preset of the file chosen, by the one rule of presets/precedence.h;
// on a confirmed choice the encoding is settled with each preset tried. No
// preset applies while no file was ever chosen.
void applyPreset(WorkingState& st, Window& win, bool confirmed) {
  st.settings.appliedPreset.reset();
  const PresetBook& book = presetsOf(st, win);
  if (st.source.srcPath.empty()) return;
  const std::string name = fileNamePart(sourceName(st));
  const PresetOutcome outcome = choosePreset(
      book, name,
      [&](const PresetEntry* p) {
        // What settleEncoding takes the encoding from.
        if (p != nullptr) {
          st.settings.appliedPreset = *p;
        } else {
          st.settings.appliedPreset.reset();
        }
        if (confirmed) settleEncoding(st);
        return st.settings.encoding;
      },
      st.settings.presetOverrides);
  for (const SkippedPreset& skip : outcome.skipped) win.showWarning(skippedWarning(skip, name));
  if (outcome.applied != nullptr) {
    st.settings.appliedPreset = *outcome.applied;
  } else {
    st.settings.appliedPreset.reset();
  }
  if (outcome.startMark) st.settings.startMark = *outcome.startMark;
  if (outcome.endMark) st.settings.endMark = *outcome.endMark;
  if (outcome.marksAreRegex) st.settings.marksAreRegex = *outcome.marksAreRegex;
  if (outcome.offset) win.setOffsetValue(*outcome.offset);
}

// The text of the file at `path`, which goes by `name`, when it is
// compressed: decompressed into a temporary file, with the progress shown
// as the reading of the file, stopped (Cancelled) as its reading would be.
// Null for a file that is not.
std::shared_ptr<DecompressedSource> decompressedCopy(const WorkingState& st, Window& win,
                                                     const std::string& path,
                                                     const std::string& name) {
  const Compression kind = compressionOf(path);
  if (kind == Compression::kNone) return nullptr;
  ProgressCaption progress(win, fileNamePart(uncompressedName(name)));
  const unsigned threads = st.settings.workers == 0 ? processorsAvailable() : st.settings.workers;
  // Stopped as the reading of the source would be (the window's Cancel).
  const std::atomic<bool>* stop = st.source.srcFile.stopFlag();
  std::shared_ptr<DecompressedSource> copy = DecompressedSource::make(
      path, kind, temporaryFolder(), threads, [&](uint64_t done, uint64_t total) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) throw Cancelled();
        win.showReadProgress(done, total);
        if (total > 0) progress.show(static_cast<int64_t>(done * 100 / total));
      });
  return copy;
}

// What a confirmed choice does, and what follows every answer of the
// dialog, a cancel included: the chosen file's presets, the marks in the
// fields, the title.
void takeAnswer(WorkingState& st, Window& win, std::optional<std::string> chosen) {
  const bool confirmed = chosen.has_value();
  const std::string chosenPath = chosen.value_or(std::string());
  if (confirmed) {
    // A compressed file is decompressed first; when that fails, the choice
    // stands as it was.
    std::string name =
        st.source.chosenName.empty() ? *chosen : std::exchange(st.source.chosenName, {});
    std::shared_ptr<DecompressedSource> copy = decompressedCopy(st, win, *chosen, name);
    st.source.srcPath = copy ? copy->path() : std::move(*chosen);
    st.source.srcName = copy                        ? uncompressedName(name)
                        : name == st.source.srcPath ? std::string()
                                                    : name;
    st.source.compressedPath = copy ? chosenPath : std::string();
    st.source.sourceCopy = std::move(copy);
  }
  applyPreset(st, win, confirmed);  // reads the file by the path as given
  if (confirmed) {
    enterFolderOf(chosenPath);  // the file's own folder, also when srcPath opens a copy
    for (Control c : kControlsNeedingAFile) win.setEnabled(c, true);
  }
  win.setFieldText(Field::kStartMark, st.settings.startMark);
  win.setFieldText(Field::kEndMark, st.settings.endMark);
  win.setTitle(fileTitle(sourceName(st)));
}

// Throws the IoError for a path that names no readable regular file. The
// open does not wait on a pipe, and a folder opens, so both are refused
// by what the open found.
void requireReadableFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw IoError(ioCodeFromErrno(errno), path);
  struct stat info {};
  const bool statted = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (statted && S_ISDIR(info.st_mode)) throw IoError::folder(path);
  if (!statted || !S_ISREG(info.st_mode)) throw IoError(io_code::kAccessDenied, path);
}

}  // namespace

void chooseFile(WorkingState& st, Window& win) {
  st.source.workDir = currentDirectory();
  takeAnswer(st, win, win.askForFile(st.source.workDir));
}

void chooseGivenFile(WorkingState& st, Window& win, const std::string& path) {
  // A relative path is taken from the current folder, which must be known.
  std::string full = path;
  if (!path.empty() && path.front() != '/') {
    const std::string here = currentDirectory();
    if (here.empty()) throw IoError(io_code::kNoCurrentFolder);
    full = here + "/" + path;
  }
  requireReadableFile(full);
  st.source.workDir = folderOf(full);
  takeAnswer(st, win, std::move(full));
}

}  // namespace sieve
