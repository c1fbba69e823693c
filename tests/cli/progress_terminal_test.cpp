// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line of the tool run on a pseudo-terminal: drawn, erased, and
// out of the way of the results and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace sieve {
namespace {

using namespace cli_testing;

// Runs the tool in `cwd` with its standard error on a pseudo-terminal of 80
// columns, its standard output to a file or, with `outToo`, to the terminal.
ToolRun runOnTerminal(const std::filesystem::path& cwd, const Args& args, bool outToo = false) {
  ToolOptions options;
  options.folder = cwd.string();
  options.terminal = outToo ? ToolOptions::kOutAndErr : ToolOptions::kErr;
  return testing::runTool(SIEVELINE_CLI, args, options);
}

// The lines drawn, in order: each begins with a CR; an erasing one holds
// spaces only.
std::vector<std::string> drawnLines(const std::string& terminal) {
  std::vector<std::string> lines;
  for (size_t at = terminal.find('\r'); at != std::string::npos;) {
    const size_t next = terminal.find('\r', at + 1);
    lines.push_back(terminal.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  return lines;
}

// With --progress the line is drawn from the first report, names the file
// (and its number with many), and is erased at the end, the cursor left at
// the first column; nothing else reaches the terminal.
TEST(CliProgressOnTerminal, ProgressLineOnATerminal) {
  TempDir dir;
  dir.write("src.txt", joinLines(markedLines(3, {1, 2, 3})));
  dir.write("two.txt", joinLines(markedLines(4, {1})));
  const std::string size = std::to_string(joinLines(markedLines(3, {1, 2, 3})).size());
  struct Case {
    Args args;
    std::string first;  // the first line drawn
  };
  const Case cases[] = {
      {{"export", "src.txt", "--start", "#S", "--progress"},
       "src.txt: " + size + " B of " + std::to_string(2 * std::stoul(size)) + " B, 50%"},
      {{"scan", "--progress", "src.txt", "--start", "#S"},
       "src.txt: " + size + " B of " + size + " B, 100%"},
      {{"clean", "src.txt", "--empty", "--no-progress", "--progress"},
       "src.txt: " + size + " B of " + std::to_string(2 * std::stoul(size)) + " B, 50%"},
      {{"export", "src.txt", "two.txt", "--start", "#S", "--progress"}, "[1/2] src.txt: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    const ToolRun r = runOnTerminal(dir.path(), c.args);
    EXPECT_EQ(r.status, 0) << r.terminal;
    const std::vector<std::string> lines = drawnLines(r.terminal);
    ASSERT_GE(lines.size(), 3u) << r.terminal;  // a line, the erasing spaces, the end
    EXPECT_EQ(lines[0].rfind(c.first, 0), 0u) << lines[0];
    EXPECT_EQ(lines.back(), "");
    const std::string& erased = lines[lines.size() - 2];
    EXPECT_EQ(erased, std::string(erased.size(), ' '));
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
      EXPECT_GE(erased.size(), lines[i].size()) << "not all of it erased: " << lines[i];
    }
    EXPECT_NE(r.out, "");
  }
}

// When the results go to the same terminal, the line is off it before each
// of them.
TEST(CliProgressOnTerminal, ProgressLineMakesWayForTheResults) {
  TempDir dir;
  dir.write("src.txt", joinLines(markedLines(3, {1, 2, 3})));
  dir.write("two.txt", joinLines(markedLines(4, {1})));
  const Result plain = runCli(dir.path(), {"scan", "-s", "#S", "src.txt", "two.txt"});
  struct Case {
    Args args;
    std::string results;  // as a pipe gets them, each LF a CR LF on the terminal
  };
  const Case cases[] = {
      {{"export", "src.txt", "-s", "#S", "--progress"},
       "File \"src.txt\" was successfully filtered and saved as \"src_fil.txt\" !!!\n"},
      {{"scan", "-s", "#S", "src.txt", "two.txt", "--progress"}, plain.out},
  };
  for (const Case& c : cases) {
    const ToolRun r = runOnTerminal(dir.path(), c.args, true);
    EXPECT_EQ(r.status, 0) << r.terminal;
    // The terminal's lines as a user reads them once the run is over: the
    // results alone, and the cursor at the start of an empty line.
    std::vector<std::string> screen;
    std::string line;
    size_t column = 0;
    const auto trimmed = [](std::string text) {
      return text.erase(text.find_last_not_of(' ') + 1);
    };
    for (char ch : r.terminal) {
      if (ch == '\r') {
        column = 0;
      } else if (ch == '\n') {
        screen.push_back(trimmed(line));
        line.clear();
        column = 0;
      } else {
        if (column < line.size())
          line[column] = ch;
        else
          line += ch;
        ++column;
      }
    }
    EXPECT_EQ(joinLines(screen, "\n"), c.results) << r.terminal;
    EXPECT_EQ(trimmed(line), "") << r.terminal;
    EXPECT_EQ(column, 0u);
    EXPECT_NE(r.terminal.find("src.txt: "), std::string::npos) << "no line drawn";
  }
}

// No line on a terminal for a run shorter than the delay, nor with
// --no-progress as the last word, nor ever off a terminal.
TEST(CliProgressOnTerminal, NoProgressLine) {
  TempDir dir;
  dir.write("src.txt", joinLines(markedLines(3, {1, 2, 3})));
  for (const Args& args :
       {Args{"export", "src.txt", "--start", "#S"}, Args{"scan", "src.txt", "-s", "#S"},
        Args{"export", "src.txt", "--start", "#S", "--progress", "--no-progress"},
        Args{"show", "src.txt", "-s", "#S", "--last"}}) {
    const ToolRun r = runOnTerminal(dir.path(), args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.terminal, "") << args[0];
  }
  const Result piped = runCli(dir.path(), {"export", "src.txt", "--start", "#S", "--progress"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

// A failure takes the line off before its message is written.
TEST(CliProgressOnTerminal, ProgressLineMakesWayForAFailure) {
  TempDir dir;
  dir.write("src.txt", joinLines(markedLines(3, {1, 2, 3})));
  std::filesystem::create_directory(dir.path() / "out");
  // The export fails after the scan has drawn the line: a folder stands
  // where its file would go.
  std::filesystem::create_directory(dir.path() / "out" / "src_fil.txt");
  const ToolRun r =
      runOnTerminal(dir.path(), {"export", "src.txt", "-s", "#S", "-d", "out", "--progress"});
  EXPECT_EQ(r.status, 1);
  const std::string message =
      "sieveline-cli: " +
      (std::filesystem::canonical(dir.path() / "out") / "src_fil.txt").string() +
      ": File access denied. It is a folder, not a file.\r\n";  // the terminal turns LF into CR LF
  ASSERT_GT(r.terminal.size(), message.size());
  EXPECT_EQ(r.terminal.substr(r.terminal.size() - message.size()), message);
  const std::vector<std::string> lines =
      drawnLines(r.terminal.substr(0, r.terminal.size() - message.size()));
  ASSERT_GE(lines.size(), 3u) << r.terminal;
  EXPECT_EQ(lines[0].rfind("src.txt: ", 0), 0u);
  EXPECT_EQ(lines[lines.size() - 2], std::string(lines[lines.size() - 2].size(), ' '));
}

}  // namespace
}  // namespace sieve
