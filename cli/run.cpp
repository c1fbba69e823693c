#include "cli/run.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "cli/codec.h"
#include "commands/commands.h"
#include "commands/version.h"
#include "io/error.h"

namespace sieve::cli {
namespace {

// The choice of the file confirms an absolute path, as the dialog does; a
// relative one would stop naming the file once the folder is left.
std::string absolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.string();
}

// The file choice takes the current directory as the output folder, so the
// run enters DIR first.
void enterOutputFolder(const std::optional<std::string>& dir) {
  if (dir && ::chdir(dir->c_str()) != 0) throw IoError(ioCodeFromErrno(errno));
}

// "Choose file" answered with FILE, then the marks and the offset the
// arguments give, each over the preset.
void chooseAndMark(const Options& o, WorkingState& st, BatchWindow& win) {
  win.setChosenFile(absolutePath(o.file));
  enterOutputFolder(o.outDir);
  chooseFile(st, win);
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
  std::fprintf(out, "sessions: %lld\nlines: %lld\n", static_cast<long long>(st.sessTotal),
               static_cast<long long>(st.lineEnd - 1));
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
  if (o.pick == Pick::kFirst) win.printView();
  scan(st, win);
  if (win.notice() != nullptr) return;
  if (o.pick == Pick::kLast) {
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

}  // namespace

int run(const Options& o, WorkingState& st, BatchWindow& win) {
  switch (o.command) {
    case Command::kHelp:
      std::fputs(kUsage, win.out());
      return 0;
    case Command::kVersion:
      std::fprintf(win.out(), "sieveline-cli %.*s\n", static_cast<int>(kShownVersion.size()),
                   kShownVersion.data());
      return 0;
    case Command::kScan:
      chooseAndMark(o, st, win);
      scan(st, win);
      if (win.notice() == nullptr) printSessions(st, win.out());
      break;
    case Command::kShow:
      chooseAndMark(o, st, win);
      show(o, st, win);
      break;
    case Command::kExport:
      chooseAndMark(o, st, win);
      scan(st, win);
      if (win.notice() == nullptr) exportSessions(st, win);
      break;
    case Command::kClean:
      chooseAndMark(o, st, win);
      clean(o, st, win);
      break;
  }
  const NoticeRule* notice = win.notice();
  if (notice == nullptr) return 0;
  const std::string text = fromWindows1251(notice->text);
  if (notice->kind == NoticeKind::kUsage) throw UsageError(text);
  std::fprintf(win.err(), "sieveline-cli: %s\n", text.c_str());
  return 1;
}

}  // namespace sieve::cli
