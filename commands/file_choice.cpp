#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "commands/commands.h"
#include "commands/presets.h"
#include "commands/source.h"
#include "commands/texts.h"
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

// What a confirmed choice does, and what follows every answer of the
// dialog, a cancel included: the chosen file's presets, the marks in the
// fields, the title.
void takeAnswer(WorkingState& st, Window& win, std::optional<std::string> chosen) {
  if (chosen) {
    st.srcPath = std::move(*chosen);
    settleEncoding(st);
    enterFolderOf(st.srcPath);
    for (Control c : kControlsNeedingAFile) win.setEnabled(c, true);
  }
  const std::string name = fileNamePart(st.srcPath);
  if (const Preset* preset = findPreset(name)) {
    st.startMark = preset->startMark;
    st.endMark = preset->endMark;
    if (preset->offset) win.setOffsetValue(*preset->offset);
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
