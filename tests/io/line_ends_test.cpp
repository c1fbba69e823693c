// SPDX-License-Identifier: GPL-3.0-or-later
// The reads answer each line's ending, wherever the buffer's edges fall; the
// writer ends its lines by its form's choice and puts the text through the
// form's conversion, naming the output's line of what cannot go through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/line_reader.h"
#include "io/line_rules.h"
#include "io/line_writer.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::readFile;
using testing::TempDir;

// The defaulted comparison covers text and ending together, so two lists of lines are equal only
// when both match in each line.
struct ReadLine {
  std::string text;
  LineEnd ending;
  bool operator==(const ReadLine&) const = default;
};
// GoogleTest finds this by its name and argument type. PrintToString escapes control bytes, so a
// stray CR or 0x1A shows in a failure's output.
void PrintTo(const ReadLine& l, std::ostream* os) {
  *os << ::testing::PrintToString(l.text) << "/" << static_cast<int>(l.ending);
}

std::vector<ReadLine> readAll(const std::string& path, size_t buffer) {
  LineReader in(buffer);
  in.open(path);
  std::vector<ReadLine> lines;
  while (!atEnd(in)) {
    std::string text;
    // The text arrives in pieces where the buffer's edges cut the line, so they are appended. The
    // ending is known only once the whole line has been read.
    const LineEnd e = readLine(in, [&](std::string_view p) { text.append(p); });
    lines.push_back({text, e});
  }
  return lines;
}

