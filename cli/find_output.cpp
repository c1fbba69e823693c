// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/find_output.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "io/line_rules.h"
#include "session/session_rows.h"
#include "session/source.h"
#include "session/worker_state.h"

namespace sieve::cli {
namespace {

// 24 bytes hold the longest int64_t, 20 characters with its sign, so to_chars cannot run out of
// room and its error code needs no check.
void append(std::string& out, int64_t n) {
  char number[24];
  out.append(number, std::to_chars(number, number + sizeof number, n).ptr);
}

}  // namespace

// `next` and the file position must move together: a seek, skip or read that changes one without
// the other prints the wrong lines.
void printFound(WorkingState& st, const FindResult& found, const FindPrinting& how,
                std::FILE* out) {
  std::string rows;
  // Answered before the source is opened, so no sessions still give a line, "0".
  if (how.count) {
    rows = how.prefix;
    append(rows, static_cast<int64_t>(found.sessions.size()));
    rows += '\n';
    std::fwrite(rows.data(), 1, rows.size(), out);
    return;
  }
  if (found.sessions.empty()) return;
  openSource(st);
  const FileIdentity start = st.source.srcFile.identity();
  // A followed source's points hold for the bytes it had.
  const bool resumable = how.following || canResume(st);
  int64_t next = 1;  // the line the next read gives
  std::optional<Decoder> decoder;
  if (how.utf8) decoder.emplace(st.settings.encoding);
  for (const int64_t k : found.sessions) {
    const int64_t line = std::max<int64_t>(st.table.sessStart[k] + st.table.lineOffset, 1);
    if (line < next) {
      st.source.srcFile.seek(0);
      next = 1;
    }
    // Taken only when it lies ahead of the position and not past the target: with `next` 100,
    // `line` 5000 and a point at 4000, 1000 lines are skipped instead of 4900.
    if (ResumeIndex::Point p;
        resumable && st.table.resume.pointFor(k, p) && p.line > next && p.line <= line) {
      st.source.srcFile.seek(p.offset);
      next = p.line;
    }
    discardLines(st.source.srcFile, line - next);
    readKept(st, st.table.curLine);
    next = line + 1;
    rows += how.prefix;
    append(rows, k - how.span.sessionsBefore);
    rows += '\t';
    append(rows, line - how.span.linesBefore);
    rows += '\t';
    // A UTF-8 source's byte order mark is no text of its first line.
    size_t mark = decoder && st.settings.encoding == Encoding::kUtf8 && st.table.curLine.start == 0
                      ? kUtf8Bom.size()
                      : 0;
    keptText(st, st.table.curLine, [&](std::string_view piece) {
      // The mark may be split between pieces, so it is matched bytewise; `mark` counts the bytes
      // still expected.
      while (mark > 0 && !piece.empty() && piece.front() == kUtf8Bom[kUtf8Bom.size() - mark]) {
        piece.remove_prefix(1);
        --mark;
      }
      if (!piece.empty()) mark = 0;
      if (decoder) {
        decoder->feed(piece, rows);
      } else {
        rows.append(piece);
      }
      if (rows.size() >= 1 << 16) {
        std::fwrite(rows.data(), 1, rows.size(), out);
        rows.clear();
      }
    });
    // Ends the line's decoding, so that a character cut off here does not run into the next
    // session's line.
    if (decoder) decoder->finish(rows);
    rows += '\n';
    if (rows.size() >= 1 << 16) {
      std::fwrite(rows.data(), 1, rows.size(), out);
      rows.clear();
    }
  }
  std::fwrite(rows.data(), 1, rows.size(), out);
  if (!how.following) requireSourceUnchanged(st, start);
  st.source.srcFile.close();
}

void printFoundData(WorkingState& st, const FindResult& found, const Query& q,
                    const RowOutput& rows, const std::string& file, const RowSpan& span,
                    std::FILE* out) {
  if (found.sessions.empty()) return;
  // The rows of many sessions cost more than the find that found them: the
  // workers make them a chunk of sessions each, each with readers of its
  // own, and this thread writes the chunks in order, a batch at a time.
  constexpr size_t kChunk = 4096;
  const std::vector<int64_t>& all = found.sessions;
  // Rounded up: 10000 sessions make 3 chunks, the last of 1808.
  const size_t chunks = (all.size() + kChunk - 1) / kChunk;
  // At least one, since the batch loop advances by this number and would never end on zero.
  const size_t workers = std::max(1u, workerCount(st));
  openSource(st);
  const FileIdentity start = st.source.srcFile.identity();
  for (size_t batch = 0; batch < chunks; batch += workers) {
    const size_t taken = std::min(workers, chunks - batch);
    // Each chunk has its own slot, so the threads fill them without a lock.
    std::vector<std::string> texts(taken);
    std::vector<std::exception_ptr> errors(taken);
    const auto work = [&](size_t i) {
      try {
        const size_t from = (batch + i) * kChunk;
        const std::span<const int64_t> sessions(all.data() + from,
                                                std::min(kChunk, all.size() - from));
        const std::unique_ptr<WorkingState> reader = workerState(st);
        SessionRowReader rowReader(st);
        std::vector<int64_t> shifted;
        firstMatches(st, *reader, q, sessions, [&](int64_t k, const std::vector<int64_t>& at) {
          SessionRow row = rowReader.read(k);
          row.number -= span.sessionsBefore;
          row.firstLine -= span.linesBefore;
          row.offset += span.base;
          shifted.assign(at.begin(), at.end());
          for (int64_t& line : shifted) line -= span.linesBefore;
          rows.appendSession(texts[i], file, row, st.settings.encoding, &q.containing, &shifted);
        });
      } catch (...) {
        // An exception leaving a thread's function would terminate the program, so it is carried
        // back to the calling thread.
        errors[i] = std::current_exception();
      }
    };
    std::vector<std::thread> threads;
    // Chunk 0 of the batch runs on this thread, so one thread fewer is started.
    for (size_t i = 1; i < taken; ++i) threads.emplace_back(work, i);
    work(0);
    // All are joined before an error is rethrown: destroying a joinable thread terminates the
    // program.
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < taken; ++i) {
      if (errors[i]) std::rethrow_exception(errors[i]);
      std::fwrite(texts[i].data(), 1, texts[i].size(), out);
    }
  }
  // Checked after the last batch, so that it covers all the reading; the rows are already written
  // by then.
  requireSourceUnchanged(st, start);
  st.source.srcFile.close();
}

}  // namespace sieve::cli
