// What the fault tests share: the outcome of a command that may fail, and a
// fingerprint of a file's bytes to show that nothing wrote to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sieve::testing {

// How a command ended: code 0 and an empty message when it did not fail;
// the I/O error's code, or -1 for a conversion error, and the text of the
// standard error box otherwise.
struct Outcome {
  int code = 0;
  std::string box;
};
Outcome outcomeOf(const std::function<void()>& command);

// A 64-bit hash of the file's bytes, read a block at a time, with its size.
struct Fingerprint {
  uint64_t size = 0;
  uint64_t hash = 0;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};
Fingerprint fingerprint(const std::string& path);

// A file system of its own at `path` (a tmpfs of `bytes`), mounted while it
// lives: a full disk for a separate process, which no seam in the engine
// reaches. Only root may mount; mounted() says whether it worked.
class SmallDisk {
 public:
  SmallDisk(std::string path, size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Takes what room is left, with a file named kFiller.
  void fill();
  static constexpr const char* kFiller = "filler";

 private:
  std::string path_;
  bool mounted_ = false;
};

// How a run of a program ended: its exit status (-1 when it did not exit),
// and what it wrote to its standard output and error.
struct ToolRun {
  int status = -1;
  std::string out, err;
};
ToolRun runTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace sieve::testing
