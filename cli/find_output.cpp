// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/find_output.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "io/line_rules.h"
#include "session/source.h"

namespace sieve::cli {
namespace {

void append(std::string& out, int64_t n) {
  char number[24];
  out.append(number, std::to_chars(number, number + sizeof number, n).ptr);
}

}  // namespace

void printFound(WorkingState& st, const FindResult& found, const FindPrinting& how,
                std::FILE* out) {
  std::string rows;
  if (how.count) {
    rows = how.prefix;
    append(rows, static_cast<int64_t>(found.sessions.size()));
    rows += '\n';
    std::fwrite(rows.data(), 1, rows.size(), out);
    return;
  }
  if (found.sessions.empty()) return;
  openSource(st);
  const FileIdentity start = st.srcFile.identity();
  // A followed source's points hold for the bytes it had.
  const bool resumable = how.following || canResume(st);
  int64_t next = 1;  // the line the next read gives
  std::optional<Decoder> decoder;
  if (how.utf8) decoder.emplace(st.encoding);
  for (const int64_t k : found.sessions) {
    const int64_t line = std::max<int64_t>(st.sessStart[k] + st.lineOffset, 1);
    if (line < next) {
      st.srcFile.seek(0);
      next = 1;
    }
    if (ResumeIndex::Point p;
        resumable && st.resume.pointFor(k, p) && p.line > next && p.line <= line) {
      st.srcFile.seek(p.offset);
      next = p.line;
    }
    discardLines(st.srcFile, line - next);
    readKept(st, st.curLine);
    next = line + 1;
    rows += how.prefix;
    append(rows, k);
    rows += '\t';
    append(rows, line);
    rows += '\t';
    // A UTF-8 source's byte order mark is no text of its first line.
    size_t mark =
        decoder && st.encoding == Encoding::kUtf8 && st.curLine.start == 0 ? kUtf8Bom.size() : 0;
    keptText(st, st.curLine, [&](std::string_view piece) {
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
    if (decoder) decoder->finish(rows);
    rows += '\n';
    if (rows.size() >= 1 << 16) {
      std::fwrite(rows.data(), 1, rows.size(), out);
      rows.clear();
    }
  }
  std::fwrite(rows.data(), 1, rows.size(), out);
  if (!how.following) requireSourceUnchanged(st, start);
  st.srcFile.close();
}

}  // namespace sieve::cli
