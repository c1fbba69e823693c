#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "text/encoding.h"

namespace sieve::cli {
namespace {

enum CommandBit : unsigned {
  kTopBit = 1,  // before any command: only --help and --version
  kScanBit = 2,
  kShowBit = 4,
  kExportBit = 8,
  kCleanBit = 16,
};
constexpr unsigned kMarkCommands = kScanBit | kShowBit | kExportBit;
constexpr unsigned kLongCommands = kScanBit | kExportBit | kCleanBit;  // they draw progress
constexpr unsigned kAll = kTopBit | kScanBit | kShowBit | kExportBit | kCleanBit;

struct CommandRule {
  Command command;
  std::string_view name;
  unsigned bit;
  std::string_view usage;     // what follows the name in the whole tool's synopsis
  std::string_view ownUsage;  // and in the command's own help
  std::string_view summary;   // its lines under "Commands:", each after the first indented
  std::string_view about;     // what its own help says it does
};

constexpr CommandRule kCommands[] = {
    {Command::kScan, "scan", kScanBit, "FILE... [MARKS] [PROGRESS]", "FILE... [OPTIONS]",
     "the number of sessions and of lines, then each session's number\n"
     "           and the line number of its start-mark line, separated by a tab",
     "Prints the number of sessions and of lines of each FILE, then each session's\n"
     "number and the line number of its start-mark line, separated by a tab.\n"},
    {Command::kShow, "show", kShowBit, "FILE [MARKS] (--first | --last | --session N)",
     "FILE (--first | --last | --session N) [OPTIONS]",
     "the text of one session, as the session view shows it",
     "Prints the text of one session of FILE as the window's session view shows\n"
     "it, its lines in the source's encoding (in UTF-8 with --utf8).\n"},
    {Command::kExport, "export", kExportBit, "FILE... [MARKS] [PROGRESS] [--out-dir DIR]",
     "FILE... [OPTIONS]", "every session into BASE_fil.txt",
     "Writes every session of each FILE into BASE_fil.txt in DIR and prints the\n"
     "closing message.\n"},
    {Command::kClean, "clean", kCleanBit, "FILE... CRITERIA... [PROGRESS] [--out-dir DIR]",
     "FILE... [OPTIONS]", "the file without the chosen lines into BASE_bak.txt",
     "Writes each FILE without the chosen lines into BASE_bak.txt in DIR and\n"
     "prints the closing message. At least one of --text, --empty, --spaces.\n"},
};

enum class Opt {
  kStart, kEnd, kOffset, kFirst, kLast, kSession, kUtf8, kText, kEmpty, kSpaces, kOutDir,
  kEncoding, kProgress, kNoProgress, kHelp, kVersion,
};

struct OptionRule {
  Opt opt;
  std::string_view shortName;  // "-s", or empty
  std::string_view longName;
  std::string_view value;  // what it takes, as the help names it; empty for a flag
  std::string_view help;
  unsigned commands;  // the commands that accept it
};

// Every option, in the order the help lists them, and the commands that
// take it. --offset has no short form: -o reads as "output" everywhere else.
constexpr OptionRule kOptions[] = {
    {Opt::kStart, "-s", "--start", "TEXT", "start mark", kMarkCommands},
    {Opt::kEnd, "-e", "--end", "TEXT", "end mark", kMarkCommands},
    {Opt::kOffset, "", "--offset", "N", "first line offset, a whole number from -7 to 7",
     kMarkCommands},
    {Opt::kFirst, "", "--first", "", "show the first session", kShowBit},
    {Opt::kLast, "", "--last", "", "show the last session", kShowBit},
    {Opt::kSession, "-n", "--session", "N", "show session N", kShowBit},
    {Opt::kUtf8, "-u", "--utf8", "", "write the session's lines in UTF-8, for a terminal",
     kShowBit},
    {Opt::kText, "-t", "--text", "TEXT", "drop the lines that contain TEXT", kCleanBit},
    {Opt::kEmpty, "", "--empty", "", "drop empty lines", kCleanBit},
    {Opt::kSpaces, "", "--spaces", "", "drop lines of spaces", kCleanBit},
    {Opt::kOutDir, "-d", "--out-dir", "DIR",
     "folder of the new files (default: the current directory)", kExportBit | kCleanBit},
    {Opt::kEncoding, "", "--encoding", "NAME",
     "the source's encoding: auto (the default: detected) or one of UTF-8,\n"
     "                      windows-1251, KOI8-R, KOI8-U, IBM866, ISO-8859-5,\n"
     "                      x-mac-cyrillic",
     kScanBit | kShowBit | kExportBit | kCleanBit},
    {Opt::kProgress, "", "--progress", "", "draw the progress line from the start",
     kLongCommands},
    {Opt::kNoProgress, "", "--no-progress", "", "draw no progress line", kLongCommands},
    {Opt::kHelp, "-h", "--help", "", "print this help and exit", kAll},
    {Opt::kVersion, "-V", "--version", "", "print the version and exit", kAll},
};

constexpr std::string_view kProgram = "sieveline-cli";
constexpr int kMinOffset = -7;
constexpr int kMaxOffset = 7;
constexpr size_t kHelpColumn = 22;  // where an option's text starts

const CommandRule& ruleOf(Command command) {
  for (const CommandRule& c : kCommands) {
    if (c.command == command) return c;
  }
  return kCommands[0];  // help and version are no commands of their own
}

// An --encoding value: auto, or a supported name or alias in any case.
EncodingChoice encodingValue(std::string_view text) {
  const EncodingChoice choice = parseEncodingChoice(text);
  if (choice.kind == EncodingChoice::Kind::kUnknown) {
    throw UsageError("--encoding: unknown encoding '" + std::string(text) +
                     "'; supported: auto, " + supportedNames());
  }
  return choice;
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

// "  -s, --start TEXT    start mark": the form help2man reads as an option.
std::string optionLine(const OptionRule& r) {
  std::string line = "  ";
  line += r.shortName.empty() ? "    " : std::string(r.shortName) + ", ";
  line += r.longName;
  if (!r.value.empty()) line += " " + std::string(r.value);
  line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
  line += r.help;
  line += '\n';
  return line;
}

std::string optionLines(unsigned commands) {
  std::string text;
  for (const OptionRule& r : kOptions) {
    if ((r.commands & commands) != 0) text += optionLine(r);
  }
  return text;
}

std::string usageLine(const CommandRule& c) {
  std::string line(kProgram);
  line += ' ';
  line += c.name;
  line.append(7 - c.name.size(), ' ');  // the forms line up
  line += c.usage;
  return line;
}

// The texts of the whole tool's help between the synopsis and the options.
constexpr std::string_view kAbout =
    "Cuts a text file into sessions, each beginning at a line that holds the\n"
    "start mark, as the window does.\n"
    "\n"
    "MARKS are any of --start TEXT, --end TEXT, --offset N; CRITERIA one or more\n"
    "of --text TEXT, --empty, --spaces; PROGRESS is --progress or --no-progress.\n";

constexpr std::string_view kNotes =
    "Each FILE is handled as if it had been named alone: it gets its own marks\n"
    "and its outputs, all in the one DIR. The known file names CCat_DayStory.txt,\n"
    "CCat_Anek.txt and mega1Uni.txt fill in the marks and the offset; the options\n"
    "override them for every FILE. A FILE that fails is reported and the others\n"
    "go on. With more than one FILE, scan prints \"==> FILE <==\" before each\n"
    "file's table. Two FILEs whose outputs would have the same name are refused\n"
    "before anything is written.\n"
    "\n"
    "On a terminal, scan, export and clean that take longer than about a second\n"
    "draw a progress line on standard error, erased at the end:\n"
    "  [2/12] digest.txt: 412.0 MiB of 2.0 GiB, 20%, 610.2 MiB/s, 2 s left\n"
    "that is the file's number of all, the bytes read of the bytes to read, the\n"
    "rate and the time left. Export and clean read each file twice (the scan\n"
    "then the sessions, the count then the copy), so their total is twice its\n"
    "size. It is never drawn when standard error is no terminal.\n"
    "\n"
    "The source's encoding is detected from its first 64 KiB unless --encoding\n"
    "names it; scan prints the one in effect. Texts are taken in UTF-8 and must\n"
    "have a form in that encoding; the outputs keep the source's encoding.\n"
    "\n"
    "Exit status:\n"
    "  0        done\n"
    "  1        a file could not be read or written, or no such session; with\n"
    "           several FILEs, any of them failed\n"
    "  2        a usage error; nothing was read or written\n";

constexpr std::string_view kExamples =
    "Examples:\n"
    "  $ sieveline-cli scan CCat_Anek.txt\n"
    "  $ sieveline-cli show CCat_Anek.txt -n 2 --utf8\n"
    "  $ sieveline-cli export -s 'Told by' -d out digests/*.txt\n"
    "  $ sieveline-cli clean CCat_Anek.txt -t Ad --empty -d /tmp\n";

std::string wholeHelp() {
  std::string text;
  bool first = true;
  for (const CommandRule& c : kCommands) {
    // "  or:" lines are what help2man reads as further forms of the synopsis.
    text += first ? "Usage: " : "  or:  ";
    text += usageLine(c) + "\n";
    first = false;
  }
  text += "  or:  " + std::string(kProgram) + " COMMAND --help\n";
  text += "  or:  " + std::string(kProgram) + " --help | --version\n";
  text += "\n";
  text += kAbout;
  text += "\nCommands:\n";
  for (const CommandRule& c : kCommands) {
    text += "  " + std::string(c.name);
    text.append(9 - c.name.size(), ' ');
    text += std::string(c.summary) + "\n";
  }
  text += "\n";
  text += kNotes;
  text += "\nOptions:\n";
  text += optionLines(kAll);
  text += "\n";
  text += kExamples;
  return text;
}

std::string commandHelp(const CommandRule& c) {
  return "Usage: " + std::string(kProgram) + " " + std::string(c.name) + " " +
         std::string(c.ownUsage) + "\n\n" + std::string(c.about) + "See '" +
         std::string(kProgram) + " --help' for the marks, the outputs and the exit status.\n" +
         "\nOptions:\n" + optionLines(c.bit);
}

// The options of one command (or of none, before it), as CLI11 holds them.
struct Registered {
  CLI::App* app = nullptr;
  std::vector<std::pair<const OptionRule*, CLI::Option*>> options;
  CLI::Option* files = nullptr;

  CLI::Option* find(Opt opt) const {
    for (const auto& [rule, o] : options) {
      if (rule->opt == opt) return o;
    }
    return nullptr;
  }
  size_t count(Opt opt) const {
    const CLI::Option* o = find(opt);
    return o ? o->count() : 0;
  }
  // The last value given, or nothing when the option was not given.
  std::optional<std::string> value(Opt opt) const {
    const CLI::Option* o = find(opt);
    if (o == nullptr || o->count() == 0 || o->results().empty()) return std::nullopt;
    return o->results().back();
  }
};

Registered addOptions(CLI::App& app, unsigned bit) {
  Registered reg;
  reg.app = &app;
  for (const OptionRule& r : kOptions) {
    if ((r.commands & bit) == 0) continue;
    std::string names = std::string(r.shortName);
    if (!names.empty()) names += ',';
    names += r.longName;
    CLI::Option* o = r.value.empty()
                         ? app.add_flag(names)
                         : app.add_option(names)->type_name(std::string(r.value))->expected(1);
    o->description(std::string(r.help));
    reg.options.emplace_back(&r, o);
  }
  return reg;
}

// CLI11 reads "--name=" as "--name" followed by the next argument; as
// getopt does, it means the empty value here ("--end=" clears the end
// mark). The argument a value option takes is passed over, so that a value
// that looks like an option stays a value. The reasons for the refusals
// found on the way are said more plainly than CLI11 says them.
void giveEmptyValues(std::vector<std::string>& args, size_t from, const CLI::App& app) {
  const auto takesValue = [&app](const std::string& name) {
    const CLI::Option* o = app.get_option_no_throw(name);
    return o != nullptr && o->get_items_expected_max() > 0;
  };
  const auto valueOf = [&args](size_t i, const std::string& name) {
    if (i + 1 == args.size()) throw UsageError(name + " needs a value");
    return i + 1;
  };
  for (size_t i = from; i < args.size(); ++i) {
    const std::string arg = args[i];
    if (arg == "--") return;
    if (arg.starts_with("--")) {
      const size_t eq = arg.find('=');
      const std::string name = arg.substr(0, eq);
      if (app.get_option_no_throw(name) == nullptr) continue;
      if (!takesValue(name)) {
        if (eq != std::string::npos) throw UsageError(name + " takes no value");
      } else if (eq == std::string::npos) {
        i = valueOf(i, name);
      } else if (eq + 1 == arg.size()) {
        args[i] = name;
        args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::string());
        ++i;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A run of short options: the first that takes a value takes the rest
      // of the argument, or the next one.
      for (size_t j = 1; j < arg.size(); ++j) {
        const std::string name = {'-', arg[j]};
        if (app.get_option_no_throw(name) == nullptr) break;
        if (takesValue(name)) {
          if (j + 1 == arg.size()) i = valueOf(i, name);
          break;
        }
      }
    }
  }
}

// CLI11's reasons in the words of this tool, where it has its own.
UsageError translate(const CLI::ParseError& e, const CLI::App& top, const Registered* command,
                     std::optional<Command> which) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    if (command != nullptr && !command->app->remaining().empty()) {
      const std::string arg = command->app->remaining().front();
      if (arg.size() > 1 && arg[0] == '-') {
        return UsageError("unknown option '" + arg + "' for " + command->app->get_name(), which);
      }
      return UsageError("unexpected argument '" + arg + "'", which);
    }
    if (!top.remaining().empty()) {
      const std::string arg = top.remaining().front();
      if (arg.size() > 1 && arg[0] == '-') return UsageError("unknown option '" + arg + "'");
      return UsageError("unknown command '" + arg + "'");
    }
  }
  return UsageError(e.what(), which);
}

// The values of a parsed command line, checked. Throws UsageError.
void readValues(const Registered& c, Options& o) {
  o.files = c.files->results();
  if (o.files.empty()) throw UsageError("missing FILE");

  if (auto v = c.value(Opt::kStart)) o.startMark = *v;
  if (auto v = c.value(Opt::kEnd)) o.endMark = *v;
  if (auto v = c.value(Opt::kOffset)) o.offset = offsetValue(*v);
  if (auto v = c.value(Opt::kText)) o.delText = *v;
  if (auto v = c.value(Opt::kEncoding)) o.encoding = encodingValue(*v);
  if (auto v = c.value(Opt::kOutDir)) o.outDir = *v;
  o.delEmpty = c.count(Opt::kEmpty) > 0;
  o.delSpaces = c.count(Opt::kSpaces) > 0;

  if (o.command == Command::kShow) {
    const size_t picks = c.count(Opt::kFirst) + c.count(Opt::kLast) + c.count(Opt::kSession);
    if (picks != 1) throw UsageError("show needs exactly one of --first, --last, --session");
    if (c.count(Opt::kLast) > 0) o.pick = Pick::kLast;
    if (auto v = c.value(Opt::kSession)) {
      o.pick = Pick::kNumber;
      o.sessionNumber = *v;
    }
    o.utf8 = c.count(Opt::kUtf8) > 0;
  }

  // Of --progress and --no-progress, the last given wins.
  const CLI::Option* progress = c.find(Opt::kProgress);
  const CLI::Option* noProgress = c.find(Opt::kNoProgress);
  for (const CLI::Option* given : c.app->parse_order()) {
    if (given == progress) o.progress = ProgressChoice::kAlways;
    if (given == noProgress) o.progress = ProgressChoice::kNever;
  }
}

}  // namespace

