// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "presets/preset_file.h"
#include "session/source.h"
#include "commands/messages.h"
#include "io/error.h"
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
  if (st.presets) return *st.presets;
  auto book = std::make_shared<const PresetBook>(loadPresets(PresetSources{}));
  st.presets = book;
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

// The warning that `preset` is skipped for the file `name` because one of
// its marks has no form in the encoding in effect, or nothing when both
// have one.
std::optional<ShownText> unencodableMark(const WorkingState& st, const PresetEntry& preset,
                                         const std::string& name) {
  for (const auto& [wording, mark] :
       {std::pair{": the start mark \"", &preset.startMark},
        std::pair{": the end mark \"", &preset.endMark}}) {
    if (*mark && !encode(**mark, st.encoding)) {
      return ShownText()
          .addValue(preset.origin)
          .add(wording)
          .addValue(**mark)
          .add("\" has no form in ")
          .addValue(std::string(encodingName(st.encoding)))
          .add("; the preset is skipped for ")
          .addFileName(name);
    }
  }
  return std::nullopt;
}

// The first preset for the file chosen whose marks have a form in the
// encoding they are to be looked for in; on a confirmed choice the
// encoding is settled with each preset tried. A preset whose marks have
// none is skipped for this file, with a warning, and the next that
// matches is tried. No preset applies while no file was ever chosen.
void applyPreset(WorkingState& st, Window& win, bool confirmed) {
  st.appliedPreset.reset();
  const PresetBook& book = presetsOf(st, win);
  if (st.srcPath.empty()) return;
  const std::string name = fileNamePart(st.srcPath);
  size_t from = 0;
  while (const PresetEntry* p = book.firstMatch(name, from)) {
    from = static_cast<size_t>(p - book.entries.data()) + 1;
    st.appliedPreset = *p;  // what settleEncoding takes the encoding from
    if (confirmed) settleEncoding(st);
    if (const std::optional<ShownText> warning = unencodableMark(st, *p, name)) {
      st.appliedPreset.reset();
      win.showWarning(*warning);
      continue;
    }
    if (p->startMark) st.startMark = *p->startMark;
    if (p->endMark) st.endMark = *p->endMark;
    // Marks the preset gives are patterns when it says so, texts otherwise.
    if (p->regex) {
      st.marksAreRegex = *p->regex;
    } else if (p->startMark || p->endMark) {
      st.marksAreRegex = false;
    }
    if (p->offset) win.setOffsetValue(*p->offset);
    return;
  }
  if (confirmed) settleEncoding(st);  // as no preset says
}

// What a confirmed choice does, and what follows every answer of the
// dialog, a cancel included: the chosen file's presets, the marks in the
// fields, the title.
void takeAnswer(WorkingState& st, Window& win, std::optional<std::string> chosen) {
  const bool confirmed = chosen.has_value();
  if (confirmed) st.srcPath = std::move(*chosen);
  applyPreset(st, win, confirmed);  // reads the file by the path as given
  if (confirmed) {
    enterFolderOf(st.srcPath);
    for (Control c : kControlsNeedingAFile) win.setEnabled(c, true);
  }
  win.setFieldText(Field::startMark, st.startMark);
  win.setFieldText(Field::endMark, st.endMark);
  win.setTitle(fileTitle(st.srcPath));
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
  st.workDir = currentDirectory();
  takeAnswer(st, win, win.askForFile(st.workDir));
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
  st.workDir = folderOf(full);
  takeAnswer(st, win, std::move(full));
}

}  // namespace sieve
