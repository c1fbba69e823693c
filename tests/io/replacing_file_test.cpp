// SPDX-License-Identifier: GPL-3.0-or-later
// A new output replaces the file at its path whole or not at all (through
// the writer, which writes it into a ReplacingFile): never through a link,
// never the source, and it leaves no temporary file behind, also when a
// signal comes. The commit's durability: a synced commit syncs the new file
// before the rename and its folder after it; an unsynced one syncs nothing;
// a sync that fails fails the commit and leaves the path as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/error.h"
#include "io/line_reader.h"
#include "io/line_writer.h"
#include "io/replacing_file.h"
#include "io/temp_files.h"
#include "tests/fixtures.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;

// The names in `dir`, sorted.
std::vector<std::string> names(const TempDir& dir) {
  std::vector<std::string> all;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
    all.push_back(e.path().filename().string());
  }
  std::sort(all.begin(), all.end());
  return all;
}

int codeOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const IoError& e) {
    return e.code();
  }
  return 0;
}

// The two kinds of temporary file: unnamed while written (where the file
// system makes one, as here), and named, as where it makes none.
struct TemporaryKind {
  const char* name;
  bool named;
};
constexpr TemporaryKind kKinds[] = {{"unnamed temporary file", false},
                                    {"named temporary file", true}};

// Sets the writers' kind of temporary file while it lives.
class KindForTest {
 public:
  explicit KindForTest(const TemporaryKind& k) { sieve::testing::nameTemporaries(k.named); }
  ~KindForTest() { sieve::testing::nameTemporaries(false); }
};

mode_t modeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ReplaceWhole, TheNewFileAppearsOnlyAtClose) {
  for (const TemporaryKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const KindForTest k(kind);
    TempDir dir;
    const std::string path = dir.write("out.txt", "old\r\n");
    ::chmod(path.c_str(), 0640);
    LineWriter w;
    w.open(path);
    w.writeLine(std::string(200000, 'n'));
    EXPECT_EQ(readFile(path), "old\r\n") << "the old file stands while the new one is written";
    // An unnamed file shows no name in the folder until it is complete.
    EXPECT_EQ(names(dir).size(), kind.named ? 2u : 1u);
    EXPECT_EQ(w.temporaryPath().empty(), !kind.named);
    w.close();
    EXPECT_EQ(readFile(path), std::string(200000, 'n') + "\r\n");
    EXPECT_EQ(modeOf(path), 0640u) << "the mode of the file it replaces";
    EXPECT_EQ(names(dir), std::vector<std::string>{"out.txt"});
  }
}

// SIGKILL, which no handler sees, in the middle of a write: an unnamed file
// goes with the process, and the path keeps what it held.
TEST(ReplaceWhole, SigkillLeavesNothingOfAnUnnamedFile) {
  TempDir dir;
  const std::string path = dir.write("out.txt", "before\r\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LineWriter w;
    w.open(path);
    for (int i = 0; i < 1000; ++i) w.writeLine(std::string(1000, 'z'));
    ::raise(SIGKILL);
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(readFile(path), "before\r\n");
  EXPECT_EQ(names(dir), std::vector<std::string>{"out.txt"});
}

// A file the user may not write stays as it is, whoever runs: refused
// access before anything is made. Root may write any file, so for root a
// file without a write bit, or an immutable one, is what is refused; the
// rows for another user run the writer as nobody in a child.
TEST(ReplaceWhole, AReadOnlyFileIsRefused) {
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* name;
    mode_t mode;
    bool nobodyOwns;  // the file is nobody's, else the test's user's
    bool asNobody;    // the writer runs as nobody
    bool immutable;
    int code;
  };
  const Case cases[] = {
      {"no write bit", 0444, false, false, false, io_code::kAccessDenied},
      {"no write bit, nobody's own file", 0444, true, true, false, io_code::kAccessDenied},
      {"another user's file", 0644, false, true, false, io_code::kAccessDenied},
      {"immutable", 0644, false, false, true, io_code::kAccessDenied},
      {"writable, nobody's own file", 0644, true, true, false, 0},
  };
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.asNobody || c.nobodyOwns || c.immutable) && !root) {
      std::printf("skipped without root: %s\n", c.name);
      continue;
    }
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);  // nobody may make files in it
    const std::string path = dir.write("out.txt", "before\r\n");
    ::chmod(path.c_str(), c.mode);
    if (c.nobodyOwns) {
      ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
    if (c.immutable) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      int flags = 0;
      const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                       (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
      if (fd >= 0) ::close(fd);
      if (!set) {
        std::printf("skipped, the file system keeps no immutable files: %s\n", c.name);
        continue;
      }
    }
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(99);
      ::_exit(codeOf([&] {
        LineWriter w;
        w.open(path);
        w.writeLine("after");
        w.close();
      }));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    if (c.immutable) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      int flags = 0;
      ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      ::close(fd);
    }
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(readFile(path), c.code == 0 ? "after\r\n" : "before\r\n");
    EXPECT_EQ(after.st_mode, before.st_mode) << "the mode is kept either way";
    EXPECT_EQ(after.st_ino == before.st_ino, c.code != 0);
    EXPECT_EQ(names(dir), std::vector<std::string>{"out.txt"});
  }
}

