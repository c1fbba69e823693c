// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/session_list.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "parallel/ordered_work.h"
#include "session/session_rows.h"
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

// The rows of every session, read by as many workers as the commands use,
// each a chunk of sessions with a reader of its own, and written in order:
// a batch of chunks at a time.
template <typename Format>
void printRows(const WorkingState& st, std::FILE* out, const RowSpan& span, Format&& format) {
  const int64_t count = span.only ? static_cast<int64_t>(span.only->size())
                                  : std::max<int64_t>(0, span.last - span.first + 1);
  const int64_t chunks = (count + kChunkSessions - 1) / kChunkSessions;
  const auto workers = static_cast<int64_t>(std::max(1u, workerCount(st)));
  for (int64_t batch = 0; batch < chunks; batch += workers) {
    const int64_t taken = std::min(workers, chunks - batch);
    std::vector<std::string> texts(static_cast<size_t>(taken));
    std::vector<std::exception_ptr> errors(static_cast<size_t>(taken));
    const auto work = [&](int64_t i) {
      const int64_t first = span.first + (batch + i) * kChunkSessions;
      try {
        texts[static_cast<size_t>(i)] = chunkLines(
            st, first, std::min(span.first + count - 1, first + kChunkSessions - 1), span, format);
      } catch (...) {
        errors[static_cast<size_t>(i)] = std::current_exception();
      }
    };
    std::vector<std::thread> threads;
    for (int64_t i = 1; i < taken; ++i) threads.emplace_back(work, i);
    work(0);
    for (std::thread& t : threads) t.join();
    for (int64_t i = 0; i < taken; ++i) {
      if (errors[static_cast<size_t>(i)]) std::rethrow_exception(errors[static_cast<size_t>(i)]);
      std::fwrite(texts[static_cast<size_t>(i)].data(), 1, texts[static_cast<size_t>(i)].size(),
                  out);
    }
  }
}

}  // namespace

// A session's plain line: its number, line, first line, trailer and
// lines, tab-separated; the texts in UTF-8 when `utf8`.
auto plainRow(const WorkingState& st, bool utf8) {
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

void printSessionList(const WorkingState& st, std::FILE* out, bool utf8, const RowSpan& span) {
  printRows(st, out, span, plainRow(st, utf8));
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

void printSessionData(const WorkingState& st, std::FILE* out, const RowOutput& rows,
                      const std::string& file, const RowSpan& span) {
  printRows(st, out, span, [&](const SessionRow& row, std::string& lines) {
    rows.appendSession(lines, file, row, st.settings.encoding);
  });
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
