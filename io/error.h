// SPDX-License-Identifier: GPL-3.0-or-later
// Failures of the engine. Every command reports a failure by throwing one of
// these; each front end catches them in exactly one place (the window's slot
// boundary, the command-line tool's main).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sieve {

// `wording` with each %1..%9 replaced by the value it numbers, in one pass:
// a value that itself holds "%2" stays as it is. A % followed by anything
// else, or by the number of a value not given, stays too. The front ends
// translate a wording and fill the translation in the same way.
std::string fillIn(std::string_view wording, const std::vector<std::string>& values);

// Base of all failures. message() is the message as the standard error box
// shows it before the full stop is added, in UTF-8. It may hold NUL bytes (a
// typed text quoted in it can), where what() would stop short, so front ends
// show message(). It is wording() filled in with values(): a front end that
// speaks another language translates the wording, never the values (a typed
// text, a number, a name).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message)
      : std::runtime_error(message), message_(message), wording_(message) {}
  Error(const std::string& wording, const std::vector<std::string>& values)
      : Error(fillIn(wording, values), wording, values) {}
  const std::string& message() const { return message_; }
  const std::string& wording() const { return wording_; }
  const std::vector<std::string>& values() const { return values_; }

 private:
  Error(const std::string& message, const std::string& wording,
        const std::vector<std::string>& values)
      : std::runtime_error(message), message_(message), wording_(wording), values_(values) {}

  std::string message_;
  std::string wording_;
  std::vector<std::string> values_;
};

// A failed text channel operation: a code and the message chosen by it, and
// the path of the file or folder the operation was on (empty when it was on
// none). The message does not hold the path: the window's boxes show the
// message alone, the command-line tool puts the path before it.
class IoError : public Error {
 public:
  explicit IoError(int code, std::string path = {});
  // With a message of its own instead of the code's.
  IoError(int code, std::string path, std::string wording, std::vector<std::string> values);
  int code() const { return code_; }
  const std::string& path() const { return path_; }
  // Whether the path names a folder where a file was wanted.
  bool isFolder() const { return isFolder_; }
  // A folder where a file was wanted: refused access, and said so.
  static IoError folder(std::string path);

 private:
  int code_;
  std::string path_;
  bool isFolder_ = false;
};

// The user stopped the command: not a fault, and told as such. What the
// command was writing is dropped, as on a failure.
class Cancelled : public Error {
 public:
  // `filesKept`: the files of one file per session written whole before
  // the cancel, which stay.
  explicit Cancelled(int64_t filesKept = 0) : Error("Cancelled"), filesKept_(filesKept) {}
  int64_t filesKept() const { return filesKept_; }

 private:
  int64_t filesKept_;
};

// I/O error codes the channel raises itself.
namespace io_code {
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadBeyondEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kInvalidNumericInput = 106;
// The tool's own refusals, numbered apart from the system's and the
// runtime's codes.
inline constexpr int kOutputIsSource = 200;
inline constexpr int kSourceChanged = 201;
inline constexpr int kNotARegularFile = 202;
inline constexpr int kOutOfMemory = 203;
inline constexpr int kNoCurrentFolder = 204;
inline constexpr int kUnsupportedEncoding = 205;    // its message names the encoding
inline constexpr int kFileTooLarge = 206;           // past the process's file-size limit
inline constexpr int kBrokenPipe = 207;             // standard output's reader went away
inline constexpr int kUnconvertibleOutput = 208;    // its message names the line and the text
inline constexpr int kNoChosenSession = 209;        // a session chosen past the table
inline constexpr int kDamagedCompressed = 210;      // a truncated or damaged compressed source
inline constexpr int kArchiveOfMany = 211;          // a zip of several files
inline constexpr int kArchiveOfNone = 212;          // a zip of no file
inline constexpr int kUnsupportedCompressed = 213;  // a compressed stream of a kind not read

// TMPDIR names something that is there and is no folder.
inline constexpr int kTemporaryFolderNotAFolder = 220;
}  // namespace io_code

// The message for an I/O error code: the known texts, else "I/O error N".
std::string ioErrorMessage(int code);
// The wording of an unknown code's message; the code is its value.
inline constexpr std::string_view kUnknownIoError = "I/O error %1";

// The I/O error code for a failed system call's errno.
int ioCodeFromErrno(int err);

}  // namespace sieve
