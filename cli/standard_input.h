// SPDX-License-Identifier: GPL-3.0-or-later
// FILE "-": standard input as a source. Every command reads its source at
// least twice (the scan and the export, the count and the copy), which a
// pipe cannot give, so a pipe's or a terminal's bytes are kept first in an
// unnamed temporary file in $TMPDIR (default /tmp), gone when the tool
// ends; a regular file redirected to standard input is read where it is.
#pragma once

#include <string>

namespace sieve::cli {

// The name the outputs of "-" take their name from: stdin_fil.txt.
inline constexpr const char* kStandardInputName = "stdin";

class StandardInput {
 public:
  StandardInput() = default;
  ~StandardInput();
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

  // A path that opens standard input's bytes: on the first call they are
  // read, to their end. Throws IoError naming the temporary folder when
  // they cannot be kept ("Disk full." when it has no room), or "-" when
  // standard input cannot be read.
  const std::string& path();

 private:
  int fd_ = -1;  // the temporary file, when one was made
  std::string path_;
};

}  // namespace sieve::cli
