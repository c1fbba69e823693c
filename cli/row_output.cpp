// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/row_output.h"

#include <charconv>
#include <string_view>

#include "text/data_text.h"

namespace sieve::cli {
namespace {

// The longest int64_t, -9223372036854775808, takes 20 characters, so 24 always suffice and the
// conversion's error code needs no check. std::to_chars writes no terminator; the returned end
// pointer bounds the append.
void appendNumber(std::string& out, int64_t n) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// Apart from appendNumber so that values above the int64_t maximum keep their value instead of
// turning negative. The largest uint64_t has 20 digits and fits too.
void appendUnsigned(std::string& out, uint64_t n) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// A text given as UTF-8 (a file name, a term), escaped as a source's text
// is where it is no UTF-8.
std::string givenText(const std::string& text) {
  std::string out;
  // The check covers the whole text, so a single undecodable byte puts all of it under kBytes, not
  // just the part around that byte.
  appendDataText(text, Encoding::kUtf8,
                 decodesWhole(text, Encoding::kUtf8) ? DataEscapes::kNone : DataEscapes::kBytes,
                 out);
  return out;
}

// Copies unescaped stretches in one append each: `from` is the start of the stretch not yet
// copied. For a"b, the quote at index 1 flushes "a", writes \" and sets `from` to 2; the "b" goes
// out after the loop. Bytes from 0x80 up pass unchanged, so the text must already be UTF-8 for the
// output to be valid JSON.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character would be negative, compare
    // below 0x20 and be taken for control characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(from, i - from));
    from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // As JSON writers commonly write them, so that a program that reads
      // the rows and writes them again writes the same bytes.
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: {
        constexpr char kDigits[] = "0123456789abcdef";
        out += "\\u00";
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
      }
    }
  }
  // When the last character was escaped, `from` equals the size, which substr accepts and answers
  // with an empty view.
  out.append(text.substr(from));
  out += '"';
}

// One field of a CSV record: quoted when it holds a comma, a quote, CR or
// LF, its quotes doubled.
void appendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// One field of a TSV line: tab, LF, CR and the backslash as \t, \n, \r, \\.
void appendTsvField(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
}

// The terms and their line numbers as JSON arrays: one field of a CSV or
// TSV row each.
std::string jsonTerms(const std::vector<std::string>& terms) {
  std::string out = "[";
  for (size_t i = 0; i < terms.size(); ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, givenText(terms[i]));
  }
  return out + "]";
}
std::string jsonNumbers(const std::vector<int64_t>& lines) {
  std::string out = "[";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, lines[i]);
  }
  return out + "]";
}

// A row's fields, in order, each a text or a number.
class Fields {
 public:
  // Opens the row in `out`, which is held by reference and must outlive this object; finish() must
  // be called to close it. CSV and TSV rows carry no names, so there the order of the calls alone
  // decides the column and has to match header().
  Fields(RowFormat format, std::string& out) : format_(format), out_(out) {
    if (format_ == RowFormat::kJsonl) out_ += "{\"type\":\"session\"";
  }
  void text(std::string_view name, std::string_view value) {
    separate(name);
    if (format_ == RowFormat::kJsonl) {
      appendJsonString(out_, value);
    } else if (format_ == RowFormat::kCsv) {
      appendCsvField(out_, value);
    } else {
      appendTsvField(out_, value);
    }
  }
  // A value that is already JSON (a number, true or false, an array).
  void raw(std::string_view name, std::string_view value) {
    separate(name);
    // An array holds commas and quotes, so CSV has to quote it: ["a","b"] is written as
    // "[""a"",""b""]". In TSV it goes out as it stands, because appendJsonString has already
    // turned tabs and line ends into escapes; appendTsvField would double their backslashes.
    if (format_ == RowFormat::kCsv) {
      appendCsvField(out_, value);
    } else {
      out_.append(value);
    }
  }
  void number(std::string_view name, int64_t value) {
    separate(name);
    appendNumber(out_, value);
  }
  void flag(std::string_view name, bool value) { raw(name, value ? "true" : "false"); }
  void finish() {
    out_ += format_ == RowFormat::kJsonl ? "}\n" : format_ == RowFormat::kCsv ? "\r\n" : "\n";
  }

 private:
  void separate(std::string_view name) {
    // The "type" member written by the constructor comes first in a JSON row, so a comma is right
    // before every name. The other formats have nothing before their first field, hence first_.
    if (format_ == RowFormat::kJsonl) {
      out_ += ",\"";
      out_.append(name);
      out_ += "\":";
    } else if (!first_) {
      out_ += format_ == RowFormat::kCsv ? ',' : '\t';
    }
    first_ = false;
  }

  RowFormat format_;
  std::string& out_;
  bool first_ = true;
};

}  // namespace

RowOutput::RowOutput(RowFormat format, RowKind kind, std::FILE* out)
    : format_(format), kind_(kind), out_(out) {}

void RowOutput::write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), out_); }