TEST(ReplaceWhole, ANewNameGetsTheUsualModeLessTheUmask) {
  TempDir dir;
  const mode_t saved = ::umask(027);
  LineWriter w;
  w.open(dir.file("new.txt"));
  w.writeLine("x");
  w.close();
  ::umask(saved);
  EXPECT_EQ(modeOf(dir.file("new.txt")), 0640u);
}

TEST(ReplaceWhole, ALinkAtThePathIsReplacedNotFollowed) {
  TempDir dir;
  const std::string victim = dir.write("victim.txt", "precious\r\n");
  for (const std::string& target : {victim, dir.file("nowhere.txt")}) {
    const std::string link = dir.file("out.txt");
    fs::remove(link);
    fs::create_symlink(target, link);
    LineWriter w;
    w.open(link);
    w.writeLine("new");
    w.close();
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readFile(link), "new\r\n");
    EXPECT_EQ(readFile(victim), "precious\r\n");
    EXPECT_FALSE(fs::exists(dir.file("nowhere.txt")));
  }
}

TEST(ReplaceWhole, FailuresAndDropsKeepWhatThePathHeld) {
  struct Case {
    const char* name;
    uint64_t limit;  // the seam's full disk
    bool drop;       // discard() instead of close()
    int code;
  };
  const Case cases[] = {
      {"disk full while writing", 70000, false, 101},
      {"disk full at close", 10, false, 101},
      {"dropped", UINT64_MAX, true, 0},
  };
  for (const TemporaryKind& kind : kKinds)
    for (const Case& c : cases) {
      SCOPED_TRACE(kind.name);
      const KindForTest k(kind);
      TempDir dir;
      const std::string path = dir.write("out.txt", "before\r\n");
      LineWriter w;
      w.limitSizeForTests(c.limit);
      const int code = codeOf([&] {
        w.open(path);
        for (int i = 0; i < 100; ++i) w.writeLine(std::string(1000, 'z'));
        if (c.drop) {
          w.discard();
        } else {
          w.close();
        }
      });
      w.discard();  // what a front end does after a failure
      EXPECT_EQ(code, c.code) << c.name;
      EXPECT_EQ(readFile(path), "before\r\n") << c.name;
      EXPECT_EQ(names(dir), std::vector<std::string>{"out.txt"}) << c.name;
      EXPECT_FALSE(w.isOpen()) << c.name;
    }
}

