// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/checks.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "commands/commands.h"
#include "io/error.h"
#include "io/line_reader.h"
#include "io/line_rules.h"
#include "io/line_writer.h"
#include "parallel/ordered_work.h"
#include "session/state.h"
#include "tests/fake_window.h"
#include "tests/fuzz/models.h"
#include "tests/test_env.h"
#include "text/finder.h"
#include "text/number.h"
#include "text/session_end.h"
#include "text/text_errors.h"

namespace sieve::fuzz {
namespace {

// Takes bytes off the front of an input; past its end every byte is 0.
class Input {
 public:
  explicit Input(std::string_view bytes) : rest_(bytes) {}
  uint8_t byte() {
    if (rest_.empty()) return 0;
    const uint8_t b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::string_view take(size_t n) {
    const std::string_view part = rest_.substr(0, n);
    rest_.remove_prefix(part.size());
    return part;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// One scratch file per process, rewritten for every input.
class ScratchFile {
 public:
  ScratchFile() {
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = std::string(dir) + "/sieveline-fuzz-XXXXXX";
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
  }
  ~ScratchFile() { ::unlink(path_.c_str()); }

  const std::string& put(std::string_view bytes) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC);
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (fd >= 0) ::close(fd);
    if (done != bytes.size()) throw std::runtime_error("cannot write " + path_);
    return path_;
  }
  std::string get() const {
    std::string bytes;
    const int fd = ::open(path_.c_str(), O_RDONLY);
    char chunk[4096];
    ssize_t n;
    while (fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, n);
    if (fd >= 0) ::close(fd);
    return bytes;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The reader's input and the writer's output file.
ScratchFile& inputFile() {
  static ScratchFile file;
  return file;
}
ScratchFile& outputFile() {
  static ScratchFile file;
  return file;
}

std::string shown(std::string_view bytes) {
  std::ostringstream s;
  s << '"';
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      s << c;
    } else {
      static const char hex[] = "0123456789abcdef";
      s << "\\x" << hex[c >> 4] << hex[c & 15];
    }
  }
  s << '"';
  return s.str();
}

// Records the first difference between the engine and the model.
class Diff {
 public:
  template <typename T>
  void same(const char* what, const T& engine, const T& model) {
    if (!first_.empty() || engine == model) return;
    std::ostringstream s;
    s << "step " << step_ << ", " << what << ": engine " << show(engine) << ", model "
      << show(model);
    first_ = s.str();
  }
  void step(const std::string& name) { step_ = name; }
  bool found() const { return !first_.empty(); }
  const std::string& text() const { return first_; }

 private:
  static std::string show(const std::string& s) { return shown(s); }
  template <typename T>
  static std::string show(const T& v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }

