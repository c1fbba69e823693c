// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/source.h"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "io/env.h"
#include "io/error.h"
#include "io/line_copy.h"
#include "io/line_rules.h"
#include "presets/precedence.h"
#include "text/detect.h"
#include "text/paths.h"
#include "text/text_errors.h"
#include "text/yo_as_e.h"

namespace sieve {

const std::string& sourceName(const WorkingState& st) {
  return st.source.srcName.empty() ? st.source.srcPath : st.source.srcName;
}

std::string outputPathFor(const WorkingState& st, std::string_view suffix) {
  if (st.outputs.outputTarget) return *st.outputs.outputTarget;
  return outputPath(outputFolder(st), sourceName(st), suffix);
}

void openOutput(const WorkingState& st, LineWriter& out, const std::string& path,
                const FileIdentity& source) {
  if (path.empty()) {
    out.openOn(STDOUT_FILENO);
  } else {
    // A compressed source's copy is not the file the user gave: both are
    // refused.
    const FileIdentity sources[] = {source, st.source.compressedPath.empty()
                                                ? FileIdentity()
                                                : identityOf(st.source.compressedPath)};
    out.open(path, std::span<const FileIdentity>(sources));
  }
}

void requireSupportedEncoding(const WorkingState& st) {
  if (!st.settings.unsupportedEncoding.empty()) {
    throw IoError(io_code::kUnsupportedEncoding, st.source.srcPath,
                  std::string(kUnsupportedEncodingText), {st.settings.unsupportedEncoding});
  }
}

namespace {

// Whether `now` is the file `then` was, with the same bytes as far as the
// system tells: the same file, size and change time.
bool sameContents(const FileIdentity& now, const FileIdentity& then) {
  return now.device == then.device && now.inode == then.inode && now.size == then.size &&
         now.ctimeNs == then.ctimeNs && now.birthNs == then.birthNs;
}

// With oneSource, every opening after the scan's reads the scan's file.
bool pinnedToScan(const WorkingState& st) {
  return st.source.oneSource && !st.table.scannedPath.empty() &&
         st.table.scannedPath == st.source.srcPath;
}

}  // namespace

void openSource(WorkingState& st) {
  requireSupportedEncoding(st);
  st.source.srcFile.open(st.source.srcPath);
  if (pinnedToScan(st) && !sameContents(st.source.srcFile.identity(), st.table.scannedFile)) {
    st.source.srcFile.close();
    throw IoError(io_code::kSourceChanged, st.source.srcPath);
  }
}

void closeSource(WorkingState& st) {
  // Closed either way: the failure leaves no file open.
  try {
    if (pinnedToScan(st)) requireSourceUnchanged(st, st.table.scannedFile);
  } catch (const IoError&) {
    st.source.srcFile.close();
    throw;
  }
  st.source.srcFile.close();
}

void settleEncoding(WorkingState& st) {
  st.settings.unsupportedEncoding.clear();
  if (const std::optional<Encoding> fixed = encodingBeforeDetection(
          st.settings.encodingChoice,
          st.settings.appliedPreset ? &*st.settings.appliedPreset : nullptr)) {
    st.settings.encoding = *fixed;
    return;
  }
  st.settings.encoding = Encoding::kWindows1251;
  // Detection looks at the first bytes only, never the whole file.
  std::string sample;
  try {
    LineReader in(kDetectionSampleBytes + kDetectionLookAhead);
    in.open(st.source.srcPath);
    while (!in.full() && in.fill() > 0) {
    }
    sample = in.buffered();
  } catch (const IoError&) {
    return;  // the command that reads the file reports it
  }
  const Detection d = detect(sample);
  if (d.kind == Detection::Kind::kUnsupported) {
    st.settings.unsupportedEncoding = d.unsupported;
  } else {
    st.settings.encoding = d.encoding;
  }
}

void reportReads(WorkingState& st, Window& win, uint64_t before, uint64_t total) {
  if (total == 0) total = static_cast<uint64_t>(st.source.srcFile.identity().size);
  // A seek back reads some blocks again; the window hears of new ground only.
  st.source.srcFile.watchReads(
      [&win, before, total, reached = uint64_t{0}](uint64_t offset) mutable {
        if (offset <= reached) return;
        reached = offset;
        win.showReadProgress(before + offset, total);
      });
}

void requireSourceUnchanged(const WorkingState& st, const FileIdentity& start) {
  const FileIdentity now = st.source.srcFile.identity();
  const FileIdentity named = identityOf(st.source.srcPath);
  const bool sameFile = named.device == now.device && named.inode == now.inode;
  const bool sameSize = start.size == 0 || now.size == start.size;
  if (!sameFile || !sameSize || now.ctimeNs != start.ctimeNs) {
    throw IoError(io_code::kSourceChanged, st.source.srcPath);
  }
}

const std::string& outputFolder(const WorkingState& st) {
  if (st.source.workDir.empty()) throw IoError(io_code::kNoCurrentFolder);
  return st.source.workDir;
}

void noteScannedFile(WorkingState& st) {
  st.table.scannedPath = st.source.srcPath;
  st.table.scannedFile = st.source.srcFile.identity();
}

bool tableIsOfChosenFile(const WorkingState& st) {
  // Before the first scan there is no table of another file either.
  if (st.table.scannedPath.empty()) return true;
  // The same file changed in place since has other line numbers too.
  return st.table.scannedPath == st.source.srcPath &&
         sameContents(identityOf(st.source.srcPath), st.table.scannedFile);
}

namespace {

// The copy of a long line that a test sees whole: one a thread, reused
// from line to line.
LineCopy& lineCopy() {
  thread_local LineCopy copy;
  return copy;
}

}  // namespace

bool readKept(WorkingState& st, KeptLine& line, const LineTest* test) {
  line.text.clear();
  line.cut = false;
  line.start = st.source.srcFile.offset();
  line.length = 0;
  // Only for a line too long to keep: its pieces searched, or copied whole.
  std::optional<PieceScan> scan;
  LineCopy* copy = nullptr;
  line.ending = readLine(st.source.srcFile, [&](std::string_view piece) {
    line.length += piece.size();
    if (!line.cut) {
      if (line.text.size() + piece.size() <= st.settings.keptLineLimit) {
        line.text.append(piece);
        return;
      }
      line.cut = true;
      if (test != nullptr && test->wholeLines()) {
        copy = &lineCopy();
        copy->clear();
        copy->append(line.text);
      } else if (test != nullptr) {
        scan.emplace(*test);
        scan->feed(line.text);
      }
      std::string().swap(line.text);
    }
    if (copy != nullptr) copy->append(piece);
    if (scan) scan->feed(piece);
  });
  if (test == nullptr) return false;
  if (!line.cut) return test->in(line.text);
  if (copy == nullptr) return scan->found();
  env().wholeLineCopied();
  WholeKeptLine whole(st, line, WholeKeptLine::Copied{});
  return test->inWhole(whole);
}

void keptText(WorkingState& st, const KeptLine& line,
              const std::function<void(std::string_view)>& text) {
  if (!line.cut) {
    if (!line.text.empty()) text(line.text);
    return;
  }
  LineReader& in = st.source.srcFile;
  const bool wasOpen = in.isOpen();
  const uint64_t back = wasOpen ? in.offset() : 0;
  if (!wasOpen) openSource(st);
  in.seek(line.start);
  uint64_t left = line.length;
  readLine(in, [&](std::string_view piece) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
    if (n > 0) text(piece.substr(0, n));
    left -= n;
  });
  if (wasOpen) {
    in.seek(back);
  } else {
    closeSource(st);
  }
  // What was read is not the line: the file was cut short, or changed.
  if (left > 0) throw IoError(io_code::kSourceChanged, st.source.srcPath);
}

