// The command line of sieveline-cli: what to run, on which file, with which
// marks and criteria.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace sieve::cli {

enum class Command { kScan, kShow, kExport, kClean, kHelp, kVersion };

// Which session `show` prints.
enum class Pick { kFirst, kLast, kNumber };

// The arguments of one run. Texts for the window's fields are Windows-1251
// already; paths are file-system bytes as given.
struct Options {
  Command command = Command::kHelp;
  std::string file;
  std::optional<std::string> outDir;

  std::optional<std::string> startMark;
  std::optional<std::string> endMark;
  std::optional<int> offset;

  Pick pick = Pick::kFirst;
  std::string sessionNumber;  // typed into the go-to field as it stands

  std::string delText;
  bool delEmpty = false;
  bool delSpaces = false;
};

// A command line the tool cannot run; what() is the one-line reason.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads argv[1..argc-1]. Throws UsageError.
Options parseArguments(int argc, const char* const* argv);

// The text --help prints.
extern const char kUsage[];

}  // namespace sieve::cli
