// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs' paths: the extension, the base name, the file name part.
#include "text/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace sieve {
namespace {

// Takes each path through extension and baseName, then through outputPath and fileNamePart
// together, so the last column shows the base name with the suffix added and the folder dropped
// again.
TEST(Paths, BaseNameTable) {
  struct Case {
    std::string path, ext, base, cleaned;
  };
  // The extension's text goes at its first occurrence in the name: a.txt.old.txt becomes
  // a.old.txt. A dot in a folder's name, as in old.dir, gives no extension.
  const Case cases[] = {
      {"/home/u/log.txt", ".txt", "log", "log_bak.txt"},
      {"/home/u/a.txt.old.txt", ".txt", "a.old.txt", "a.old.txt_bak.txt"},
      {"/home/u/old.dir/README", "", "README", "README_bak.txt"},
      {"/home/u/Notes.TXT", ".TXT", "Notes", "Notes_bak.txt"},
      {"/home/u/.profile", ".profile", "", "_bak.txt"},
      {"plain.txt", ".txt", "plain", "plain_bak.txt"},
      {"/home/u/x_bak.txt", ".txt", "x_bak", "x_bak_bak.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extension(c.path), c.ext) << c.path;
    EXPECT_EQ(baseName(c.path), c.base) << c.path;
    EXPECT_EQ(fileNamePart(outputPath("/w", c.path, kCleanedSuffix)), c.cleaned) << c.path;
  }
  EXPECT_EQ(fileNamePart("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(fileNamePart("c.txt"), "c.txt");
  EXPECT_EQ(fileNamePart(""), "");
  EXPECT_EQ(outputPath("/work/out", "/src/log.txt", kExportSuffix), "/work/out/log_fil.txt");
  // The joining slash is added even after a folder that ends in one.
  EXPECT_EQ(outputPath("/", "/src/log.txt", kCleanedSuffix), "//log_bak.txt");
}

}  // namespace
}  // namespace sieve