std::string commandName(Command command) { return std::string(ruleOf(command).name); }

std::string helpText(std::optional<Command> command) {
  return command ? commandHelp(ruleOf(*command)) : wholeHelp();
}

Options parseArguments(int argc, const char* const* argv) {
  std::vector<std::string> args(argv + 1, argv + std::max(argc, 1));
  if (args.empty()) throw UsageError("missing command");

  CLI::App app("", std::string(kProgram));
  // The help texts are this tool's own, in the form help2man reads.
  app.set_help_flag();
  app.option_defaults()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)  // the last given wins
      ->disable_flag_override();                               // "--empty=yes" is refused
  app.require_subcommand(0, 1);  // after the command, a command name is a FILE
  const Registered top = addOptions(app, kTopBit);
  std::vector<Registered> commands;
  for (const CommandRule& c : kCommands) {
    CLI::App* sub = app.add_subcommand(std::string(c.name));
    sub->set_help_flag();
    Registered reg = addOptions(*sub, c.bit);
    // Not required here: "scan --help" needs no FILE. Its absence is
    // refused below, once --help has been looked at.
    reg.files = sub->add_option("FILE")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    if (c.command == Command::kShow) {
      reg.files->expected(1);
    } else {
      reg.files->expected(1, CLI::detail::expected_max_vector_size)->allow_extra_args();
    }
    commands.push_back(reg);
  }

  const Registered* command = nullptr;
  std::optional<Command> which;
  for (size_t k = 0; k < commands.size(); ++k) {
    if (args[0] == kCommands[k].name) {
      command = &commands[k];
      which = kCommands[k].command;
      try {
        giveEmptyValues(args, 1, *command->app);
      } catch (const UsageError& e) {
        throw UsageError(e.what(), which);
      }
    }
  }
  try {
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    throw translate(e, app, command, which);
  }

  Options o;
  if (top.count(Opt::kHelp) > 0) return o;
  if (top.count(Opt::kVersion) > 0) {
    o.command = Command::kVersion;
    return o;
  }
  if (command == nullptr) throw UsageError("missing command");
  const Registered& c = *command;
  if (c.count(Opt::kHelp) > 0) {
    o.helpFor = which;
    return o;
  }
  if (c.count(Opt::kVersion) > 0) {
    o.command = Command::kVersion;
    return o;
  }
  o.command = *which;
  try {
    readValues(c, o);
  } catch (const UsageError& e) {
    throw UsageError(e.what(), which);
  }
  return o;
}

}  // namespace sieve::cli