TEST(ReplaceWhole, NeverTheSource) {
  TempDir dir;
  const std::string source = dir.write("src.txt", "the source\r\n");
  fs::create_symlink(source, dir.file("soft.txt"));
  fs::create_hard_link(source, dir.file("hard.txt"));
  const FileIdentity id = identityOf(source);
  for (const std::string name : {"src.txt", "soft.txt", "hard.txt"}) {
    LineWriter w;
    try {
      w.open(dir.file(name), &id);
      ADD_FAILURE() << name << ": opened";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), io_code::kOutputIsSource) << name;
      EXPECT_EQ(e.path(), dir.file(name));
      EXPECT_EQ(e.message(), "The new file would overwrite the source file");
    }
    EXPECT_FALSE(w.isOpen());
  }
  EXPECT_EQ(readFile(source), "the source\r\n");
  EXPECT_EQ(names(dir), (std::vector<std::string>{"hard.txt", "soft.txt", "src.txt"}));
}

TEST(ReplaceWhole, AFolderOrAMissingFolderAtThePath) {
  TempDir dir;
  fs::create_directory(dir.file("sub"));
  LineWriter w;
  EXPECT_EQ(codeOf([&] { w.open(dir.file("sub")); }), 5);
  EXPECT_EQ(codeOf([&] { w.open(dir.file("missing/out.txt")); }), 2);
  EXPECT_EQ(names(dir), std::vector<std::string>{"sub"});
}

// Any name the folder takes gets a temporary file beside it, however little
// room the name leaves for the temporary file's own (a name of 255 bytes is
// the longest ext4 and tmpfs take); a longer one fails at once.
TEST(ReplaceWhole, TheLongestNamesThatFit) {
  const std::string cyrillic = "\xd0\xb6";  // "ж" in UTF-8: two bytes
  struct Case {
    const char* what;
    std::string name;
    int code;
  };
  const std::vector<Case> cases = {
      {"255 bytes", std::string(251, 'n') + ".txt", 0},
      {"255 bytes, two-byte characters across the cut",
       [&] {
         std::string n;
         while (n.size() < 250) n += cyrillic;
         return n + "a.txt";
       }(),
       0},
      {"247 bytes: the temporary name just fits whole", std::string(243, 'n') + ".txt", 0},
      {"256 bytes", std::string(252, 'n') + ".txt", io_code::kInvalidFilename},
  };
  for (const TemporaryKind& kind : kKinds)
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(kind.name);
      const KindForTest k(kind);
      TempDir dir;
      const std::string path = dir.file(c.name);
      LineWriter w;
      if (c.code != 0) {
        EXPECT_EQ(codeOf([&] { w.open(path); }), c.code);
        EXPECT_EQ(names(dir), std::vector<std::string>{});
        continue;
      }
      ASSERT_EQ(codeOf([&] { w.open(path); }), 0);
      if (!kind.named) {
        // Its name, made at the close from the same pattern, must fit too.
        w.writeLine("new");
        ASSERT_EQ(codeOf([&] { w.close(); }), 0);
        EXPECT_EQ(readFile(path), "new\r\n");
        EXPECT_EQ(names(dir), std::vector<std::string>{c.name});
        continue;
      }
      const std::string temp = fs::path(w.temporaryPath()).filename().string();
      EXPECT_LE(temp.size(), 255u);
      EXPECT_EQ(temp[0], '.');
      EXPECT_EQ(temp[temp.size() - 7], '.');
      const std::string kept = temp.substr(1, temp.size() - 8);
      EXPECT_TRUE(c.name.starts_with(kept)) << temp;
      EXPECT_TRUE(kept.size() == c.name.size() ||
                  (static_cast<unsigned char>(c.name[kept.size()]) & 0xC0) != 0x80)
          << "a character cut: " << temp;
      w.writeLine("new");
      ASSERT_EQ(codeOf([&] { w.close(); }), 0);
      EXPECT_EQ(readFile(path), "new\r\n");
      EXPECT_EQ(names(dir), std::vector<std::string>{c.name});
    }
}