TEST(LineEnds, EveryReadAnswersTheLinesEndingAtEveryBufferSize) {
  using E = LineEnd;
  // In "a\rb\n\r\r\n" the first CR stands alone and is dropped, giving "ab" with LF. Of the next
  // two CRs only the second belongs to the LF, so the line is empty and ends in CR LF.
  const struct {
    const char* name;
    std::string source;
    std::vector<ReadLine> lines;
  } cases[] = {
      {"LF, CR LF, none", "a\nbb\r\nc", {{"a", E::kLf}, {"bb", E::kCrLf}, {"c", E::kNone}}},
      {"a lone CR is dropped, the LF after text is LF",
       "a\rb\n\r\r\n",
       {{"ab", E::kLf}, {"", E::kCrLf}}},
      {"a CR at the file's end", "a\r", {{"a", E::kNone}}},
      {"0x1A inside a line: the ending after its rest",
       "a\x1Ax\r\nb\x1Ay\nc\x1A\x1A",
       {{"a", E::kCrLf}, {"b", E::kLf}, {"c", E::kNone}}},
      {"0x1A right before CR LF", "a\x1A\r\nz", {{"a", E::kCrLf}, {"z", E::kNone}}},
      {"empty lines", "\n\r\n\n", {{"", E::kLf}, {"", E::kCrLf}, {"", E::kLf}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.write("s.txt", c.source);
    // A buffer of 1 byte splits each CR LF, and the largest holds the whole source with a byte to
    // spare, so an edge falls at each place in between.
    for (size_t buffer = 1; buffer <= c.source.size() + 1; ++buffer) {
      EXPECT_EQ(readAll(path, buffer), c.lines) << c.name << ", buffer " << buffer;
    }
  }
}

// Upper-cases ASCII letters, fails on '!' and holds a '%' back to the next
// piece: a conversion whose work and failures are plain to see.
class Shout final : public OutputConversion {
 public:
  // A held '%' goes out just before the next character, so "a%b" gives "A%B" even when the pieces
  // are "a%" and "b". A failure carries the offset of the '!' within this piece and a message
  // whose %2 is filled from the list; the writer supplies the line number for %1.
  void convert(std::string_view bytes, std::string& out) override {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '!') throw Failure{i, "Line %1: no %2", {"bang"}};
      if (held_) {
        out += '%';
        held_ = false;
      }
      if (c == '%') {
        held_ = true;
        continue;
      }
      out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  // A '%' still held here has no character after it in its line, so it is a failure. The flag is
  // cleared before the throw so that it does not carry over.
  void endLine() override {
    if (held_) {
      held_ = false;
      throw Failure{0, "Line %1: cut", {}};
    }
  }

 private:
  // Kept between calls to convert(), because one line may come in several pieces.
  bool held_ = false;
};

// The form is set before the file is opened, and the writer is closed before the file is read
// back, since buffered lines reach the file only then. The text is returned by value, as the
// folder goes away with `dir`.
std::string written(const OutputForm& form, const std::function<void(LineWriter&)>& write,
                    size_t buffer = LineWriter::kBufferSize) {
  TempDir dir;
  LineWriter w(buffer);
  w.setForm(form);
  w.open(dir.file("out.txt"));
  write(w);
  w.close();
  return readFile(dir.file("out.txt"));
}

TEST(LineEnds, TheFormChoosesEachLinesEnding) {
  using E = LineEnd;
  // The same calls serve each form below. Together they mix lines with a known ending, one
  // without, a line built from two pieces and runs that hold several lines.
  const auto lines = [](LineWriter& w) {
    w.writeLine("a", E::kLf);
    w.writeLine("b", E::kCrLf);
    w.writeLine("c");  // a line of the command's own, or one without an ending
    w.writeText("d");
    w.writeText("e");
    w.endLine(E::kLf);
    // A plain run of both kinds of lines, and one all CR LF.
    w.writeRun("f\ng\r\n\n");
    w.writeRun("h\r\n", true);
  };
  // The fallback matters only for kSource, and only for "c", the one line written without an
  // ending: the last two cases differ in nothing else. With kCrLf or kLf each line gets the form's
  // ending, those inside the runs included.
  const struct {
    LineEnds ends;
    LineEnd fallback;
    std::string want;
  } cases[] = {
      {LineEnds::kCrLf, E::kCrLf, "a\r\nb\r\nc\r\nde\r\nf\r\ng\r\n\r\nh\r\n"},
      {LineEnds::kLf, E::kCrLf, "a\nb\nc\nde\nf\ng\n\nh\n"},
      {LineEnds::kSource, E::kLf, "a\nb\r\nc\nde\nf\ng\r\n\nh\r\n"},
      {LineEnds::kSource, E::kCrLf, "a\nb\r\nc\r\nde\nf\ng\r\n\nh\r\n"},
  };
  for (const auto& c : cases) {
    OutputForm form{c.ends, c.fallback, {}};
    // Buffers of 1 and 3 bytes make the text and the two-byte line ends straddle flushes. The
    // result must not depend on that.
    for (const size_t buffer : {size_t{1}, size_t{3}, LineWriter::kBufferSize}) {
      EXPECT_EQ(written(form, lines, buffer), c.want)
          << lineEndsName(c.ends) << " " << static_cast<int>(c.fallback) << ", buffer " << buffer;
    }
    // The lines hold no '!' or '%', so the conversion only changes letters to upper case. The line
    // ends must come out just as they did without it.
    form.conversion = [] { return std::make_unique<Shout>(); };
    std::string shouted = c.want;
    for (char& ch : shouted) ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
    EXPECT_EQ(written(form, lines), shouted) << lineEndsName(c.ends) << ", converted";
  }
  // Only CR LF lines without a conversion copy CR LF runs as they stand.
  LineWriter w;
  EXPECT_TRUE(w.copiesCrLfRuns());
  w.setForm({LineEnds::kLf, LineEnd::kCrLf, {}});
  EXPECT_FALSE(w.copiesCrLfRuns());
  w.setForm({LineEnds::kCrLf, LineEnd::kCrLf, [] { return std::make_unique<Shout>(); }});
  EXPECT_FALSE(w.copiesCrLfRuns());
}

TEST(LineEnds, AFailedConversionNamesTheOutputsLineAndReplacesNothing) {
  // kSource with a conversion means that runs have to be split into lines, which the line numbers
  // expected below depend on.
  const OutputForm form{LineEnds::kSource, LineEnd::kCrLf,
                        [] { return std::make_unique<Shout>(); }};
  const struct {
    const char* name;
    std::function<void(LineWriter&)> write;
    uint64_t line;
    std::string message;
  } cases[] = {
      {"in a line",
       [](LineWriter& w) {
         w.writeLine("ok");
         w.writeLine("no!");
       },
       2, "Line 2: no bang"},
      {"inside a run",
       [](LineWriter& w) {
         w.writeLine("ok");
         w.writeRun("a\nb\r\nc!\n");
       },
       4, "Line 4: no bang"},
      {"a piece held at the line's end",
       [](LineWriter& w) {
         // The piece itself converts without an error. The failure comes from the conversion's
         // endLine(), yet it is reported for the line being ended, not the next.
         w.writeText("a%");
         w.endLine();
       },
       1, "Line 1: cut"},
      {"a block counts its lines",
       [](LineWriter& w) {
         // The block passes through with two lines, so the failing line after it is the third.
         // Blocks must add to the line count although they are handed over whole.
         w.writeBlock("x\r\ny\r\n");
         w.writeLine("!");
       },
       3, "Line 3: no bang"},
      {"a block copied counts its lines",
       [](LineWriter& w) {
         w.copyBlock("x\r\ny\r\nz\r\n");
         w.writeLine("!");
       },
       4, "Line 4: no bang"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The file exists beforehand, so the test can tell whether a failed output touched it.
    const std::string path = dir.write("out.txt", "before");
    LineWriter w;
    w.setForm(form);
    w.open(path);
    try {
      c.write(w);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const UnconvertibleOutput& e) {
      EXPECT_EQ(e.line(), c.line) << c.name;
      EXPECT_EQ(e.message(), c.message) << c.name;
      EXPECT_EQ(e.path(), path) << c.name;
      EXPECT_EQ(e.code(), io_code::kUnconvertibleOutput);
      // The same failure in a file whose 10 lines came before the blocks.
      const UnconvertibleOutput moved = e.within("other", 10);
      EXPECT_EQ(moved.line(), c.line + 10);
      EXPECT_EQ(moved.path(), "other");
    }
    // No close() was called, so the failure itself must have closed the writer and dropped its
    // output, leaving the old content in place.
    EXPECT_FALSE(w.isOpen()) << c.name;
    EXPECT_EQ(readFile(path), "before") << c.name;
  }
}

}  // namespace
}  // namespace sieve
