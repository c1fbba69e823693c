#include "tests/faults/fault_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "io/error.h"
#include "tests/fixtures.h"

extern char** environ;

namespace sieve::testing {

Outcome outcomeOf(const std::function<void()>& command) {
  try {
    command();
  } catch (const IoError& e) {
    return {e.code(), errorBoxText(e.message())};
  } catch (const ConversionError& e) {
    return {-1, errorBoxText(e.message())};
  }
  return {};
}

Fingerprint fingerprint(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::vector<char> block(1 << 20);
  Fingerprint f;
  uint64_t h = 0x9E3779B97F4A7C15ull;
  ssize_t n;
  while ((n = ::read(fd, block.data(), block.size())) > 0) {
    const size_t whole = static_cast<size_t>(n) / 8 * 8;
    for (size_t i = 0; i < whole; i += 8) {
      uint64_t w;
      std::memcpy(&w, block.data() + i, 8);
      h = (h ^ w) * 0x100000001B3ull;
      h ^= h >> 29;
    }
    for (size_t i = whole; i < static_cast<size_t>(n); ++i) {
      h = (h ^ static_cast<unsigned char>(block[i])) * 0x100000001B3ull;
    }
    f.size += static_cast<uint64_t>(n);
  }
  ::close(fd);
  if (n < 0) throw std::runtime_error("cannot read " + path);
  f.hash = h;
  return f;
}

SmallDisk::SmallDisk(std::string path, size_t bytes) : path_(std::move(path)) {
  const std::string options = "size=" + std::to_string(bytes);
  mounted_ = ::geteuid() == 0 &&
             ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::fill() {
  const int fd = ::open((path_ + "/" + kFiller).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) throw std::runtime_error("cannot fill " + path_);
  const std::vector<char> block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

ToolRun runTool(const std::string& program, const std::vector<std::string>& args) {
  // Output and errors go to files, so that neither can block the other.
  TempDir capture;
  const std::string outPath = capture.file("out"), errPath = capture.file("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  ToolRun r;
  int wstatus = 0;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
      ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    r.status = WEXITSTATUS(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  return r;
}

}  // namespace sieve::testing