TEST(ReplaceWhole, TwoWritersAtOnceLeaveOneWholeFile) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  const std::string a(300000, 'a'), b(300000, 'b');
  LineWriter first, second;
  first.open(path);
  second.open(path);
  std::thread one([&] {
    for (int i = 0; i < 10; ++i) first.writeLine(a);
  });
  for (int i = 0; i < 10; ++i) second.writeLine(b);
  one.join();
  second.close();
  first.close();
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += a + "\r\n";
  EXPECT_TRUE(readFile(path) == expected) << "the file closed last, whole";
  EXPECT_EQ(names(dir), std::vector<std::string>{"out.txt"});
}

// A signal in the middle of writing ends the process without leaving the
// temporary file; the path keeps what it held.
TEST(ReplaceWhole, ASignalRemovesTheTemporaryFile) {
  for (const TemporaryKind& kind : kKinds)
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
      SCOPED_TRACE(kind.name);
      const KindForTest k(kind);
      TempDir dir;
      const std::string path = dir.write("out.txt", "before\r\n");
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const rlimit noCore = {0, 0};  // SIGQUIT dumps none here
        ::setrlimit(RLIMIT_CORE, &noCore);
        temp_files::removeOnSignals();
        LineWriter w;
        w.open(path);
        for (int i = 0; i < 100; ++i) w.writeLine(std::string(1000, 'z'));
        ::raise(sig);
        ::_exit(0);  // not reached
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
      EXPECT_EQ(readFile(path), "before\r\n");
      EXPECT_EQ(names(dir), std::vector<std::string>{"out.txt"}) << "signal " << sig;
    }
}

// The new file is made and registered for removal with the signals held
// back: one that comes meanwhile waits, and then removes the file. Here the
// signal comes while they are held, before the file is made; "reached",
// which nothing removes, shows that the process went on past the signal.
TEST(ReplaceWhole, ASignalWhileTheFileIsMadeWaitsForIt) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    const std::string made = dir.file("made.txt"), reached = dir.file("reached");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      temp_files::removeOnSignals();
      {
        const temp_files::HeldSignals held;
        ::raise(sig);
        ::close(::open(reached.c_str(), O_WRONLY | O_CREAT, 0600));
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || temp_files::remember(made) < 0) ::_exit(3);
        ::close(fd);
      }
      ::_exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
    EXPECT_EQ(names(dir), std::vector<std::string>{"reached"}) << "signal " << sig;
  }
}

