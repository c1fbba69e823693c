// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/follow.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "cli/batch_window.h"
#include "cli/said.h"
#include "commands/follow.h"
#include "io/env.h"
#include "io/error.h"
#include "io/line_reader.h"
#include "text/paths.h"

namespace sieve::cli {
namespace {

// A descriptor closed with its owner.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// SIGINT and SIGTERM, blocked on this thread while it lives and read from a
// descriptor instead: the wait for a change wakes on them, and nothing runs
// in a handler.
class Interruption {
 public:
  Interruption() {
    ::sigemptyset(&set_);
    ::sigaddset(&set_, SIGINT);
    ::sigaddset(&set_, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &set_, &before_);
    fd_ = ::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) throw IoError(ioCodeFromErrno(errno));
  }
  ~Interruption() {
    ::close(fd_);
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;
  int fd() const { return fd_; }

 private:
  sigset_t set_, before_;
  int fd_ = -1;
};

// inotify_init1 and inotify_add_watch, unless the Env refuses the step as
// the system would: -1 with errno set.
int noticeInstance() {
  if (const int refused = env().noticeRefused(NoticeStep::kInstance); refused != 0) {
    errno = refused;
    return -1;
  }
  return ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
}
int addWatch(NoticeStep step, int fd, const std::string& path, uint32_t events) {
  if (const int refused = env().noticeRefused(step); refused != 0) {
    errno = refused;
    return -1;
  }
  return ::inotify_add_watch(fd, path.c_str(), events);
}

// The kernel's word that the file at a path, or the name in its folder,
// changed: the file's own events (written, truncated, moved, removed) and
// the folder's for its name (made, moved there), so that a file made at
// the path after a rotation is watched in its turn.
class ChangeWatch {
 public:
  explicit ChangeWatch(const std::string& path)
      : path_(path), name_(fileNamePart(path)), fd_(noticeInstance()) {
    if (fd_.get() < 0) {
      error_ = errno;
      return;
    }
    folder_ = addWatch(NoticeStep::kFolder, fd_.get(), folderPart(path),
                       IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    if (folder_ < 0) {
      error_ = errno;
      return;
    }
    error_ = watchFile();
  }
  // Zero, or why the kernel gives no notices.
  int error() const { return error_; }
  int fd() const { return fd_.get(); }

  // Takes the events that came; watches the file now at the path when it is
  // another one. Returns zero, or why that file cannot be watched: its
  // changes would be told of by nothing.
  int take() {
    alignas(inotify_event) std::array<char, 8192> buffer;
    while (::read(fd_.get(), buffer.data(), buffer.size()) > 0) {
    }
    return identityOf(path_).inode != watched_ ? watchFile() : 0;
  }

 private:
  static std::string folderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  }
  // Watches the file at the path; returns 0, or why it could not while a
  // file is there (none there: the folder's watch tells when one comes).
  int watchFile() {
    if (file_ >= 0) ::inotify_rm_watch(fd_.get(), file_);
    file_ = addWatch(NoticeStep::kFile, fd_.get(), path_,
                     IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF);
    const int failed = file_ >= 0 ? 0 : errno;
    watched_ = file_ >= 0 ? identityOf(path_).inode : 0;
    return failed != 0 && identityOf(path_).inode != 0 ? failed : 0;
  }

  std::string path_, name_;
  Fd fd_;
  int folder_ = -1, file_ = -1;
  ino_t watched_ = 0;
  int error_ = 0;
};

// Whether a signal came; reads it.
bool interrupted(const Interruption& stop) {
  signalfd_siginfo info;
  return ::read(stop.fd(), &info, sizeof info) == static_cast<ssize_t>(sizeof info);
}

// What the follow says on standard error when it read the file again from
// its start, by the reason, as the window words it (ui/follow_source.cpp).
const char* readAgainWarning(ReadAgain why) {
  switch (why) {
    case ReadAgain::kShrank:
      return QT_TRANSLATE_NOOP("Cli", "%1 shrank: read again from its start");
    case ReadAgain::kReplaced:
      return QT_TRANSLATE_NOOP("Cli", "%1 was replaced: read again from its start");
    case ReadAgain::kWrittenOver:
      return QT_TRANSLATE_NOOP("Cli", "%1 was written over: read again from its start");
    case ReadAgain::kNo:
    case ReadAgain::kUnfinished:
    case ReadAgain::kOtherMarks: break;
  }
  // The tool's table is always of a whole scan by the marks it was given.
  return QT_TRANSLATE_NOOP("Cli", "%1 was read again from its start");
}

}  // namespace

void followSource(WorkingState& st, Window& win, const PrintSessions& print, std::FILE* err,
                  FollowWay way) {
  const Interruption stop;
  std::optional<ChangeWatch> watch;
  // From a refusal on, a look every way.sleep, said once.
  const auto sleepInstead = [&](int error) {
    writeWarning(err, said(QT_TRANSLATE_NOOP("Cli",
                                             "no change notices from the system (%1): "
                                             "the file is looked at every %2 ms"),
                           {std::string(std::strerror(error)), std::to_string(way.sleep.count())}));
    watch.reset();
  };
  if (way.notices == ChangeNotices::kInotify) {
    watch.emplace(st.source.srcPath);
    if (watch->error() != 0) sleepInstead(watch->error());
  }
  Completion completion;
  int64_t printed = 0;
  const auto printWhole = [&] {
    const int64_t whole = completion.whole(st);
    if (whole > printed) print(printed + 1, whole);
    printed = std::max(printed, whole);
  };
  printWhole();
  for (;;) {
    std::array<pollfd, 2> waits{pollfd{stop.fd(), POLLIN, 0}, pollfd{-1, POLLIN, 0}};
    if (watch) waits[1].fd = watch->fd();
    const int timeout = watch ? -1 : static_cast<int>(way.sleep.count());
    if (::poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) {
      throw IoError(ioCodeFromErrno(errno));
    }
    if (interrupted(stop)) break;
    if (watch) {
      if (const int refused = watch->take(); refused != 0) sleepInstead(refused);
    }
    const Look look = lookAgain(st, win);
    if (look.change == SourceChange::kScannedAgain) {
      writeWarning(err, said(readAgainWarning(look.why), {st.source.srcPath}));
      completion = Completion();
      printed = 0;
    }
    if (look.change != SourceChange::kNone) printWhole();
  }
  // The bytes that came last, and the last session as it stands.
  if (lookAgain(st, win).change == SourceChange::kScannedAgain) printed = 0;
  if (st.table.sessTotal > printed) print(printed + 1, st.table.sessTotal);
}

}  // namespace sieve::cli