// Column names for CSV and TSV; JSONL rows name their own fields. The list must stay in step with
// the calls in appendSession and appendScanRow, since readers match these columns by position.
void RowOutput::header() {
  if (format_ != RowFormat::kCsv && format_ != RowFormat::kTsv) return;
  const char sep = format_ == RowFormat::kCsv ? ',' : '\t';
  std::vector<std::string_view> names = {"file", "session", "line"};
  if (kind_ != RowKind::kScan) {
    for (const std::string_view n :
         {"offset", "lines", "bytes", "text", "trailer", "stopped", "escaped"}) {
      names.push_back(n);
    }
  }
  if (kind_ == RowKind::kFind) {
    names.push_back("terms");
    names.push_back("term_lines");
  }
  std::string line;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += sep;
    line.append(names[i]);
  }
  line += format_ == RowFormat::kCsv ? "\r\n" : "\n";
  write(line);
}

// Writes a record in JSONL only, as end() and error() do: CSV and TSV output has no place for a
// line that isn't a row.
void RowOutput::begin(const std::string& file, Encoding encoding, const RowRange& range) {
  if (format_ != RowFormat::kJsonl) return;
  std::string line = "{\"type\":\"begin\",\"version\":";
  appendNumber(line, kRowFormatVersion);
  line += ",\"command\":";
  appendJsonString(line, kind_ == RowKind::kScan   ? "scan"
                         : kind_ == RowKind::kList ? "list"
                                                   : "find");
  line += ",\"file\":";
  appendJsonString(line, givenText(file));
  line += ",\"encoding\":";
  appendJsonString(line, encodingName(encoding));
  if (range.given) {
    line += ",\"range\":[";
    appendUnsigned(line, range.start);
    line += ',';
    appendUnsigned(line, range.end);
    line += ']';
  }
  line += "}\n";
  write(line);
}

// Appends to `into` and writes nothing to the stream. For find, both `terms` and `termLines` must
// be given: with either null the two last fields are left out and a CSV or TSV row falls short of
// its header.
void RowOutput::appendSession(std::string& into, const std::string& file, const SessionRow& row,
                              Encoding encoding, const std::vector<std::string>* terms,
                              const std::vector<int64_t>* termLines) const {
  // One decision for both texts: if either the text or the trailer fails to decode, both are
  // written with kBytes, so the single "escaped" flag holds for the whole row.
  const bool whole = decodesWhole(row.text, encoding) && decodesWhole(row.trailer, encoding);
  const DataEscapes how = whole ? DataEscapes::kNone : DataEscapes::kBytes;
  Fields f(format_, into);
  f.text("file", givenText(file));
  f.number("session", row.number);
  f.number("line", row.firstLine);
  f.number("offset", static_cast<int64_t>(row.offset));
  f.number("lines", row.lines);
  f.number("bytes", static_cast<int64_t>(row.bytes));
  std::string text;
  appendDataText(row.text, encoding, how, text);
  f.text("text", text);
  // appendDataText adds to the end, so without this the trailer field would begin with the
  // session's text again.
  text.clear();
  appendDataText(row.trailer, encoding, how, text);
  f.text("trailer", text);
  f.flag("stopped", row.stopped);
  f.flag("escaped", !whole);
  if (kind_ == RowKind::kFind && terms != nullptr && termLines != nullptr) {
    f.raw("terms", jsonTerms(*terms));
    f.raw("term_lines", jsonNumbers(*termLines));
  }
  f.finish();
}

// Gives the three columns that header() names for kScan, in the same order, and like appendSession
// leaves the writing to the caller.
void RowOutput::appendScanRow(std::string& into, const std::string& file, int64_t session,
                              int64_t line) const {
  Fields f(format_, into);
  f.text("file", givenText(file));
  f.number("session", session);
  f.number("line", line);
  f.finish();
}

void RowOutput::end(const std::string& file, const RowCounts& counts, const RowRange& range) {
  if (format_ != RowFormat::kJsonl) return;
  std::string line = "{\"type\":\"end\",\"file\":";
  appendJsonString(line, givenText(file));
  line += ",\"sessions\":";
  appendNumber(line, counts.sessions);
  line += ",\"lines\":";
  appendNumber(line, counts.lines);
  if (kind_ == RowKind::kFind) {
    line += ",\"found\":";
    appendNumber(line, counts.found);
  }
  // A negative count leaves the key out, while 0 is written as "left_out":0, so a reader can tell
  // a count of none from no count.
  if (counts.leftOut >= 0) {
    line += ",\"left_out\":";
    appendNumber(line, counts.leftOut);
  }
  if (range.given) {
    line += ",\"range\":[";
    appendUnsigned(line, range.start);
    line += ',';
    appendUnsigned(line, range.end);
    line += ']';
  }
  line += "}\n";
  write(line);
}

void RowOutput::error(const std::string& file, const std::string& message) {
  if (format_ != RowFormat::kJsonl) return;
  std::string line = "{\"type\":\"error\",\"file\":";
  // An empty name becomes JSON null rather than "", which marks an error that belongs to no file.
  if (file.empty()) {
    line += "null";
  } else {
    appendJsonString(line, givenText(file));
  }
  line += ",\"message\":";
  // The message goes through givenText as well, so that bytes in it that are no UTF-8 are escaped
  // before the JSON quoting, which would pass them on unchanged.
  appendJsonString(line, givenText(message));
  line += "}\n";
  write(line);
}

}  // namespace sieve::cli
