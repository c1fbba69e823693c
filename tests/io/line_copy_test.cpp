// SPDX-License-Identifier: GPL-3.0-or-later
// The copy a long line is matched from: its bytes whole through the mapping
// whatever the pieces it came in, changed in place, a shorter copy after a
// longer one and a longer after a shorter; a temporary folder that is not
// there, and a write the file-size limit stops, fail naming the folder; no
// room for the mapping is memory that ran out.
#include "io/line_copy.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "io/error.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

std::string made(LineCopy& copy) { return std::string(copy.data(), copy.size()); }

// The names in the temporary folder that a copy would take.
int temporaries() {
  const char* tmp = std::getenv("TMPDIR");
  int n = 0;
  for (const auto& e :
       std::filesystem::directory_iterator(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp")) {
    n += e.path().filename().string().rfind(".sieveline-line-", 0) == 0;
  }
  return n;
}

TEST(LineCopy, TheBytesWholeWhateverThePieces) {
  const std::vector<size_t> sizes = {0, 1, 65535, 65536, 65537, 3 << 20, 7};
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "a file named for a moment" : "a file without a name");
    testing::nameTemporaries(named);
    LineCopy copy;
    for (const std::vector<size_t>& pieces :
         std::vector<std::vector<size_t>>{{5, 0, 9}, sizes, {1 << 20}, {3}, {65536, 65536, 1}}) {
      copy.clear();
      std::string expected;
      for (size_t n : pieces) {
        const std::string piece(n, static_cast<char>('a' + expected.size() % 23));
        copy.append(piece);
        expected += piece;
      }
      ASSERT_EQ(copy.size(), expected.size());
      EXPECT_TRUE(made(copy) == expected) << "pieces of " << ::testing::PrintToString(pieces);
    }
    // Changed in place, and the change read back.
    copy.clear();
    copy.append("abc");
    copy.data()[1] = 'X';
    EXPECT_EQ(made(copy), "aXc");
    copy.clear();
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(copy.data(), nullptr);
    // The named one has no name left.
    EXPECT_EQ(temporaries(), 0);
  }
  testing::nameTemporaries(false);
}

// Sets an environment variable while it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    ::setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (was_) {
      ::setenv(name_, was_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(LineCopy, FailuresNameTheTemporaryFolder) {
  {
    const ScopedVariable tmp("TMPDIR", "/nonexistent-sieveline-folder");
    LineCopy copy;
    copy.append("abc");
    try {
      (void)copy.data();
      ADD_FAILURE() << "no failure";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), io_code::kFileNotFound);
      EXPECT_EQ(e.path(), "/nonexistent-sieveline-folder");
    }
  }
  // A write past the file-size limit fails (EFBIG) instead of ending the
  // process.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  rlimit was{};
  ::getrlimit(RLIMIT_FSIZE, &was);
  rlimit small = was;
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  LineCopy copy;
  std::optional<IoError> failure;
  try {
    copy.append(std::string(2 << 20, 'a'));
    (void)copy.data();
  } catch (const IoError& e) {
    failure = e;
  }
  ::setrlimit(RLIMIT_FSIZE, &was);
  ::sigaction(SIGXFSZ, &before, nullptr);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code(), io_code::kFileTooLarge);
  const char* tmp = std::getenv("TMPDIR");
  EXPECT_EQ(failure->path(), tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
}

// The address space the process takes now, in bytes.
uint64_t addressSpace() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

TEST(LineCopy, NoRoomToMapIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves address space of its own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer reserves address space of its own";
#endif
#endif
  LineCopy copy;
  copy.append(std::string(64 << 20, 'a'));  // on disk, in pieces
  rlimit was{};
  ::getrlimit(RLIMIT_AS, &was);
  rlimit small = was;
  small.rlim_cur = addressSpace() + (16 << 20);
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &small), 0);
  bool outOfMemory = false;
  try {
    (void)copy.data();
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  ::setrlimit(RLIMIT_AS, &was);
  EXPECT_TRUE(outOfMemory);
  EXPECT_EQ(copy.data()[(64 << 20) - 1], 'a');  // with room again
}

}  // namespace
}  // namespace sieve
