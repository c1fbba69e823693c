// SPDX-License-Identifier: GPL-3.0-or-later
// The file choice of a compressed file, as the window makes it: the text is
// decompressed once, with the progress told, and every command reads it;
// the title (the find's too), the preset and the outputs go by the name
// less the suffix. A damaged file, or a decompression stopped, leaves the
// choice as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/commands.h"
#include "commands/find.h"
#include "io/error.h"
#include "tests/harness.h"

namespace sieve {
namespace {

namespace fs = std::filesystem;
using testing::Harness;

// "#S a\r\nx\r\n#S b\r\ny\r\n" through gzip -9n.
const std::string kGzipped(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x53\x0e\x56\x48\xe4\xe5\xaa\xe0\xe5\x52\x0e\x56\x48"
    "\xe2\xe5\xaa\xe4\xe5\x02\x00\x0a\xe9\xdb\x25\x12\x00\x00\x00",
    38);

class CompressedChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::current_path(h.dir.path());
  }
  void TearDown() override { fs::current_path(saved_); }
  void choose(const std::string& path) {
    h.win.dialogAnswers.push_back(path);
    chooseFile(h.st, h.win);
  }

  Harness h;

 private:
  fs::path saved_;
};

TEST_F(CompressedChoice, ReadAsItsTextByTheNameLessTheSuffix) {
  fs::create_directory(h.dir.path() / "sub");
  fs::current_path(h.dir.path() / "sub");
  const std::string gz = h.dir.write("digest.txt.gz", kGzipped);
  choose(gz);
  EXPECT_EQ(h.st.source.srcName, h.dir.file("digest.txt"));
  EXPECT_NE(h.st.source.srcPath, gz);
  ASSERT_FALSE(h.win.progress.empty());
  EXPECT_EQ(h.win.progress.back().done, kGzipped.size());
  EXPECT_EQ(h.win.titles.back(), "Sieveline Version 2.4 - digest.txt");
  // The next choice starts in the file's folder, not in the copy's.
  EXPECT_EQ(fs::current_path(), h.dir.path());
  h.scan("#S");
  EXPECT_EQ(h.st.table.sessTotal, 2);
  exportSessions(h.st, h.win, h.win.startMarkField());
  EXPECT_EQ(h.st.outputs.filPath,
            h.dir.file("sub/digest_fil.txt"));  // the folder current at the choice
  EXPECT_EQ(testing::readFile(h.st.outputs.filPath).substr(0, 9), "#S a\r\nx\r\n");
  // The find's caption and title too, with the table and without one.
  for (const bool scanned : {true, false}) {
    if (!scanned) choose(gz);
    h.win.titles.clear();
    Query q;
    q.containing = {"y"};
    EXPECT_EQ(findSessions(h.st, h.win, h.win.startMarkField(), q).sessions,
              std::vector<int64_t>{2});
    ASSERT_FALSE(h.win.titles.empty());
    for (const std::string& t : h.win.titles) {
      EXPECT_NE(t.find("digest.txt"), std::string::npos) << t;
    }
    EXPECT_EQ(h.win.titles.back(), "Sieveline Version 2.4 - digest.txt");
  }
}

TEST_F(CompressedChoice, ADamagedFileLeavesTheChoiceAsItWas) {
  const std::string plain = h.dir.write("plain.txt", "#S\r\n");
  choose(plain);
  const std::string bad = h.dir.write("bad.txt.gz", kGzipped.substr(0, 20));
  EXPECT_THROW(choose(bad), IoError);
  EXPECT_EQ(h.st.source.srcPath, plain);
  EXPECT_EQ(h.st.source.srcName, "");
  // Stopped as the reading of a source is (the window's Cancel): the same.
  const std::string gz = h.dir.write("digest.txt.gz", kGzipped);
  std::atomic<bool> stop{true};
  h.st.source.srcFile.stopWhen(&stop);
  EXPECT_THROW(choose(gz), Cancelled);
  EXPECT_EQ(h.st.source.srcPath, plain);
  EXPECT_EQ(h.st.source.srcName, "");
  stop = false;
  choose(gz);
  EXPECT_EQ(h.st.source.srcName, h.dir.file("digest.txt"));
}

// The window's error box tells the message: of the folder, never of a file
// not found. What was chosen before stays.
TEST_F(CompressedChoice, ATemporaryFolderThatIsAFileIsSaidToBeNoFolder) {
  const std::string plain = h.dir.write("plain.txt", "#S\r\n");
  choose(plain);
  const std::string gz = h.dir.write("digest.txt.gz", kGzipped);
  const std::string notAFolder = h.dir.write("tmp-file", "x");
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  ::setenv("TMPDIR", notAFolder.c_str(), 1);
  try {
    choose(gz);
    ADD_FAILURE() << "chosen";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), io_code::kTemporaryFolderNotAFolder);
    EXPECT_EQ(e.path(), notAFolder);
    EXPECT_EQ(e.message(), "The folder for temporary files (TMPDIR) is not a folder");
  }
  if (before != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(h.st.source.srcPath, plain);
}

}  // namespace
}  // namespace sieve
