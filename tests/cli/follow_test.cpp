// SPDX-License-Identifier: GPL-3.0-or-later
// `list --follow` and `find --follow` run as a program on a file that a
// test writes to while it runs: each whole session once, as it comes, the
// file shrinking or replaced, and the end by SIGINT or SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli/follow.h"
#include "cli/session_list.h"
#include "tests/cli/cli_support.h"
#include "tests/test_env.h"

namespace sieve::cli_testing {
namespace {

using namespace std::chrono_literals;
using testing::ToolProcess;

void appendTo(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// Waits up to 5 s for the file at `path` to hold `wanted`; returns what it
// holds.
std::string waitFor(const std::string& path, const std::string& wanted) {
  std::string now;
  for (int i = 0; i < 500; ++i) {
    now = std::filesystem::exists(path) ? readFile(path) : std::string();
    if (now == wanted) break;
    std::this_thread::sleep_for(10ms);
  }
  return now;
}

// A change the test makes to the followed file, and the output the tool has
// printed in all once it has taken it in.
struct Step {
  std::function<void(TempDir&, const std::string&)> change;
  std::string printedSoFar;
};

// appendTo as a step's change.
void append(TempDir&, const std::string& path, const std::string& bytes) { appendTo(path, bytes); }

struct Case {
  const char* name;
  Args args;  // the command and its options, before --follow FILE
  std::string first;
  std::string before;  // printed before any change (never empty: the test waits for it)
  std::vector<Step> steps;
  int signal;
  std::string printedAtTheEnd;
  std::string warned = {};  // a text standard error holds, or empty
};

TEST(CliFollow, EachWholeSessionOnceAsItComes) {
  const std::string replaced = "#S new\nEND\n#S next\n";
  const Case cases[] = {
      {"grows, the last printed at SIGTERM",
       {"list", "-s", "#S"},
       "#S a\nx\n#S b\ny\n",
       "1\t1\t#S a\t\t3\n",
       {{[](TempDir& d, const std::string& p) { append(d, p, "#S c\n"); },
         "1\t1\t#S a\t\t3\n2\t3\t#S b\t\t2\n"}},
       SIGTERM,
       "1\t1\t#S a\t\t3\n2\t3\t#S b\t\t2\n3\t5\t#S c\t\t1\n"},
      {"a session completed across two writes, the last at SIGINT",
       {"list", "-s", "#S", "-e", "END"},
       "#S z\n#S a\n",
       "1\t1\t#S z\t\t2\n",
       {{[](TempDir& d, const std::string& p) { append(d, p, "body\nEN"); }, "1\t1\t#S z\t\t2\n"},
        {[](TempDir& d, const std::string& p) { append(d, p, "D of a\n#"); },
         "1\t1\t#S z\t\t2\n2\t2\t#S a\t\t2\n"},
        {[](TempDir& d, const std::string& p) { append(d, p, "S b\n"); },
         "1\t1\t#S z\t\t2\n2\t2\t#S a\t\t2\n"}},
       SIGINT,
       "1\t1\t#S z\t\t2\n2\t2\t#S a\t\t2\n3\t5\t#S b\t\t1\n"},
      {"shrinks: read again from its start",
       {"list", "-s", "#S"},
       "#S a\nx\n#S b\ny\n#S c\n",
       "1\t1\t#S a\t\t3\n2\t3\t#S b\t\t2\n",
       {{[](TempDir&, const std::string& p) {
           std::ofstream(p, std::ios::binary | std::ios::trunc) << "#S new\n#S next\n";
         },
         "1\t1\t#S a\t\t3\n2\t3\t#S b\t\t2\n1\t1\t#S new\t\t2\n"}},
       SIGTERM,
       "1\t1\t#S a\t\t3\n2\t3\t#S b\t\t2\n1\t1\t#S new\t\t2\n2\t2\t#S next\t\t1\n",
       "src.txt shrank: read again from its start"},
      {"written over in place with as many bytes",
       {"list", "-s", "#S"},
       "#S a\nx\n#S b\ny\n",
       "1\t1\t#S a\t\t3\n",
       {{[](TempDir&, const std::string& p) {
           std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
           f << "#S c\n#S d\nzzz\n";
         },
         "1\t1\t#S a\t\t3\n1\t1\t#S c\t\t2\n"}},
       SIGTERM,
       "1\t1\t#S a\t\t3\n1\t1\t#S c\t\t2\n2\t2\t#S d\t\t2\n",
       "src.txt was written over: read again from its start"},
      {"replaced by another file at its path",
       {"list", "-s", "#S", "-e", "END"},
       "#S a\nx\n#S b\n",
       "1\t1\t#S a\t\t3\n",
       {{[&](TempDir& d, const std::string& p) {
           const std::string other = d.write("new.txt", replaced);
           ASSERT_EQ(std::rename(other.c_str(), p.c_str()), 0);
         },
         "1\t1\t#S a\t\t3\n1\t1\t#S new\t\t1\n"},
        {[](TempDir& d, const std::string& p) { append(d, p, "more\n#S third\n"); },
         "1\t1\t#S a\t\t3\n1\t1\t#S new\t\t1\n2\t3\t#S next\t\t2\n"}},
       SIGTERM,
       "1\t1\t#S a\t\t3\n1\t1\t#S new\t\t1\n2\t3\t#S next\t\t2\n3\t5\t#S "
       "third\t\t1\n",
       "src.txt was replaced: read again from its start"},
      {"find: the whole sessions that hold the query, the last if it does",
       {"find", "-s", "#S", "--containing", "alarm"},
       "#S a\nalarm\n#S b\nquiet\n",
       "1\t1\t#S a\n",
       {{[](TempDir& d, const std::string& p) { append(d, p, "#S c alarm\n"); }, "1\t1\t#S a\n"},
        {[](TempDir& d, const std::string& p) { append(d, p, "#S d\n"); },
         "1\t1\t#S a\n3\t5\t#S c alarm\n"}},
       SIGINT,
       "1\t1\t#S a\n3\t5\t#S c alarm\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string src = dir.write("src.txt", c.first);
    const std::string out = dir.file("out.txt");
    testing::ToolOptions options = testing::inFolder(dir.path().string());
    options.outPath = out;
    options.alarmSeconds = 60;
    Args args = c.args;
    args.insert(args.begin() + 1, "--follow");
    args.push_back("src.txt");
    ToolProcess tool(SIEVELINE_CLI, args, options);
    // The rows of the file as it is come first, before any change, once
    // the watch is set up.
    ASSERT_EQ(waitFor(out, c.before), c.before);
    for (const Step& step : c.steps) {
      step.change(dir, src);
      EXPECT_EQ(waitFor(out, step.printedSoFar), step.printedSoFar);
    }
    ASSERT_EQ(::kill(tool.pid(), c.signal), 0);
    const testing::ToolRun run = tool.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(out), c.printedAtTheEnd);
    if (!c.warned.empty()) {
      EXPECT_NE(run.err.find(c.warned), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(CliFollow, ARowReachesAPipeAtOnce) {
  // As `find --follow ... | while read ...`: the row is flushed when it is
  // whole, not when a buffer fills or the tool ends.
  TempDir dir;
  const std::string src = dir.write("src.txt", "#S a\n");
  const std::string fifo = dir.file("rows");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int rows = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(rows, 0);
  testing::ToolOptions options = testing::inFolder(dir.path().string());
  options.outPath = fifo;
  options.alarmSeconds = 60;
  ToolProcess tool(SIEVELINE_CLI,
                   {"find", "--follow", "-s", "#S", "--containing", "alarm", "src.txt"}, options);
  std::this_thread::sleep_for(300ms);
  appendTo(src, "alarm\n#S b\n");
  std::string got;
  for (int i = 0; i < 500 && got.find('\n') == std::string::npos; ++i) {
    char buffer[256];
    const ssize_t n = ::read(rows, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
    if (n <= 0) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(got, "1\t1\t#S a\n");
  ::kill(tool.pid(), SIGTERM);
  EXPECT_EQ(tool.wait().status, 0);
  ::close(rows);
}

TEST(CliFollow, RefusedWhereNothingCanGrow) {
  TempDir dir;
  dir.write("a.txt", "#S a\n");
  dir.write("b.txt", "#S b\n");
  // A gzip stream of "#S a\n".
  dir.write("a.txt.gz", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x53\x0e\x56"
                                    "\x48\xe4\x02\x00\x9d\xf7\x85\x3d\x05\x00\x00\x00",
                                    25));
  const struct {
    Args args;
    const char* reason;
  } cases[] = {
      {{"list", "--follow", "-s", "#S", "a.txt", "b.txt"}, "--follow follows one plain FILE"},
      {{"list", "--follow", "-s", "#S", "-"}, "--follow follows one plain FILE"},
      {{"list", "--follow", "-s", "#S", "a.txt.gz"}, "not a compressed file"},
      {{"find", "--follow", "-c", "-s", "#S", "--containing", "a", "a.txt"},
       "--follow and --count"},
      {{"scan", "--follow", "-s", "#S", "a.txt"}, "--follow"},
      {{"list", "--follow", "--format", "jsonl", "-s", "#S", "a.txt"}, "--follow goes with"},
      {{"list", "--follow", "--range", "0:3", "-s", "#S", "a.txt"}, "--follow goes with"},
      {{"find", "--follow", "--unique", "-s", "#S", "--containing", "a", "a.txt"},
       "--follow goes with"},
      {{"list", "--follow", "--repeats", "-s", "#S", "a.txt"}, "--follow goes with"},
  };
  for (const auto& c : cases) {
    const testing::ToolRun run = testing::runCliIn(dir, c.args);
    EXPECT_EQ(run.status, 2) << c.args.front();
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
}

// Where the kernel gives no change notices the follow looks by itself,
// saying so: asked to, or when a step of setting up the notices is refused,
// at the start or for the file made at the path after a rotation. Run in
// this process, SIGTERM sent to this thread once the rows came.
TEST(CliFollowWay, ASleepOfItsOwnFindsTheNewSessions) {
  const struct {
    const char* name;
    cli::ChangeNotices notices;
    NoticeStep refused;
    int error;     // 0: none refused
    bool rotated;  // the refusal comes with a file renamed over the followed one
    // The warnings, less their "sieveline-cli: warning: " (SRC: the file's
    // path), or empty.
    std::string warned;
  } cases[] = {
      {"asked for", cli::ChangeNotices::kSleep, NoticeStep::kInstance, 0, false, ""},
      {"no notices' descriptor", cli::ChangeNotices::kInotify, NoticeStep::kInstance, EMFILE, false,
       "no change notices from the system (Too many open files): the file is looked at every "
       "20 ms"},
      {"no watch of the folder", cli::ChangeNotices::kInotify, NoticeStep::kFolder, ENOSPC, false,
       "no change notices from the system (No space left on device): the file is looked at "
       "every 20 ms"},
      {"no watch of the file", cli::ChangeNotices::kInotify, NoticeStep::kFile, ENOSPC, false,
       "no change notices from the system (No space left on device): the file is looked at "
       "every 20 ms"},
      {"no watch of the file made at its path", cli::ChangeNotices::kInotify, NoticeStep::kFile,
       ENOSPC, true,
       "no change notices from the system (No space left on device): the file is looked at "
       "every 20 ms\nsieveline-cli: warning: SRC was replaced: read again from its start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.source("#S a\nx\n");
    h.scan("#S");
    std::string printed;
    std::atomic<int> rows = 0;
    const cli::PrintSessions print = [&](int64_t first, int64_t last) {
      char* text = nullptr;
      size_t size = 0;
      std::FILE* out = ::open_memstream(&text, &size);
      cli::printSessionRows(h.st, first, last, out, false);
      std::fclose(out);
      printed.append(text, size);
      std::free(text);
      ++rows;
    };
    const auto waitForRows = [&](int n) {
      for (int i = 0; i < 500 && rows < n; ++i) std::this_thread::sleep_for(10ms);
    };
    if (!c.rotated) testing::refuseNotices(c.refused, c.error);
    // Session 2 makes session 1 whole; once its row came, SIGTERM to this
    // thread ends the follow, which prints session 2. After a rotation the
    // new file's sessions are printed from the first.
    const pthread_t self = ::pthread_self();
    int rowsBeforeTheEnd = 0;  // printed while it followed
    std::thread writer([&] {
      std::this_thread::sleep_for(100ms);
      if (c.rotated) {
        appendTo(h.st.source.srcPath, "#S b\n");
        waitForRows(1);
        testing::refuseNotices(c.refused, c.error);
        const std::string other = h.dir.write("new.txt", "#S z\n");
        std::rename(other.c_str(), h.st.source.srcPath.c_str());
      }
      appendTo(h.st.source.srcPath, "#S b\n");
      waitForRows(c.rotated ? 2 : 1);
      rowsBeforeTheEnd = rows;
      ::pthread_kill(self, SIGTERM);
    });
    char* errText = nullptr;
    size_t errSize = 0;
    std::FILE* err = ::open_memstream(&errText, &errSize);
    cli::followSource(h.st, h.win, print, err, {c.notices, 20ms});
    writer.join();
    testing::refuseNotices(c.refused, 0);
    std::fclose(err);
    const std::string warned(errText, errSize);
    std::free(errText);
    EXPECT_EQ(rowsBeforeTheEnd, c.rotated ? 2 : 1);
    std::string wanted = c.warned;
    if (const size_t src = wanted.find("SRC"); src != std::string::npos) {
      wanted.replace(src, 3, h.st.source.srcPath);
    }
    EXPECT_EQ(warned, wanted.empty() ? "" : "sieveline-cli: warning: " + wanted + "\n");
    EXPECT_EQ(printed, c.rotated ? "1\t1\t#S a\t\t3\n1\t1\t#S z\t\t2\n2\t2\t#S b\t\t1\n"
                                 : "1\t1\t#S a\t\t3\n2\t3\t#S b\t\t1\n");
  }
}

}  // namespace
}  // namespace sieve::cli_testing
