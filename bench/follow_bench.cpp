// SPDX-License-Identifier: GPL-3.0-or-later
// How soon a session appended to a large digest is seen by a follower, from
// the writer's side: the window ("Follow (F12)", off screen, in this
// process) and `sieveline-cli list --follow` (a child, its rows read from a
// pipe). For each, after the first scan: the median and the largest time
// from the write() that completes a session to the total field showing it
// (the window) or its row arriving (the tool), over RUNS appends; the bytes
// the follower read per append (/proc's rchar); and the processor time it
// used over IDLE seconds while the file did not change.
//
//   follow_bench DIGEST CLI START_MARK [RUNS [IDLE]]
//
// DIGEST is appended to: give a copy. START_MARK is UTF-8; DIGEST is
// windows-1251, as gen_digest writes it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/encoding.h"
#include "ui/main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// rchar of /proc/PID/io: the bytes the process read, files and pipes alike.
uint64_t bytesRead(pid_t pid) {
  std::ifstream io("/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// utime + stime of /proc/PID/stat, in seconds.
double processorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream after(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && after >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double selfProcessorSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A session of a few lines, whole once the next one's start-mark line is
// written after it: the bytes of one write().
std::string session(const std::string& mark, int n) {
  return mark + " Бенчмарк " + std::to_string(n) +
         ":\r\nстрока первая\r\nстрока вторая\r\nи третья, последняя\r\n";
}

struct Figures {
  std::vector<double> ms;
  std::vector<uint64_t> bytes;
  double idleShare = 0;
};

void report(const char* who, Figures f, int idleSeconds) {
  std::sort(f.ms.begin(), f.ms.end());
  std::sort(f.bytes.begin(), f.bytes.end());
  std::printf(
      "%s: appends %zu, ms from write to shown: median %.2f, largest %.2f; bytes read "
      "per append: median %llu, largest %llu; processor over %d s idle: %.3f %%\n",
      who, f.ms.size(), f.ms[f.ms.size() / 2], f.ms.back(),
      static_cast<unsigned long long>(f.bytes[f.bytes.size() / 2]),
      static_cast<unsigned long long>(f.bytes.back()), idleSeconds, f.idleShare * 100);
  std::fflush(stdout);
}

int writeSession(const std::string& path, const std::string& bytes, Clock::time_point& at) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  at = Clock::now();
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  ::close(fd);
  return n == static_cast<ssize_t>(bytes.size()) ? 0 : 1;
}

Figures window(const std::string& digest, const std::string& mark, const std::string& markBytes,
               int runs, int idle, int& next) {
  sieve::ui::MainWindow form;
  form.modals().runBox = [](QMessageBox&) {};
  form.show();
  form.openFile(QString::fromStdString(digest));
  auto* edit = form.findChild<QLineEdit*>("Edit1");
  edit->setText(QString::fromStdString(mark));
  form.findChild<QPushButton*>("begBtn")->click();
  const auto scanStart = Clock::now();
  form.findChild<QPushButton*>("btnProceed")->click();
  std::fprintf(stderr, "window: scanned %lld sessions in %.0f ms\n",
               static_cast<long long>(form.state().table.sessTotal),
               msBetween(scanStart, Clock::now()));
  form.findChild<QPushButton*>("LastSessBtn")->click();
  form.findChild<QPushButton*>("FollowBtn")->click();
  auto* total = form.findChild<QLineEdit*>("totSessEdit");
  // When the total field shows a number, as it changes: not when the wait
  // below next looks.
  QString wanted;
  Clock::time_point shown;
  bool seen = false;
  QObject::connect(total, &QLineEdit::textChanged, [&](const QString& text) {
    if (text != wanted || seen) return;
    shown = Clock::now();
    seen = true;
  });
  Figures f;
  // The session left last by the digest is whole once the first appended
  // start-mark line comes: one append that the runs do not count.
  for (int i = -1; i < runs; ++i) {
    wanted = QString::number(form.state().table.sessTotal + 1);
    seen = false;
    const uint64_t before = bytesRead(0);
    Clock::time_point written;
    if (writeSession(digest, session(markBytes, next++), written) != 0) break;
    if (!QTest::qWaitFor([&] { return seen; }, 10000)) break;
    if (i >= 0) {
      f.ms.push_back(msBetween(written, shown));
      f.bytes.push_back(bytesRead(0) - before);
    }
    QTest::qWait(50);
  }
  // Idle: the event loop runs, and nothing wakes it but the window's own.
  const double cpu = selfProcessorSeconds();
  const auto idleStart = Clock::now();
  QEventLoop loop;
  QTimer::singleShot(idle * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  f.idleShare = (selfProcessorSeconds() - cpu) / (msBetween(idleStart, Clock::now()) / 1000);
  return f;
}

Figures tool(const std::string& digest, const std::string& cli, const std::string& mark,
             const std::string& markBytes, int runs, int idle, int& next) {
  int rows[2];
  if (::pipe2(rows, O_CLOEXEC) != 0) std::exit(1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(rows[1], 1);
    ::execl(cli.c_str(), cli.c_str(), "list", "--follow", "-s", mark.c_str(), digest.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(rows[1]);
  std::string pending;
  // Reads rows until `count` lines came or `ms` passed; returns the lines.
  const auto readLines = [&](int count, int ms) {
    int got = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    char buffer[1 << 16];
    while (got < count && Clock::now() < until) {
      pollfd p{rows[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::read(rows[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got += static_cast<int>(std::count(buffer, buffer + n, '\n'));
    }
    return got;
  };
  // The listing of the digest as it is: until it has been quiet a second.
  const auto start = Clock::now();
  int listed = 0;
  for (int got; (got = readLines(1 << 30, 1000)) > 0;) listed += got;
  std::fprintf(stderr, "tool: listed %d sessions in %.0f ms (a second of quiet included)\n", listed,
               msBetween(start, Clock::now()));
  Figures f;
  for (int i = -1; i < runs; ++i) {
    const uint64_t before = bytesRead(pid);
    Clock::time_point written;
    if (writeSession(digest, session(markBytes, next++), written) != 0) break;
    if (readLines(1, 10000) != 1) break;
    const auto shown = Clock::now();
    if (i >= 0) {
      f.ms.push_back(msBetween(written, shown));
      f.bytes.push_back(bytesRead(pid) - before);
    }
    ::usleep(50000);
  }
  const double cpu = processorSeconds(pid);
  const auto idleStart = Clock::now();
  ::sleep(static_cast<unsigned>(idle));
  f.idleShare = (processorSeconds(pid) - cpu) / (msBetween(idleStart, Clock::now()) / 1000);
  ::kill(pid, SIGTERM);
  readLines(1 << 30, 2000);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(rows[0]);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: follow_bench DIGEST CLI START_MARK [RUNS [IDLE]]\n");
    return 2;
  }
  const std::string digest = argv[1], cli = argv[2], mark = argv[3];
  const int runs = argc > 4 ? std::atoi(argv[4]) : 20;
  const int idle = argc > 5 ? std::atoi(argv[5]) : 60;
  const std::string markBytes = sieve::encode(mark, sieve::Encoding::kWindows1251).value_or(mark);
  int next = 1;
  {
    const Figures f = tool(digest, cli, mark, markBytes, runs, idle, next);
    if (f.ms.empty()) return 1;
    report("list --follow", f, idle);
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The window's places and settings in a folder of the run's own: the
  // user's stay as they are.
  char state[] = "/tmp/follow-bench-XXXXXX";
  if (::mkdtemp(state) == nullptr) return 1;
  ::setenv("XDG_STATE_HOME", state, 1);
  ::setenv("XDG_CONFIG_HOME", state, 1);
  QApplication app(argc, argv);
  const Figures f = window(digest, mark, markBytes, runs, idle, next);
  if (f.ms.empty()) return 1;
  report("window", f, idle);
  return 0;
}
