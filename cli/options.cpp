#include "cli/options.h"

#include <charconv>
#include <span>
#include <string_view>

#include "cli/codec.h"

namespace sieve::cli {

const char kUsage[] =
    // "  or:" lines are what help2man reads as further forms of the synopsis.
    "Usage: sieveline-cli scan   FILE [MARKS]\n"
    "  or:  sieveline-cli show   FILE [MARKS] (--first | --last | --session N)\n"
    "  or:  sieveline-cli export FILE [MARKS] [--out-dir DIR]\n"
    "  or:  sieveline-cli clean  FILE [--text TEXT] [--empty] [--spaces] [--out-dir DIR]\n"
    "  or:  sieveline-cli --help | --version\n"
    "MARKS: --start TEXT   --end TEXT   --offset N\n"
    "\n"
    "Cuts a Windows-1251 text file into sessions, each beginning at a line that\n"
    "holds the start mark, as the window does.\n"
    "\n"
    "  scan     the number of sessions and of lines, then each session's number\n"
    "           and the line number of its start-mark line, separated by a tab\n"
    "  show     the text of one session, as the session view shows it\n"
    "  export   every session into BASE_fil.txt\n"
    "  clean    the file without the chosen lines into BASE_bak.txt\n"
    "\n"
    "  --start TEXT    start mark\n"
    "  --end TEXT      end mark\n"
    "  --offset N      first line offset, a whole number from -7 to 7\n"
    "  --first         show the first session\n"
    "  --last          show the last session\n"
    "  --session N     show session N\n"
    "  --text TEXT     drop the lines that contain TEXT\n"
    "  --empty         drop empty lines\n"
    "  --spaces        drop lines of spaces\n"
    "  --out-dir DIR   folder of the new file (default: the current directory)\n"
    "  --help          print this help and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "The known file names CCat_DayStory.txt, CCat_Anek.txt and mega1Uni.txt fill\n"
    "in the marks and the offset; the options above override them. Texts are\n"
    "taken in the locale's encoding and must have a Windows-1251 form.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, or no such\n"
    "session, 2 a usage error.\n";

namespace {

enum CommandBit : unsigned {
  kScanBit = 1,
  kShowBit = 2,
  kExportBit = 4,
  kCleanBit = 8,
};
constexpr unsigned kMarkCommands = kScanBit | kShowBit | kExportBit;

enum class Opt {
  kStart, kEnd, kOffset, kFirst, kLast, kSession, kOutDir, kText, kEmpty, kSpaces, kHelp, kVersion,
};

struct OptionRule {
  std::string_view name;
  Opt opt;
  bool takesValue;
  unsigned commands;  // the commands that accept it
};

constexpr unsigned kAll = kScanBit | kShowBit | kExportBit | kCleanBit;

// Every option, and the commands that take it.
constexpr OptionRule kOptions[] = {
    {"--start", Opt::kStart, true, kMarkCommands},
    {"--end", Opt::kEnd, true, kMarkCommands},
    {"--offset", Opt::kOffset, true, kMarkCommands},
    {"--first", Opt::kFirst, false, kShowBit},
    {"--last", Opt::kLast, false, kShowBit},
    {"--session", Opt::kSession, true, kShowBit},
    {"--out-dir", Opt::kOutDir, true, kExportBit | kCleanBit},
    {"--text", Opt::kText, true, kCleanBit},
    {"--empty", Opt::kEmpty, false, kCleanBit},
    {"--spaces", Opt::kSpaces, false, kCleanBit},
    {"--help", Opt::kHelp, false, kAll},
    {"--version", Opt::kVersion, false, kAll},
};

struct CommandName {
  std::string_view name;
  Command command;
  unsigned bit;
};

constexpr CommandName kCommands[] = {
    {"scan", Command::kScan, kScanBit},
    {"show", Command::kShow, kShowBit},
    {"export", Command::kExport, kExportBit},
    {"clean", Command::kClean, kCleanBit},
};

constexpr int kMinOffset = -7;
constexpr int kMaxOffset = 7;

const OptionRule* findOption(std::string_view name) {
  for (const OptionRule& r : kOptions) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

std::string windows1251(std::string_view option, std::string_view text) {
  std::optional<std::string> converted = toWindows1251(text);
  if (!converted) {
    throw UsageError(std::string(option) + ": '" + std::string(text) +
                     "' has no Windows-1251 form");
  }
  return std::move(*converted);
}

// A whole number in decimal, with at most one sign, from -7 to 7.
int offsetValue(std::string_view text) {
  const std::string_view digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool whole = !digits.empty() && digits[0] != '+' && ec == std::errc() &&
                     end == digits.data() + digits.size();
  if (!whole || value < kMinOffset || value > kMaxOffset) {
    throw UsageError("--offset: '" + std::string(text) + "' is not a whole number from -7 to 7");
  }
  return value;
}

}  // namespace

Options parseArguments(int argc, const char* const* argv) {
  const std::span<const char* const> args(argv + 1, argc > 1 ? static_cast<size_t>(argc - 1) : 0);
  Options o;
  if (args.empty()) throw UsageError("missing command");

  const std::string_view first = args[0];
  const CommandName* command = nullptr;
  for (const CommandName& c : kCommands) {
    if (c.name == first) command = &c;
  }
  if (command == nullptr) {
    if (first == "--help") return o;
    if (first == "--version") {
      o.command = Command::kVersion;
      return o;
    }
    throw UsageError("unknown command '" + std::string(first) + "'");
  }
  o.command = command->command;

  bool haveFile = false;
  int picks = 0;
  bool optionsEnd = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (optionsEnd || arg.size() < 2 || arg.substr(0, 2) != "--") {
      if (haveFile) throw UsageError("unexpected argument '" + std::string(arg) + "'");
      o.file = arg;
      haveFile = true;
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // "--name=value" is the same as "--name value".
    std::optional<std::string_view> inlineValue;
    if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    const OptionRule* rule = findOption(arg);
    if (rule == nullptr || (rule->commands & command->bit) == 0) {
      throw UsageError("unknown option '" + std::string(arg) + "' for " +
                       std::string(command->name));
    }
    std::string_view value;
    if (rule->takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        throw UsageError(std::string(arg) + " needs a value");
      }
    } else if (inlineValue) {
      throw UsageError(std::string(arg) + " takes no value");
    }

    switch (rule->opt) {
      case Opt::kStart: o.startMark = windows1251(arg, value); break;
      case Opt::kEnd: o.endMark = windows1251(arg, value); break;
      case Opt::kOffset: o.offset = offsetValue(value); break;
      case Opt::kFirst: o.pick = Pick::kFirst; ++picks; break;
      case Opt::kLast: o.pick = Pick::kLast; ++picks; break;
      case Opt::kSession:
        o.pick = Pick::kNumber;
        o.sessionNumber = windows1251(arg, value);
        ++picks;
        break;
      case Opt::kOutDir: o.outDir = std::string(value); break;
      case Opt::kText: o.delText = windows1251(arg, value); break;
      case Opt::kEmpty: o.delEmpty = true; break;
      case Opt::kSpaces: o.delSpaces = true; break;
      case Opt::kHelp: o.command = Command::kHelp; return o;
      case Opt::kVersion: o.command = Command::kVersion; return o;
    }
  }
  if (!haveFile) throw UsageError("missing FILE");
  if (o.command == Command::kShow && picks != 1) {
    throw UsageError("show needs exactly one of --first, --last, --session");
  }
  return o;
}

}  // namespace sieve::cli