  std::string step_;
  std::string first_;
};

// The scan and the cleaned copy without empty lines on the file in the
// input file, their reading shared among `workers` workers in parts of `part`
// bytes, against the model's lines: the session table of the start mark "a"
// and the line count, and the copy's bytes.
void checkShared(Diff& diff, std::string_view file, size_t bufferSize, unsigned workers,
                 uint64_t part) {
  sieve::testing::usePartsOf(part);
  struct Reset {
    ~Reset() { sieve::testing::usePartsOf(0); }
  } reset;
  WorkingState st(bufferSize);
  st.settings.workers = workers;
  st.source.srcPath = inputFile().path();
  st.source.workDir = outputFile().path() + ".d";
  ::mkdir(st.source.workDir.c_str(), 0700);
  testing::FakeWindow win;
  win.fields[Field::kStartMark] = "a";
  takeStartMark(st, win.entered(Field::kStartMark));
  scan(st, win, win.startMarkField());

  model::LineReader reader(file);
  std::vector<int64_t> sessions;
  std::string kept;
  int64_t lines = 0;
  while (!reader.atEnd()) {
    const std::string text = reader.readLine();
    ++lines;
    if (text.find('a') != std::string::npos) sessions.push_back(lines);
    if (!text.empty()) kept += text + "\r\n";
  }
  diff.step("shared scan");
  diff.same("sessions", st.table.sessTotal, static_cast<int64_t>(sessions.size()));
  for (size_t k = 0; k < sessions.size() && k < static_cast<size_t>(st.table.sessTotal); ++k) {
    diff.same("start-mark line", st.table.sessStart[static_cast<int64_t>(k) + 1], sessions[k]);
  }
  diff.same("lines", st.table.lineEnd, lines + 1);

  diff.step("shared cleaned copy");
  win.emptyBox = true;
  writeCleanedCopy(st, win, win.criteria());
  diff.same("lines", st.table.lineEnd, lines + 1);
  const int fd = ::open(st.outputs.bakPath.c_str(), O_RDONLY);
  std::string written;
  char chunk[4096];
  ssize_t n;
  while (fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0) written.append(chunk, n);
  if (fd >= 0) ::close(fd);
  ::unlink(st.outputs.bakPath.c_str());
  ::rmdir(st.source.workDir.c_str());
  diff.same("copy", written, kept);
}

}  // namespace

std::string checkReader(std::string_view input) {
  Input in(input);
  const unsigned sizeChoice = in.byte() | (in.byte() << 8);
  // Mostly tiny buffers, so that every line crosses their edges; now and
  // then one near the real size.
  const size_t bufferSize =
      sizeChoice < 0xF000 ? 1 + sizeChoice % 64 : LineReader::kBlockSize - sizeChoice % 64;
  // Then the commands shared among 1, 2, 3 or 16 workers, in parts of 1 to
  // 64 bytes.
  const uint8_t sharing = in.byte();
  const unsigned workers = std::array<unsigned, 4>{1, 2, 3, 16}[sharing % 4];
  const uint64_t part = 1 + sharing / 4;
  const std::string_view opBytes = in.take(in.byte());
  const std::string_view file = in.rest();

  Input ops(opBytes);
  model::LineReader reader(file);
  const std::vector<size_t> starts = model::lineStarts(file);
  Diff diff;
  try {
    LineReader ch(bufferSize);
    ch.open(inputFile().put(file));
    // Lines read and runs copied go out through a buffer of the same size.
    LineWriter out(bufferSize);
    out.open(outputFile().path());
    std::string written;
    // Reads as many lines from the model as the bytes of a run hold, and
    // checks that the run's bytes are those lines' texts, each followed by
    // what ends it: CR LF when `crLf`, else LF or CR LF.
    const auto followRun = [&](std::string_view run, bool crLf) {
      size_t at = 0;
      while (at < run.size() && !diff.found()) {
        diff.same("end test within the run", reader.atEnd(), false);
        const std::string text = reader.readLine();
        const size_t lf = run.find('\n', at);
        std::string_view raw = run.substr(at, lf - at);
        const bool endsInCr = !raw.empty() && raw.back() == '\r';
        if (endsInCr) raw.remove_suffix(1);
        diff.same("run line", std::string(raw), text);
        if (crLf) diff.same("run line ends in CR LF", endsInCr, true);
        at = lf + 1;
      }
    };
    for (size_t i = 0; !diff.found() && !ops.rest().empty(); ++i) {
      const uint8_t op = ops.byte();
      const uint8_t arg = op / 10;
      switch (op % 10) {
        case 0:
          diff.step("end test " + std::to_string(i));
          diff.same("answer", atEnd(ch), reader.atEnd());
          break;
        case 1: {
          diff.step("read " + std::to_string(i));
          std::string line = "stale";
          readLine(ch, line);
          const std::string expected = reader.readLine();
          diff.same("line", line, expected);
          out.writeLine(line);
          written += expected + "\r\n";
          break;
        }
        case 2:
          diff.step("discard " + std::to_string(i));
          discardLine(ch);
          reader.readLine();
          break;
        case 3: {
          diff.step("count " + std::to_string(i));
          uint64_t lastStart = 7, expectedStart = 7;
          const int64_t count = countLinesToEnd(ch, lastStart);
          int64_t expected = 0;
          std::string expectedLast;
          while (!reader.atEnd()) {
            expectedStart = reader.pos();
            expectedLast = reader.readLine();
            ++expected;
          }
          diff.same("count", count, expected);
          diff.same("last start", lastStart, expectedStart);
          if (count > 0 && !diff.found()) {
            // Reading the last line again ends where the count ended.
            const uint64_t end = ch.offset();
            std::string last;
            ch.seek(lastStart);
            readLine(ch, last);
            diff.same("last line", last, expectedLast);
            diff.same("end after the last line", ch.offset(), end);
          }
          break;
        }
        case 4: {
          // Back (or on) to a line start no later than where reading is.
          diff.step("seek " + std::to_string(i));
          const auto upTo = std::upper_bound(starts.begin(), starts.end(), reader.pos());
          const size_t count = static_cast<size_t>(upTo - starts.begin());
          const size_t to = starts[count - 1 - (arg + ops.byte()) % count];
          ch.seek(to);
          reader.seek(to);
          break;
        }
        case 5: {
          diff.step("discard lines " + std::to_string(i));
          const int64_t count = (arg + ops.byte()) % 24;
          discardLines(ch, count);
          for (int64_t k = 0; k < count; ++k) reader.readLine();
          break;
        }
        case 6: {
          // Where a line some lines back starts: the reader may decline,
          // but what it answers must be right.
          diff.step("line start before " + std::to_string(i));
          // Asked only of lines that begin: the end of the file is one only
          // after a line break.
          const bool endBegins = file.empty() || file.back() == '\n';
          const size_t index = (arg + 32u * ops.byte()) % (starts.size() - (endBegins ? 0 : 1));
          const int64_t back = ops.byte() % 12;
          uint64_t at = 0;
          if (lineStartBefore(ch, starts[index], back, at)) {
            if (static_cast<int64_t>(index) < back) {
              diff.same("answer for a line before the first", true, false);
            } else {
              diff.same("offset", at, static_cast<uint64_t>(starts[index - back]));
            }
          }
          break;
        }
        case 7: {
          // A plain run, or its first few lines, passed over as read lines.
          diff.step("plain run " + std::to_string(i));
          const size_t run = nextPlainRun(ch);
          std::string_view lines = ch.buffered().substr(0, run);
          if (arg % 2 == 1 && run > 0) {
            if (const char* after = afterLineFeeds(lines.data(), run, 1 + arg % 5)) {
              lines = lines.substr(0, static_cast<size_t>(after - lines.data()));
            }
          }
          followRun(lines, false);
          ch.consume(lines.size());
          break;
        }
        case 8: {
          // A CR LF run copied as it stands: the bytes writing its lines'
          // texts would write.
          diff.step("CR LF run " + std::to_string(i));
          const size_t run = nextCrLfRun(ch);
          const std::string_view lines = ch.buffered().substr(0, run);
          followRun(lines, true);
          out.write(lines);
          written.append(lines);
          ch.consume(run);
          break;
        }
        default: {
          // A line read in pieces: none empty, none longer than the buffer,
          // together the line's text.
          diff.step("read in pieces " + std::to_string(i));
          std::string whole;
          bool piecesRight = true;
          readLine(ch, [&](std::string_view piece) {
            piecesRight = piecesRight && !piece.empty() && piece.size() <= bufferSize;
            whole.append(piece);
          });
          diff.same("line", whole, reader.readLine());
          diff.same("pieces", piecesRight, true);
          break;
        }
      }
      diff.same("offset", ch.offset(), static_cast<uint64_t>(reader.pos()));
    }
    ch.close();
    out.close();
    diff.step("close");
    diff.same("output", outputFile().get(), written);
    if (!diff.found()) checkShared(diff, file, bufferSize, workers, part);
  } catch (const Error& e) {
    return "unexpected error " + shown(e.message());
  }
  return diff.found() ? "buffer " + std::to_string(bufferSize) + ", " + std::to_string(workers) +
                            " workers, parts of " + std::to_string(part) + ", " + diff.text()
                      : "";
}

std::string checkNumber(std::string_view input) {
  std::optional<int32_t> got;
  std::string message;
  try {
    got = textToInt(input);
  } catch (const ConversionError& e) {
    message = e.message();
  }
  const std::optional<int32_t> expected = model::textToInt(input);
  if (got != expected) {
    auto show = [](std::optional<int32_t> v) { return v ? std::to_string(*v) : "no number"; };
    return shown(input) + ": engine " + show(got) + ", model " + show(expected);
  }
  const std::string expectedMessage =
      expected ? "" : "'" + std::string(input) + "' is not a valid integer value";
  if (message != expectedMessage) return shown(input) + ": message " + shown(message);
  return {};
}

namespace {

// Expands the escapes of a stops input.
std::string expand(std::string_view raw) {
  const std::vector<std::string>& tokens = model::monthTokens();
  std::string out;
  Input in(raw);
  while (!in.rest().empty()) {
    const uint8_t b = in.byte();
    if (b >= 1 && b <= 3) {
      const uint8_t k = in.byte();
      if (b == 3) {
        out.push_back(static_cast<char>(k));
      } else {
        const std::string& t = tokens[k % 12];
        out += b == 1 ? t : t.substr(0, t.size() - 1);
      }
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

}  // namespace

std::string checkStops(std::string_view input) {
  Input in(input);
  const std::string endMark = expand(in.take(in.byte()));
  const std::string line = expand(in.rest());
  const std::string what = "line " + shown(line) + ", end mark " + shown(endMark);

  const bool expectedStop = model::stopTest(line, endMark);
  if (StopTest(endMark)(line) != expectedStop) return what + ": StopTest differs";

  // The line's pieces between LFs, as a run of whole lines: the date-line
  // test must point into the first piece that holds a stop.
  const StopTest stops(endMark);
  if (stops.plainInRuns() && line.find_first_of("\r\x1A") == std::string::npos) {
    const std::string run = line + "\n";
    size_t expected = std::string::npos, start = 0;
    for (size_t lf = run.find('\n'); lf != std::string::npos; lf = run.find('\n', start)) {
      if (model::stopTest(std::string_view(run).substr(start, lf - start), endMark)) {
        expected = start;
        break;
      }
      start = lf + 1;
    }
    const size_t hit = stops.firstIn(run.data(), run.size());
    const bool right = expected == std::string::npos ? hit == LineTest::npos
                                                     : hit != LineTest::npos && hit >= expected &&
                                                           hit <= run.find('\n', expected);
    if (!right) {
      return what + ": first stop in the run at " +
             (hit == LineTest::npos ? std::string("none") : std::to_string(hit)) +
             ", model line from " +
             (expected == std::string::npos ? std::string("none") : std::to_string(expected));
    }
  }

  std::string trailer = line;
  StopTest(endMark).trim(trailer);
  const std::string expected = model::trailerLine(line, endMark);
  if (trailer != expected)
    return what + ": trailer " + shown(trailer) + ", model " + shown(expected);

  // The same line in pieces, as a line longer than the buffer comes: the
  // stop test and the trailer must not depend on where the pieces end.
  for (const size_t pieceSize : {size_t{1}, size_t{2}, size_t{5}, line.size() / 2 + 1}) {
    PieceScan scan(stops);
    TrailerCut cut(stops);
    for (size_t at = 0; at < line.size(); at += pieceSize) {
      const std::string_view piece = std::string_view(line).substr(at, pieceSize);
      scan.feed(piece);
      cut.feed(piece);
    }
    if (scan.found() != expectedStop) {
      return what + ": stop test in pieces of " + std::to_string(pieceSize) + " differs";
    }
    const std::string inPieces = line.substr(0, static_cast<size_t>(cut.length()));
    if (inPieces != expected) {
      return what + ": trailer in pieces of " + std::to_string(pieceSize) + " " + shown(inPieces);
    }
  }
  return {};
}

}  // namespace sieve::fuzz
