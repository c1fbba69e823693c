#include <algorithm>
#include <array>

#include "commands/commands.h"
#include "commands/fast_paths.h"
#include "commands/progress.h"
#include "commands/session_window.h"
#include "commands/source.h"
#include "commands/texts.h"
#include "io/line_rules.h"
#include "text/month_stops.h"
#include "text/paths.h"

namespace sieve {
namespace {

// The export reads the source once, forward. Each session's window starts
// after the one before or at most a few lines back (the offset goes down to
// -7), so the start offsets of the last lines read are kept and a window
// that starts back among them is reached by a seek. What every session reads
// is what reading it afresh from the first line would give, whether or not
// the session table still matches the file.
class ExportPass {
 public:
  ExportPass(WorkingState& st, const StopTest& stops)
      : st_(st),
        stops_(stops),
        runs_(stops.plainInRuns() && runsOfLinesAllowed()),
        keep_(st.lineOffset < 0 ? std::min<int64_t>(1 - 2 * st.lineOffset, kRing) : 0) {}

  // Makes the next read give line `skip` + 1, with curLine holding line
  // `skip` as a pass over the lines before the window leaves it; when
  // `skip` is 0 or less, nothing is passed over and curLine stays as the
  // session before left it.
  void skipTo(int64_t skip) {
    LineReader& in = st_.srcFile;
    if (skip <= 0) {
      if (next_ != 1) in.seek(0);
      next_ = 1;
      heldFrom_ = 1;  // the lines read from here on are recorded anew
      return;
    }
    if (skip + 1 == next_) {
      st_.curLine = previous_;
      return;
    }
    if (skip + 1 < next_) {
      if (skip >= heldFrom_) {
        in.seek(ring_[static_cast<size_t>(skip % kRing)]);
        next_ = skip;
      } else {
        // Further back than the ring reaches: only an offset beyond the
        // -7..7 the front ends allow goes there (see kRing). Reading from
        // the first line again is slow but gives the same bytes.
        in.seek(0);
        next_ = 1;
        heldFrom_ = 1;
      }
    }
    passLines(skip - next_);
    readOne();
  }

  // Reads at most `count` lines and ends after the first that meets the
  // stop test; every line before that one goes to the export file. curLine
  // gets the last line read; it stays as it was when none is.
  void copyBody(int64_t count) {
    LineReader& in = st_.srcFile;
    int64_t read = 0;
    while (read < count) {
      const size_t run = runs_ ? crLfRuns_.next(in, nextCrLfRun) : 0;
      if (run == 0) {
        if (pastTheEnd()) {
          // Every read yields an empty line, which meets no stop test.
          st_.curLine = KeptLine();
          for (int64_t i = read; i < count; ++i) st_.filFile.writeLine({});
          passEnd(count - read);
          return;
        }
        ++read;
        if (readOne(&stops_)) return;
        writeKept(st_, st_.filFile, st_.curLine);
        continue;
      }
      std::string_view lines = in.buffered().substr(0, run);
      if (const char* after = afterLineFeeds(lines.data(), run, static_cast<size_t>(count - read))) {
        lines = lines.substr(0, static_cast<size_t>(after - lines.data()));
      }
      const size_t hit = stops_.firstIn(lines.data(), lines.size());
      if (hit == LineTest::npos) {
        // Every line of the run belongs to the body.
        st_.filFile.write(lines);
        read += passRun(lines);
        continue;
      }
      const LineSpan stop = lineAround(lines, hit);
      st_.filFile.write(lines.substr(0, stop.begin));
      passRun(lines.substr(0, stop.end));
      return;
    }
  }

  // The text of the line last read, as it was before the trailer was made of
  // it: a window that starts right after it takes it again.
  void keepLastLine() { previous_ = st_.curLine; }

 private:
  // How far back a window can start. With an offset of 0 or more every
  // window starts after the last line its predecessor read. With an offset
  // of -n, a window starts up to n lines before its start-mark line, and a
  // window that would start before line 1 reads its lines from line 1 on,
  // so up to n lines past its end: the next window's line before it lies up
  // to 2n lines before the last line read. 2 * 7 + 1 lines are kept.
  static constexpr int64_t kRing = 16;

  // Line `next_` starts at `offset`.
  void record(uint64_t offset) {
    ring_[static_cast<size_t>(next_ % kRing)] = offset;
    ++next_;
    heldFrom_ = std::max(heldFrom_, next_ - kRing);
  }

  // `n` lines were read whose starts are not recorded.
  void skipUnrecorded(int64_t n) {
    if (n <= 0) return;
    next_ += n;
    heldFrom_ = next_;
  }

  // Reads line `next_` into curLine; whether `test`, when given, holds in
  // it.
  bool readOne(const LineTest* test = nullptr) {
    record(st_.srcFile.offset());
    return readKept(st_, st_.curLine, test);
  }

  // Consumes `lines`, whole lines at the front of the buffer, as read lines:
  // the last one's text goes into curLine. Returns how many there were.
  int64_t passRun(std::string_view lines) {
    LineReader& in = st_.srcFile;
    const int64_t n = static_cast<int64_t>(countLineFeeds(lines.data(), lines.size()));
    recordLines(lines, n, in.offset());
    const size_t last = lastLineStart(lines);
    st_.curLine = KeptLine();
    st_.curLine.text.assign(lines.data() + last, lines.size() - last - kCrLf.size());
    in.consume(lines.size());
    return n;
  }

