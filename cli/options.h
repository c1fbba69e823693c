// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of sieveline-cli: what to run, on which files, with which
// marks and criteria.
#pragma once

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/line_ends.h"
#include "presets/precedence.h"
#include "session/session_choice.h"
#include "text/encoding.h"
#include "text/matcher.h"

namespace sieve::cli {

enum class Command { kScan, kList, kShow, kExport, kClean, kPresets, kFind, kHelp, kVersion };

// Which session `show` prints.
enum class Pick { kFirst, kLast, kNumber };

// Whether the progress line is drawn on a terminal.
enum class ProgressChoice {
  kAuto,    // once the run has taken about a second
  kAlways,  // --progress: from the start
  kNever,   // --no-progress
};

// The arguments of one run. Texts for the window's fields are UTF-8 as
// given; paths are file-system bytes as given.
// The end of a --sessions range open at its end: past any table, and far
// enough from the largest number that ranges merge without overflow.
inline constexpr int64_t kToTheLast = std::numeric_limits<int64_t>::max() / 2;

// `ranges` with the range open at its end (if any) ending at the table's
// last session of `total`; one past the table stays one session, which the
// export refuses as no such session.
std::vector<SessionRange> upToTheLast(std::vector<SessionRange> ranges, int64_t total);

struct Options {
  Command command = Command::kHelp;
  // With kHelp: whose help, the whole tool's when empty.
  std::optional<Command> helpFor;
  // One for `show`, none or one for `presets`, one or more otherwise.
  std::vector<std::string> files;
  std::optional<std::string> outDir;
  // -o: the output of export or clean, "-" for standard output.
  std::optional<std::string> output;

  std::optional<std::string> startMark;
  std::optional<std::string> endMark;
  std::optional<int> offset;

  Pick pick = Pick::kFirst;
  std::string sessionNumber;  // typed into the go-to field as it stands

  std::string delText;
  bool delEmpty = false;
  bool delSpaces = false;

  ProgressChoice progress = ProgressChoice::kAuto;
  PresetSources presets;  // --presets PATH, --no-presets
  // Threads the reading of a file is shared among; 0 for the processors
  // available, 1 for the reading on one thread.
  unsigned threads = 0;
  EncodingChoice encoding{EncodingChoice::Kind::kAuto, Encoding::kWindows1251};
  bool utf8 = false;  // show, list, find: the lines in UTF-8
  bool raw = false;   // show: the view's lines as the source's bytes, also on a terminal
  // export, clean: how the outputs are written, over the file's preset.
  std::optional<LineEnds> lineEnds;
  std::optional<Encoding> outputEncoding;
  // export: the sessions chosen (merged), when --sessions was given; a range
  // open at its end ("100-") ends at kToTheLast until the table is known.
  std::optional<std::vector<SessionRange>> sessions;
  // export --each: the name template of the files, one a session.
  std::optional<std::string> eachName;

  // find, export: the sessions that hold it (export: all when empty).
  Query query;
  bool count = false;      // find: the number of sessions only
  bool markRegex = false;  // the marks are patterns (a preset may say so too)
  // list, find: then each new session of the growing FILE, until interrupted.
  bool follow = false;
};

// A command line the tool cannot run; what() is the one-line reason. It
// names the command when the reason is one of that command's.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& reason, std::optional<Command> command = std::nullopt)
      : std::runtime_error(reason), command_(command) {}
  const std::optional<Command>& command() const { return command_; }

 private:
  std::optional<Command> command_;
};

// Reads argv[1..argc-1]. Throws UsageError.
Options parseArguments(int argc, const char* const* argv);

// What --help prints: the whole tool's help, or one command's.
std::string helpText(std::optional<Command> command = std::nullopt);

// The command's name as typed ("export").
std::string commandName(Command command);

}  // namespace sieve::cli
