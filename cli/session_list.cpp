// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/session_list.h"

#include <charconv>
#include <string>

#include "session/session_rows.h"
#include "text/encoding.h"

namespace sieve::cli {

void printSessionList(const WorkingState& st, std::FILE* out, bool utf8) {
  // One reader for all the rows, and the lines gathered into one buffer:
  // a table can have millions of rows.
  SessionRowReader reader(st);
  std::string lines;
  char number[24];
  const auto addNumber = [&](int64_t n) {
    lines.append(number, std::to_chars(number, number + sizeof number, n).ptr);
  };
  const auto addText = [&](const std::string& text) {
    lines += utf8 ? decode(text, st.encoding) : text;
  };
  for (int64_t k = 1; k <= st.sessTotal; ++k) {
    const SessionRow row = reader.read(k);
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
    if (lines.size() >= 1 << 16 || k == st.sessTotal) {
      std::fwrite(lines.data(), 1, lines.size(), out);
      lines.clear();
    }
  }
}

}  // namespace sieve::cli
