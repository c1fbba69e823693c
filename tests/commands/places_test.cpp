// SPDX-License-Identifier: GPL-3.0-or-later
// The places file: where the reader was in each file, kept between runs.
#include "commands/places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "io/error.h"
#include "io/line_reader.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::CountingSync;
using testing::readFile;
using testing::syncedName;
using testing::TempDir;

Place place(const std::string& path, int64_t session) {
  return Place{path, 2049, static_cast<uint64_t>(1000 + session), session, "#S «x»", -2, "KOI8-R"};
}

TEST(Places, WhatIsWrittenIsReadBack) {
  TempDir dir;
  const std::string file = dir.file("state/sieveline/places.toml");  // the folders are made
  Places places;
  places.viewPixelSize = 14;
  places.sessionList = true;
  places.follow = true;
  notePlace(places, place("/a/b.txt", 7));
  notePlace(places, place("/c \"quoted\"\\.txt", 3000000));
  writePlaces(file, places);
  const PlacesRead read = readPlaces(file);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.places, places);
  EXPECT_EQ(read.places.places.front().path, "/c \"quoted\"\\.txt");  // the most recent first
}

TEST(Places, AFileThatCannotServeGivesNoPlacesAndSaysWhy) {
  TempDir dir;
  const struct {
    const char* name;
    std::string text;  // empty: no file at all
    std::string problem;
  } cases[] = {
      {"missing", "", ""},
      {"broken", "format = \"sieveline places 1\"\n[[place]\n", "2: "},
      {"foreign", "[[preset]]\nfile = \"x\"\n", "not a places file of this program"},
      {"another form", "format = \"sieveline places 2\"\n", "not a places file of this program"},
      {"not UTF-8", "format = \"sieveline places 1\"\n# \xFF\n", "2: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.file(std::string(c.name) + ".toml");
    if (!c.text.empty()) dir.write(std::string(c.name) + ".toml", c.text);
    const PlacesRead read = readPlaces(file);
    EXPECT_EQ(read.places, Places{});
    EXPECT_EQ(read.problem.substr(0, c.problem.size()), c.problem) << read.problem;
    EXPECT_EQ(read.problem.empty(), c.problem.empty());
  }
  // A folder, a FIFO or a device where the file should be is none either,
  // and is never waited on.
  std::filesystem::create_directory(dir.file("folder.toml"));
  ASSERT_EQ(::mkfifo(dir.file("fifo.toml").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir.file("device.toml"));
  for (const char* name : {"folder.toml", "fifo.toml", "device.toml"}) {
    EXPECT_EQ(readPlaces(dir.file(name)).problem, "not a places file") << name;
  }
}

TEST(Places, APlaceWithAWrongValueIsLeftOutAndTheOthersHold) {
  TempDir dir;
  const std::string file =
      dir.write("p.toml",
                "format = \"sieveline places 1\"\n"
                "[[place]]\npath = \"/a\"\ndevice = 1\ninode = 2\nsession = 3\n"
                "start = \"x\"\noffset = 9\nencoding = \"auto\"\n"
                "[[place]]\npath = \"/b\"\ndevice = 1\ninode = 2\nsession = 3\n"
                "start = \"x\"\noffset = 1\nencoding = \"auto\"\n");
  const PlacesRead read = readPlaces(file);
  EXPECT_EQ(read.problem, "");
  ASSERT_EQ(read.places.places.size(), 1u);
  EXPECT_EQ(read.places.places[0], (Place{"/b", 1, 2, 3, "x", 1, "auto"}));
}

TEST(Places, TheLastHundredFilesAreKeptTheNewestFirst) {
  Places places;
  for (int i = 1; i <= 130; ++i) notePlace(places, place("/f" + std::to_string(i), i));
  ASSERT_EQ(places.places.size(), kMaxPlaces);
  EXPECT_EQ(places.places.front().path, "/f130");
  EXPECT_EQ(places.places.back().path, "/f31");
  // Reading a file again makes it the newest, once.
  Place again = place("/f50", 51);
  notePlace(places, again);
  EXPECT_EQ(places.places.size(), kMaxPlaces);
  EXPECT_EQ(places.places.front(), again);
  EXPECT_EQ(std::count_if(places.places.begin(), places.places.end(),
                          [](const Place& p) { return p.path == "/f50"; }),
            1);
  TempDir dir;
  writePlaces(dir.file("p.toml"), places);
  EXPECT_EQ(readPlaces(dir.file("p.toml")).places, places);
}

// A file is the same one while its path, device and inode are: a digest
// that grew is; one written anew under the same name, or another path to
// it, is not.
TEST(Places, AFileIsFoundByItsPathDeviceAndInode) {
  TempDir dir;
  const std::string path = dir.write("digest.txt", "#S 1\n");
  const FileIdentity id = identityOf(path);
  Places places;
  notePlace(places, Place{path, id.device, id.inode, 5, "#S", 0, "auto"});
  const auto found = [&](const std::string& p) {
    const FileIdentity now = identityOf(p);
    return findPlace(places, p, now.device, now.inode) != nullptr;
  };
  EXPECT_TRUE(found(path));
  {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    std::fputs("#S 2\n", f);
    std::fclose(f);
  }
  EXPECT_TRUE(found(path));  // it grew
  std::filesystem::create_hard_link(path, dir.file("link.txt"));
  EXPECT_FALSE(found(dir.file("link.txt")));
  std::filesystem::remove(path);
  dir.write("other.txt", "x");  // may take the freed inode
  dir.write("digest.txt", "#S 1\n");
  const FileIdentity fresh = identityOf(path);
  if (fresh.inode != id.inode) {
    EXPECT_FALSE(found(path));
  }
}

// The user's own file, made again from nothing: on the disk before the
// save returns, the file before its rename, then the folder.
TEST(Places, TheFileAndItsFolderAreSyncedBeforeTheSaveReturns) {
  TempDir dir;
  const std::string file = dir.file("p.toml");
  Places places;
  notePlace(places, place("/a", 1));
  CountingSync sync;
  writePlaces(file, places, sync);
  EXPECT_EQ(sync.calls, (std::vector<std::string>{syncedName("file", file),
                                                  syncedName("folder", dir.path().string())}));
}

TEST(Places, TheFileIsReplacedWholeOrNotAtAll) {
  TempDir dir;
  const std::string file = dir.file("p.toml");
  Places places;
  notePlace(places, place("/a", 1));
  writePlaces(file, places);
  const std::string before = readFile(file);
  // A path in another encoding than UTF-8 is not remembered, and leaves the
  // file readable.
  notePlace(places, place("/caf\xE9", 2));
  writePlaces(file, places);
  EXPECT_EQ(readPlaces(file).problem, "");
  EXPECT_EQ(readPlaces(file).places.places.size(), 1u);
  // A folder that cannot be written: the file stays as it was.
  if (::geteuid() != 0) {
    ::chmod(dir.path().c_str(), 0500);
    EXPECT_THROW(writePlaces(file, Places{}), IoError);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(readFile(file), before);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // A folder in the file's place cannot be replaced: the write fails and
  // leaves no temporary file beside it (even for root).
  TempDir other;
  std::filesystem::create_directories(other.file("p.toml/inside"));
  EXPECT_THROW(writePlaces(other.file("p.toml"), places), IoError);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other.path()), {}), 1);
  EXPECT_TRUE(std::filesystem::is_directory(other.file("p.toml/inside")));
}

TEST(Places, TheFileLivesInTheUsersStateFolder) {
  const char* saved = std::getenv("XDG_STATE_HOME");
  const std::string keep = saved ? saved : "";
  ::setenv("XDG_STATE_HOME", "/x/state", 1);
  EXPECT_EQ(placesFile(), "/x/state/sieveline/places.toml");
  ::setenv("XDG_STATE_HOME", "relative", 1);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    EXPECT_EQ(placesFile(), std::string(home) + "/.local/state/sieveline/places.toml");
  }
  if (saved)
    ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace sieve