  // Records the starts of the `n` whole lines `lines`, which start at
  // `base`; only the last keep_ of them can be needed.
  void recordLines(std::string_view lines, int64_t n, uint64_t base) {
    std::array<uint64_t, kRing> starts{};
    int64_t found = 0;
    const char* end = lines.data() + lines.size() - 1;  // the last LF
    for (; found < n && found < keep_; ++found) {
      const char* lf = beforeLineFeeds(lines.data(), end, 1);
      const char* start = lf ? lf + 1 : lines.data();
      starts[static_cast<size_t>(found)] = base + static_cast<uint64_t>(start - lines.data());
      end = lf;
    }
    skipUnrecorded(n - found);
    for (int64_t i = found - 1; i >= 0; --i) record(starts[static_cast<size_t>(i)]);
  }

  // Whether every byte of the source has been read.
  bool pastTheEnd() {
    LineReader& in = st_.srcFile;
    return in.buffered().empty() && (in.atFileEnd() || in.fill() == 0);
  }

  // `count` reads past the end, which move nothing: each starts at the end.
  void passEnd(int64_t count) {
    const int64_t kept = std::min(count, keep_);
    skipUnrecorded(count - kept);
    for (int64_t i = 0; i < kept; ++i) record(st_.srcFile.offset());
  }

  // Reads `count` lines without keeping them.
  void passLines(int64_t count) {
    LineReader& in = st_.srcFile;
    while (count > 0) {
      const size_t run = runs_ ? plainRuns_.next(in, nextPlainRun) : 0;
      if (run == 0) {
        if (pastTheEnd()) {
          passEnd(count);
          return;
        }
        record(in.offset());
        discardLine(in);
        --count;
        continue;
      }
      std::string_view lines = in.buffered().substr(0, run);
      int64_t n = count;
      if (const char* after = afterLineFeeds(lines.data(), run, static_cast<size_t>(count))) {
        lines = lines.substr(0, static_cast<size_t>(after - lines.data()));
      } else {
        n = static_cast<int64_t>(countLineFeeds(lines.data(), lines.size()));
      }
      recordLines(lines, n, in.offset());
      count -= n;
      in.consume(lines.size());
    }
  }

  WorkingState& st_;
  const StopTest& stops_;
  const bool runs_;      // whether runs of lines may be passed at once
  const int64_t keep_;   // how many of the last lines' starts can be needed
  int64_t next_ = 1;     // the number of the line the next read gives
  // ring_[n % kRing] is the start offset of line n, for every n from
  // heldFrom_ to next_ - 1 (no more than the last keep_ lines are kept when
  // lines are passed a run at a time).
  std::array<uint64_t, kRing> ring_{};
  int64_t heldFrom_ = 1;
  KeptLine previous_;     // line next_ - 1, as read
  RunMemo plainRuns_, crLfRuns_;
};

// What the export writes after each session's body: an empty line, the
// trailer made from the last line read, and two empty lines.
void writeSessionEnd(WorkingState& st, const StopTest& stops) {
  st.filFile.writeLine({});
  makeKeptTrailer(st, st.curLine, stops);
  writeKept(st, st.filFile, st.curLine);
  st.filFile.writeLine({});
  st.filFile.writeLine({});
}

}  // namespace

void exportSessions(WorkingState& st, Window& win) {
  // A table built from another file than the one chosen now would pick that
  // file's line numbers out of this one: the chosen file is scanned first.
  if (!tableIsOfChosenFile(st)) {
    scan(st, win);
    if (!tableIsOfChosenFile(st)) return;  // the scan was refused
  }
  const StopTest stops = stopTestFor(st);
  // With no session to read the source is never opened: a file it cannot
  // read gets no empty export either.
  requireSupportedEncoding(st);
  st.filPath = outputPath(outputFolder(st), st.srcPath, kExportSuffix);
  const FileIdentity source = identityOf(st.srcPath);
  st.filFile.open(st.filPath, &source);
  st.sessNum = 1;
  ProgressCaption progress(win, fileNamePart(st.srcPath));
  ExportPass pass(st, stops);
  FileIdentity start;
  for (int64_t k = 1; k <= st.sessTotal; ++k) {
    if (k == 1) {
      openSource(st);
      reportReads(st, win);
      start = st.srcFile.identity();
    }
    const ReadingWindow w = exportWindow(st, k);
    pass.skipTo(w.skipCount());
    pass.copyBody(w.readCount());
    pass.keepLastLine();
    writeSessionEnd(st, stops);
    st.sessNum = k + 1;
    progress.show((k + 1) * 100 / (st.sessTotal + 1));
  }
  if (st.sessTotal >= 1) {
    requireSourceUnchanged(st, start);
    st.srcFile.close();
  }
  st.filFile.close();
  win.showMessage(ShownText("File \"")
                      .addFileName(fileNamePart(st.srcPath))
                      .add("\" was successfully filtered and saved as \"")
                      .addFileName(fileNamePart(st.filPath))
                      .add("\" !!!"));
  win.setTitle(fileTitle(st.srcPath));
  showFirst(st, win);
}

}  // namespace sieve
