#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "session/commands.h"
#include "session/error.h"
#include "session/paths.h"
#include "session/presets.h"
#include "session/texts.h"

namespace sieve {
namespace {

// The process's current directory as a full path. When it cannot be read
// (it was removed), "." still names it, and outputs placed there fail to
// open as they should.
std::string currentDirectory() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return buf.data();
    if (errno != ERANGE) return ".";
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

// The controls a confirmed choice enables, in this order.
constexpr Control kEnabledByChoice[] = {
    Control::exportButton,  Control::scanButton, Control::cleanButton,  Control::firstButton,
    Control::lastButton, Control::previousButton, Control::nextButton, Control::deleteTextField,
    Control::dropEmptyBox, Control::dropBlankBox,
};

// What a confirmed choice does, and what follows every answer of the
// dialog, a cancel included: the chosen file's presets, the marks in the
// fields, the title.
void takeAnswer(WorkingState& st, Window& win, std::optional<std::string> chosen) {
  if (chosen) {
    st.srcPath = std::move(*chosen);
    enterFolderOf(st.srcPath);
    for (Control c : kEnabledByChoice) win.setEnabled(c, true);
  }
  const std::string name = fileNamePart(st.srcPath);
  if (const Preset* preset = findPreset(name)) {
    st.startMark = preset->startMark;
    st.endMark = preset->endMark;
    if (preset->offset) win.setOffsetValue(*preset->offset);
  }
  win.setFieldText(Field::startMark, st.startMark);
  win.setFieldText(Field::endMark, st.endMark);
  win.setTitle(ShownText(std::string(kFileTitlePrefix)).addFileName(name));
}

// Throws the IoError for a path that names no readable regular file. The
// open does not wait on a pipe, and a folder opens, so both are refused
// by what the open found.
void requireReadableFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw IoError(ioCodeFromErrno(errno));
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!regular) throw IoError(io_code::kAccessDenied);
}

}  // namespace

void takeStartMark(WorkingState& st, Window& win) { st.startMark = win.fieldText(Field::startMark); }

void takeEndMark(WorkingState& st, Window& win) { st.endMark = win.fieldText(Field::endMark); }

void chooseFile(WorkingState& st, Window& win) {
  st.workDir = currentDirectory();
  takeAnswer(st, win, win.askForFile(st.workDir));
}

void chooseGivenFile(WorkingState& st, Window& win, const std::string& path) {
  std::string full = path.empty() || path.front() == '/' ? path : currentDirectory() + "/" + path;
  requireReadableFile(full);
  st.workDir = folderOf(full);
  takeAnswer(st, win, std::move(full));
}

}  // namespace sieve
