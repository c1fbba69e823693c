// SPDX-License-Identifier: GPL-3.0-or-later
// The commit's durability: a synced commit syncs the new file before the
// rename and its folder after it; an unsynced one syncs nothing; a sync
// that fails fails the commit and leaves the path as it was.
#include "io/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/error.h"
#include "tests/fixtures.h"

namespace sieve::testing {
namespace {

TEST(ReplacingFileSync, TheFileThenTheFolderOnlyWhenAsked) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "a named temporary file" : "an unnamed temporary file");
    ReplacingFile::nameTemporariesForTests(named);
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
    ReplacingFile::nameTemporariesForTests(false);
  }
}

}  // namespace
}  // namespace sieve::testing
