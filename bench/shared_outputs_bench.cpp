// SPDX-License-Identifier: GPL-3.0-or-later
// How long sieveline-cli takes before its first byte of output when it is
// given many FILEs at once, with and without their outputs present in the
// output folder: the check that no two FILEs share an output, and that no
// output is another FILE, comes before any file is read.
//
//   shared_outputs_bench SIEVELINE_CLI [N...]      (default N: 1000 2000 4000)
//
// For each N it makes N small sources in a temporary folder, runs
// `export -s '#S' -d out` on all of them once with an empty output folder and
// once with every output present, and prints the time from the start to the
// first byte on standard output (the first file's closing message) as a
// Markdown table. The run is ended after that byte.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Seconds from the start of `args` to its first byte on standard output,
// or -1 when it wrote none.
double secondsToFirstByte(const std::vector<std::string>& args, const fs::path& cwd) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  posix_spawn_file_actions_addclose(&actions, ends[1]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const fs::path before = fs::current_path();
  fs::current_path(cwd);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  fs::current_path(before);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) {
    ::close(ends[0]);
    return -1;
  }
  char byte;
  const bool got = ::read(ends[0], &byte, 1) == 1;
  const auto first = std::chrono::steady_clock::now();
  ::kill(pid, SIGTERM);
  ::close(ends[0]);
  ::waitpid(pid, nullptr, 0);
  return got ? std::chrono::duration<double>(first - start).count() : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SIEVELINE_CLI [N...]\n", argv[0]);
    return 2;
  }
  const std::string tool = fs::absolute(argv[1]).string();
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 2000, 4000};

  std::printf("| files | outputs absent | outputs present |\n|---|---|---|\n");
  for (const int n : counts) {
    const fs::path dir =
        fs::temp_directory_path() / ("shared-outputs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    std::vector<std::string> args = {tool, "export", "-s", "#S", "-d", "out", "--no-progress"};
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%05d.txt", i);
      std::ofstream(dir / name, std::ios::binary) << "#S one\r\nbody\r\n";
      args.push_back(name);
    }
    const double absent = secondsToFirstByte(args, dir);
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "out/f%05d_fil.txt", i);
      std::ofstream(dir / name, std::ios::binary) << "an output before\r\n";
    }
    const double present = secondsToFirstByte(args, dir);
    std::printf("| %d | %.3f s | %.3f s |\n", n, absent, present);
    fs::remove_all(dir);
  }
  return 0;
}
