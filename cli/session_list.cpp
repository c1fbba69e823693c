// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/session_list.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "commands/part_work.h"
#include "parallel/ordered_work.h"
#include "session/session_rows.h"
#include "session/shared_work.h"
#include "session/source.h"
#include "session/worker_state.h"
#include "text/encoding.h"

namespace sieve::cli {
namespace {

// Sessions a worker formats at a time: enough that starting it costs
// nothing next to reading them, few enough that the lines waiting to be
// written stay small.
constexpr int64_t kChunkSessions = 8192;

// The lines of sessions [first, last], each formatted by format(row, lines),
// numbered as `span` says.
template <typename Format>
std::string chunkLines(const WorkingState& st, int64_t first, int64_t last, const RowSpan& span,
                       Format&& format) {
  SessionRowReader reader(st);
  std::string lines;
  for (int64_t i = first; i <= last; ++i) {
    // The i-th of `only`, counted from span.first, or session i.
    const int64_t k = span.only ? (*span.only)[static_cast<size_t>(i - span.first)] : i;
    SessionRow row = reader.read(k);
    row.number -= span.sessionsBefore;
    row.firstLine -= span.linesBefore;
    row.offset += span.base;
    format(row, lines);
  }
  return lines;
}

// A chunk's rows, taken whole.
struct ChunkDone {};

// The window as the rows' reading tells it nothing: the reading after the
// scan shows no progress of its own.
class ReadsUntold final : public WindowWrapper {
 public:
  using WindowWrapper::WindowWrapper;
  void showReadProgress(uint64_t, uint64_t) override {}
};

// The rows of every session of `span`, a chunk of sessions at a time, each
// chunk with a reader of its own: shared among as many workers as the
// commands use (each chunk's lines taken and written in order), or read on
// this thread when there is one chunk, one worker, or no thread to be had.
template <typename Format>
void printRows(WorkingState& st, Window& win, std::FILE* out, const RowSpan& span,
               Format&& format) {
  const int64_t count = span.only ? static_cast<int64_t>(span.only->size())
                                  : std::max<int64_t>(0, span.last - span.first + 1);
  const auto chunks = static_cast<size_t>((count + kChunkSessions - 1) / kChunkSessions);
  const auto linesOf = [&](size_t c) {
    const int64_t first = span.first + static_cast<int64_t>(c) * kChunkSessions;
    return chunkLines(st, first, std::min(span.first + count - 1, first + kChunkSessions - 1), span,
                      format);
  };
  const auto write = [out](const std::string& lines) {
    std::fwrite(lines.data(), 1, lines.size(), out);
  };
  const unsigned workers = workerCount(st);
  if (workers > 1 && chunks > 1) {
    using Work = OrderedWork<std::string, ChunkDone>;
    ReadsUntold untold(win);
    openSource(st);
    const bool shared = shareWork<std::string, ChunkDone>(
        st, untold, chunks, workers, {2 * size_t{workers}, 2}, [](WorkingState&) {},
        [&](size_t c, WorkingState&, Work::Out& o) {
          o.put(linesOf(c), 1);
          return ChunkDone{};
        },
        [&](size_t, const std::string& lines) { write(lines); },
        [](size_t, ChunkDone&) { return true; }, [](size_t) { return uint64_t{0}; });
    st.source.srcFile.close();
    if (shared) return;
  }
  for (size_t c = 0; c < chunks; ++c) write(linesOf(c));
}

}  // namespace

RowText plainRow(const WorkingState& st, bool utf8) {
  return [&st, utf8](const SessionRow& row, std::string& lines) {
    char number[24];
    const auto addNumber = [&](int64_t n) {
      lines.append(number, std::to_chars(number, number + sizeof number, n).ptr);
    };
    const auto addText = [&](const std::string& text) {
      lines += utf8 ? decode(text, st.settings.encoding) : text;
    };
    addNumber(row.number);
    lines += '\t';
    addNumber(row.firstLine);
    lines += '\t';
    addText(row.text);
    lines += '\t';
    addText(row.trailer);
    lines += '\t';
    addNumber(row.lines);
    lines += '\n';
  };
}

void printSessionList(WorkingState& st, Window& win, std::FILE* out, bool utf8,
                      const RowSpan& span) {
  printRows(st, win, out, span, plainRow(st, utf8));
}

void printBookmarks(const WorkingState& st, const std::vector<int64_t>& sessions,
                    const std::vector<Bookmark>& gone, std::FILE* out, bool utf8) {
  SessionRowReader reader(st);
  std::string lines;
  for (const int64_t k : sessions) {
    const SessionRow row = reader.read(k);
    lines += std::to_string(row.number) + '\t' + std::to_string(row.firstLine) + '\t';
    lines += utf8 ? decode(row.text, st.settings.encoding) : row.text;
    lines += '\n';
  }
  for (const Bookmark& b : gone) lines += "gone\t" + std::to_string(b.session) + "\t\n";
  std::fwrite(lines.data(), 1, lines.size(), out);
}

void printSessionRows(const WorkingState& st, int64_t first, int64_t last, std::FILE* out,
                      bool utf8) {
  RowSpan span;
  span.first = first;
  span.last = last;
  for (; first <= last; first += kChunkSessions) {
    const std::string lines =
        chunkLines(st, first, std::min(last, first + kChunkSessions - 1), span, plainRow(st, utf8));
    std::fwrite(lines.data(), 1, lines.size(), out);
  }
}

void printSessionData(WorkingState& st, Window& win, std::FILE* out, const RowOutput& rows,
                      const std::string& file, const RowSpan& span) {
  printRows(st, win, out, span, dataRow(st, rows, file));
}

RowText dataRow(const WorkingState& st, const RowOutput& rows, const std::string& file) {
  return [&st, &rows, &file](const SessionRow& row, std::string& lines) {
    rows.appendSession(lines, file, row, st.settings.encoding);
  };
}

ListInScan::ListInScan(std::FILE* out, RowText text, std::function<void()> heading, LastRow last)
    : out_(out), text_(std::move(text)), heading_(std::move(heading)), last_(last) {}

void ListInScan::head() {
  if (headed_) return;
  headed_ = true;
  heading_();
}

void ListInScan::scan(WorkingState& st, Window& win, const StartMarkField& field) {
  RowsInScan rows(st.settings.offsetField.now(), last_, text_, [this](std::string_view block) {
    head();
    std::fwrite(block.data(), 1, block.size(), out_);
  });
  if (scanWith(st, win, field, rows) == ScanRun::kShared) listed_ = rows.listed;
}

void ListInScan::finish(WorkingState& st, Window& win) {
  head();
  RowSpan rest;
  rest.first = listed_ + 1;
  rest.last = st.table.sessTotal;
  printRows(st, win, out_, rest, text_);
}

void printScanData(const WorkingState& st, std::FILE* out, const RowOutput& rows,
                   const std::string& file) {
  std::string lines;
  for (int64_t k = 1; k <= st.table.sessTotal; ++k) {
    rows.appendScanRow(lines, file, k, st.table.sessStart[k]);
    if (lines.size() >= 1 << 16) {
      std::fwrite(lines.data(), 1, lines.size(), out);
      lines.clear();
    }
  }
  std::fwrite(lines.data(), 1, lines.size(), out);
}

namespace {

// The rows "K<TAB>LINE" of sessions `first` to `last`, appended to `rows`.
void appendRows(const WorkingState& st, int64_t first, int64_t last, std::string& rows) {
  char number[24];
  for (int64_t k = first; k <= last; ++k) {
    rows.append(number, std::to_chars(number, number + sizeof number, k).ptr);
    rows += '\t';
    rows.append(number, std::to_chars(number, number + sizeof number, st.table.sessStart[k]).ptr);
    rows += '\n';
  }
}

}  // namespace

void printSessions(const WorkingState& st, std::FILE* out) {
  const std::string_view encoding = encodingName(st.settings.encoding);
  std::fprintf(out, "sessions: %lld\nlines: %lld\nencoding: %.*s\n",
               static_cast<long long>(st.table.sessTotal),
               static_cast<long long>(st.table.lineEnd - 1), static_cast<int>(encoding.size()),
               encoding.data());
  // A table can have millions of rows: formatting them costs more than the
  // scan's own share of this thread, so the workers format them in ranges
  // and this thread writes the ranges in order.
  constexpr int64_t kRowsPerRange = 1 << 14;
  const int64_t total = st.table.sessTotal;
  const auto ranges = static_cast<size_t>((total + kRowsPerRange - 1) / kRowsPerRange);
  const auto firstOf = [](size_t r) { return static_cast<int64_t>(r) * kRowsPerRange + 1; };
  const auto lastOf = [&](size_t r) { return std::min(total, firstOf(r) + kRowsPerRange - 1); };
  const auto write = [out](const std::string& rows) {
    std::fwrite(rows.data(), 1, rows.size(), out);
  };
  const unsigned workers = workerCount(st);
  if (workers > 1 && ranges > 1) {
    using Work = OrderedWork<std::string, bool>;
    try {
      Work::run(
          workers, ranges, {2 * size_t{workers}, 1},
          [&](size_t r, unsigned, Work::Out& o) {
            std::string rows = o.spare();
            rows.clear();
            appendRows(st, firstOf(r), lastOf(r), rows);
            o.put(std::move(rows), 1);
            return true;
          },
          [&](size_t, const std::string& rows) { write(rows); }, [](size_t, bool) { return true; });
      return;
    } catch (const NoWorkers&) {
      // Formatted here instead.
    }
  }
  std::string rows;
  for (size_t r = 0; r < ranges; ++r) {
    rows.clear();
    appendRows(st, firstOf(r), lastOf(r), rows);
    write(rows);
  }
}

}  // namespace sieve::cli
