#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "commands/commands.h"
#include "commands/presets.h"
#include "commands/texts.h"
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

// A confirmed choice makes the chosen file's folder current, so the next
// choice starts there and sends its outputs there.
void enterFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  (void)::chdir(folder.c_str());  // a folder that does not exist stays unentered
}

}  // namespace

void chooseFile(WorkingState& st, Window& win) {
  st.workDir = currentDirectory();
  if (std::optional<std::string> chosen = win.askForFile(st.workDir)) {
    st.srcPath = std::move(*chosen);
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

}  // namespace sieve
