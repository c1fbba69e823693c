#include "commands/source.h"

#include "io/error.h"
#include "io/line_rules.h"

namespace sieve {

void openSource(WorkingState& st) { st.srcFile.open(st.srcPath); }

void reportReads(WorkingState& st, Window& win, uint64_t before, uint64_t total) {
  if (total == 0) total = static_cast<uint64_t>(st.srcFile.identity().size);
  // A seek back reads some blocks again; the window hears of new ground only.
  st.srcFile.watchReads([&win, before, total, reached = uint64_t{0}](uint64_t offset) mutable {
    if (offset <= reached) return;
    reached = offset;
    win.showReadProgress(before + offset, total);
  });
}

void requireSourceUnchanged(const WorkingState& st, const FileIdentity& start) {
  const FileIdentity now = st.srcFile.identity();
  const FileIdentity named = identityOf(st.srcPath);
  const bool sameFile = named.device == now.device && named.inode == now.inode;
  const bool sameSize = start.size == 0 || now.size == start.size;
  if (!sameFile || !sameSize || now.ctimeNs != start.ctimeNs) {
    throw IoError(io_code::kSourceChanged, st.srcPath);
  }
}

const std::string& outputFolder(const WorkingState& st) {
  if (st.workDir.empty()) throw IoError(io_code::kNoCurrentFolder);
  return st.workDir;
}

void noteScannedFile(WorkingState& st) {
  st.scannedPath = st.srcPath;
  st.scannedFile = st.srcFile.identity();
}

bool tableIsOfChosenFile(const WorkingState& st) {
  // Before the first scan there is no table of another file either.
  if (st.scannedPath.empty()) return true;
  // The same file may have changed in place since; its table still serves.
  const FileIdentity now = identityOf(st.srcPath);
  const FileIdentity& then = st.scannedFile;
  return st.scannedPath == st.srcPath && now.device == then.device && now.inode == then.inode &&
         now.birthNs == then.birthNs;
}

void skipLines(WorkingState& st, int64_t count) {
  if (count <= 0) return;
  discardLines(st.srcFile, count - 1);
  readLine(st.srcFile, st.curLine);
}

bool canResume(const WorkingState& st) { return st.resume.describes(st.srcPath, st.srcFile); }

void skipBeforeWindow(WorkingState& st, int64_t k, int64_t count, bool resumable) {
  ResumeIndex::Point from;  // the start of the file
  ResumeIndex::Point point;
  if (resumable && st.resume.pointFor(k, point) && point.line <= count) from = point;
  st.srcFile.seek(from.offset);
  skipLines(st, count - from.line + 1);
}

}  // namespace sieve