// The files of a run (one a session): a path found free gets its file by a
// link (unnamed) or a rename that takes only a free path (named), with the
// run's mode, never a temporary name left; a path found taken, or taken by
// the time the file is complete, is replaced as open() replaces it: the mode
// of the file there kept, a folder, the source and a read-only file refused,
// each leaving the path as it was and no temporary file behind.
TEST(RunFiles, FreeAndTakenPathsAndWhatComesToStandThere) {
  struct Case {
    const char* name;
    NameAt at;
    // What stands at the path before the open, and what comes there
    // between the open and the commit: "" nothing, "file" a file of mode
    // 0600, "read-only" one of 0444, "folder", "source".
    const char* before;
    const char* meanwhile;
    int code;     // the commit's error, or 0
    mode_t mode;  // the path's mode after a commit that succeeds
  };
  const Case cases[] = {
      {"free, still free", NameAt::kFree, "", "", 0, 0640},
      {"free, a file comes", NameAt::kFree, "", "file", 0, 0600},
      {"free, a read-only file comes", NameAt::kFree, "", "read-only", io_code::kAccessDenied, 0},
      {"free, a folder comes", NameAt::kFree, "", "folder", io_code::kAccessDenied, 0},
      {"free, the source comes", NameAt::kFree, "", "source", io_code::kOutputIsSource, 0},
      {"taken by a file", NameAt::kTaken, "file", "", 0, 0600},
      {"taken, then free again", NameAt::kTaken, "file", "gone", 0, 0600},
  };
  const bool root = ::geteuid() == 0;
  for (const TemporaryKind& kind : kKinds) {
    for (const Case& c : cases) {
      if (root && std::string(c.meanwhile) == "read-only") continue;  // root writes any file
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      const KindForTest k(kind);
      TempDir dir;
      const std::string source = dir.write("source.txt", "the source\r\n");
      const FileIdentity sources[] = {identityOf(source)};
      const std::string path = dir.file("d_1.txt");
      const auto put = [&](const std::string& what) {
        if (what == "file" || what == "read-only") {
          dir.write("d_1.txt", "old\r\n");
          ::chmod(path.c_str(), what == "file" ? 0600 : 0444);
        } else if (what == "folder") {
          fs::create_directory(path);
        } else if (what == "source") {
          fs::create_hard_link(source, path);
        } else if (what == "gone") {
          fs::remove(path);
        }
      };
      put(c.before);
      const mode_t saved = ::umask(027);
      FolderRun run(dir.path().string(), sources);
      ::umask(saved);
      EXPECT_TRUE(run.triesUnnamed() != kind.named);
      EXPECT_EQ(run.newFileMode(), 0640u) << "the umask of the run's start";
      LineWriter w;
      w.openInRun(run, path, c.at);
      w.writeLine("new");
      w.write(std::string(300000, 'n'));
      put(c.meanwhile);
      const int code = codeOf([&] { w.close(); });
      EXPECT_EQ(code, c.code);
      std::vector<std::string> expected = {"d_1.txt", "source.txt"};
      if (c.code == 0) {
        EXPECT_EQ(readFile(path), "new\r\n" + std::string(300000, 'n'));
        EXPECT_EQ(modeOf(path), c.mode);
      } else if (std::string(c.meanwhile) != "folder") {
        EXPECT_EQ(readFile(path),
                  std::string(c.meanwhile) == "source" ? "the source\r\n" : "old\r\n");
      }
      EXPECT_EQ(names(dir), expected) << "no temporary file is left";
      EXPECT_EQ(readFile(source), "the source\r\n");
    }
  }
}

// Where the folder's file system makes no unnamed file, the run stops
// trying to make them.
TEST(RunFiles, AFolderWithoutUnnamedFilesIsLearnedOnce) {
  FolderRun run("/sys/", {});
  ASSERT_TRUE(run.triesUnnamed());
  LineWriter w;
  EXPECT_NE(codeOf([&] { w.openInRun(run, "/sys/sieveline-test.txt", NameAt::kFree); }), 0);
  EXPECT_FALSE(run.triesUnnamed());
}

}  // namespace
}  // namespace sieve

namespace sieve::testing {
namespace {

TEST(ReplacingFileSync, TheFileThenTheFolderOnlyWhenAsked) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "a named temporary file" : "an unnamed temporary file");
    nameTemporaries(named);
    TempDir dir;
    const std::string path = dir.write("presets.toml", "old\n");
    CountingSync sync;
    sync.watched = path;
    {
      ReplacingFile out(sync);
      out.open(path);
      out.write("new\n", 4);
      out.commit(Durability::kSynced);
    }
    ASSERT_EQ(readFile(path), "new\n");
    // The file synced is the one renamed into place, while the path still
    // held the old one; the folder once the new one stands.
    EXPECT_EQ(sync.calls, (std::vector<std::string>{syncedName("file", path),
                                                    syncedName("folder", dir.path().string())}));
    EXPECT_EQ(sync.heldThen, (std::vector<std::string>{"old\n", "new\n"}));

    CountingSync none;
    ReplacingFile fast(none);
    fast.open(path);
    fast.write("fast\n", 5);
    fast.commit(Durability::kAsWritten);
    EXPECT_EQ(readFile(path), "fast\n");
    EXPECT_EQ(none.calls, std::vector<std::string>{});

    // The file's sync fails: nothing is renamed, nothing left behind.
    CountingSync failing;
    failing.fail = EIO;
    ReplacingFile out(failing);
    out.open(path);
    out.write("lost\n", 5);
    EXPECT_THROW(out.commit(Durability::kSynced), IoError);
    EXPECT_EQ(readFile(path), "fast\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    nameTemporaries(false);
  }
}

}  // namespace
}  // namespace sieve::testing
