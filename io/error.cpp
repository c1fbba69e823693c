// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/error.h"

#include <cerrno>

namespace sieve {
namespace {

struct CodeMessage {
  int code;
  const char* message;
};

// The messages of the known codes; any other code is shown as "I/O error N".
constexpr CodeMessage kMessages[] = {
    {io_code::kFileNotFound, "File not found"},
    {io_code::kInvalidFilename, "Invalid filename"},
    {io_code::kTooManyOpenFiles, "Too many open files"},
    {io_code::kAccessDenied, "File access denied"},
    {io_code::kReadBeyondEnd, "Read beyond end of file"},
    {io_code::kDiskFull, "Disk full"},
    {io_code::kInvalidNumericInput, "Invalid numeric input"},
    {io_code::kOutputIsSource, "The new file would overwrite the source file"},
    {io_code::kSourceChanged, "The source file changed while it was read"},
    {io_code::kNotARegularFile, "Not a regular file"},
    {io_code::kOutOfMemory, "Out of memory"},
    {io_code::kNoCurrentFolder, "The current folder cannot be found"},
    {io_code::kFileTooLarge, "File too large"},
    {io_code::kBrokenPipe, "Broken pipe"},
    {io_code::kTemporaryFolderNotAFolder,
     "The folder for temporary files (TMPDIR) is not a folder"},
    {io_code::kDamagedCompressed, "The compressed data is damaged"},
    {io_code::kUnsupportedCompressed, "This kind of compressed data is not supported"},
};

struct ErrnoCode {
  int err;
  int code;
};

// How the system's refusals map onto the codes users know. A missing folder
// on the way to the file is reported like a missing file; a directory where a
// file is expected is refused access, as on the platform the codes come from.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, io_code::kFileNotFound},
    {ENOTDIR, io_code::kFileNotFound},
    {ENAMETOOLONG, io_code::kInvalidFilename},
    {EMFILE, io_code::kTooManyOpenFiles},
    {ENFILE, io_code::kTooManyOpenFiles},
    {EACCES, io_code::kAccessDenied},
    {EPERM, io_code::kAccessDenied},
    {EROFS, io_code::kAccessDenied},
    {EISDIR, io_code::kAccessDenied},
    {ENOSPC, io_code::kDiskFull},
    {EDQUOT, io_code::kDiskFull},
    {EFBIG, io_code::kFileTooLarge},
    {EPIPE, io_code::kBrokenPipe},
};

// The wording of a code's message and its values.
Error codeError(int code) {
  for (const CodeMessage& m : kMessages) {
    if (m.code == code) return Error(m.message);
  }
  return Error(std::string(kUnknownIoError), {std::to_string(code)});
}

}  // namespace

std::string fillIn(std::string_view wording, const std::vector<std::string>& values) {
  std::string text;
  text.reserve(wording.size());
  for (size_t i = 0; i < wording.size(); ++i) {
    const char c = wording[i];
    if (c == '%' && i + 1 < wording.size() && wording[i + 1] >= '1' && wording[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(wording[i + 1] - '1');
      if (n < values.size()) {
        text += values[n];
        ++i;
        continue;
      }
    }
    text += c;
  }
  return text;
}

std::string ioErrorMessage(int code) { return codeError(code).message(); }

int ioCodeFromErrno(int err) {
  for (const ErrnoCode& e : kErrnoCodes) {
    if (e.err == err) return e.code;
  }
  return err;
}

IoError::IoError(int code, std::string path)
    : Error(codeError(code)), code_(code), path_(std::move(path)) {}

IoError::IoError(int code, std::string path, std::string wording, std::vector<std::string> values)
    : Error(std::move(wording), std::move(values)), code_(code), path_(std::move(path)) {}

IoError IoError::folder(std::string path) {
  IoError e(io_code::kAccessDenied, std::move(path));
  e.isFolder_ = true;
  return e;
}

}  // namespace sieve