WholeKeptLine::~WholeKeptLine() {
  if (made_ != Made::kNone) lineCopy().clear();
}

std::string_view WholeKeptLine::text() {
  if (!line_.cut) return line_.text;
  if (made_ != Made::kAsIs) {
    LineCopy& copy = lineCopy();
    copy.clear();
    keptText(st_, line_, [&copy](std::string_view piece) { copy.append(piece); });
    env().wholeLineCopied();
    made_ = Made::kAsIs;
  }
  return {lineCopy().data(), lineCopy().size()};
}

std::string_view WholeKeptLine::yoAsE(const YoAsE& yo) {
  if (!line_.cut) {
    // A kept line is short: the copy of it is the test's own.
    return yo.apply(line_.text, folded_);
  }
  if (made_ != Made::kYoAsE) {
    text();
    yo.applyInPlace(lineCopy().data(), lineCopy().size());
    made_ = Made::kYoAsE;
  }
  return {lineCopy().data(), lineCopy().size()};
}

void makeKeptTrailer(WorkingState& st, KeptLine& line, const StopTest& stops) {
  line.ending = LineEnd::kNone;  // a line of the command's own
  if (!line.cut) {
    stops.trim(line.text);
    return;
  }
  TrailerCut cut(stops);
  keptText(st, line, [&](std::string_view piece) { cut.feed(piece); });
  line.length = cut.length();
  if (line.length > 0 && stops.endIsPattern()) {
    // The end pattern empties the trailer when it matches what is left,
    // whole, as trim matches it.
    WholeKeptLine trailer(st, line);
    if (stops.markInWhole(trailer)) line.length = 0;
  }
  if (line.length <= st.settings.keptLineLimit) {
    KeptLine whole;
    keptText(st, line, [&](std::string_view piece) { whole.text.append(piece); });
    line = std::move(whole);
  }
}

void writeKept(WorkingState& st, LineWriter& out, const KeptLine& line) {
  if (line.cut) {
    keptText(st, line, [&out](std::string_view piece) { out.writeText(piece); });
    out.endLine(line.ending);
  } else {
    out.writeLine(line.text, line.ending);
  }
}

void appendKeptToView(WorkingState& st, Window& win, const KeptLine& line) {
  // A UTF-8 source's byte order mark belongs to line 1's bytes, which the
  // export copies as they stand; the view does not show it.
  size_t mark = 0;
  if (st.settings.encoding == Encoding::kUtf8 && line.start == 0) mark = kUtf8Bom.size();
  const auto piece = [&](std::string_view p) {
    while (mark > 0 && !p.empty() && p.front() == kUtf8Bom[kUtf8Bom.size() - mark]) {
      p.remove_prefix(1);
      --mark;
    }
    mark = 0;
    return p;
  };
  if (line.cut) {
    keptText(st, line, [&](std::string_view p) {
      p = piece(p);
      if (!p.empty()) win.appendViewPiece(p);
    });
    win.appendViewLine({});
  } else {
    win.appendViewLine(piece(line.text));
  }
}

bool canResume(const WorkingState& st) {
  return st.table.resume.describes(st.source.srcPath, st.source.srcFile);
}

}  // namespace sieve
