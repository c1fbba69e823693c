// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "cli/said.h"
#include "text/encoding.h"
#include "text/session_names.h"

namespace sieve::cli {
namespace {

// Turns a command line into a checked Options value and builds the help texts, both from two
// constant tables, one of commands and one of options, joined by bit masks that say which command
// takes which option. parseArguments registers the tables with CLI11, rewrites empty values in the
// argument list, lets CLI11 parse it and hands the result to readValues, which converts the texts
// and refuses combinations that contradict each other. The converters throw UsageError without
// knowing the command, and parseArguments throws it again with the command attached. Because help
// and parser read the same rows, an option added to the table shows up in both, but its value
// still has to be read in readValues.
enum CommandBit : unsigned {
  kTopBit = 1,  // before any command: only --help and --version
  // Every command has a power of two of its own, so a set of commands is an or of bits and
  // membership is a single & test. A new command needs the next free bit, a row in kCommands and a
  // place in the masks below.
  kScanBit = 2,
  kShowBit = 4,
  kExportBit = 8,
  kCleanBit = 16,
  kPresetsBit = 32,
  kListBit = 64,
  kFindBit = 128,
  kBookmarksBit = 256,
};
// The commands that take --start, --end, --offset and --mark-regex. clean and presets are left
// out, so CLI11 refuses a mark given to them as an unknown option.
constexpr unsigned kMarkCommands =
    kScanBit | kListBit | kShowBit | kExportBit | kFindBit | kBookmarksBit;
// They draw progress.
constexpr unsigned kLongCommands =
    kScanBit | kListBit | kExportBit | kCleanBit | kFindBit | kBookmarksBit;
// All eight commands, without kTopBit: an option with this mask is accepted after a command's name
// but not before it.
constexpr unsigned kFileCommands = kScanBit | kListBit | kShowBit | kExportBit | kCleanBit |
                                   kPresetsBit | kFindBit | kBookmarksBit;
// The commands that choose sessions by TERMs. For export the terms are a filter that may be
// absent, while readValues refuses a find whose query is empty.
constexpr unsigned kQueryCommands = kExportBit | kFindBit;
// As an option's mask this is used by --help and --version, which also stand alone. wholeHelp
// passes it to optionLines to select every row, since each row's mask shares a bit with it.
constexpr unsigned kAll = kTopBit | kFileCommands;

// One row for a command, read by the parser and by both kinds of help. The texts are kept
// untranslated and go through said() when a help text is put together.
struct CommandRule {
  Command command;
  // Compared letter for letter with the first argument and also given to CLI11 as the subcommand's
  // name, so two rows must not share it.
  std::string_view name;
  // A single bit, not a set: addOptions and optionLines test it against OptionRule::commands to
  // find the rows that belong to this command.
  unsigned bit;
  std::string_view usage;     // what follows the name in the whole tool's synopsis
  std::string_view ownUsage;  // and in the command's own help
  std::string_view summary;   // its lines under "Commands:", each after the first indented
  std::string_view about;     // what its own help says it does
};

// The order of the rows counts. The help lists the commands in it, ruleOf falls back on the first
// row, and parseArguments registers the commands in it and then pairs commands[k] with
// kCommands[k]. QT_TRANSLATE_NOOP leaves the string as it is and marks it for Qt's translation
// tools; the indents inside the summaries are literal spaces that must agree with the column
// wholeHelp uses.
constexpr CommandRule kCommands[] = {
    {Command::kScan, "scan", kScanBit, "FILE... [MARKS] [PROGRESS]", "FILE... [OPTIONS]",
     QT_TRANSLATE_NOOP("Cli",
                       "the number of sessions and of lines, then each session's number\n"
                       "           and the line number of its start-mark line, separated by a tab"),
     QT_TRANSLATE_NOOP("Cli",
                       "Prints the number of sessions and of lines of each FILE, then each "
                       "session's\nnumber and the line number of its start-mark line, separated "
                       "by a tab.\n")},
    {Command::kList, "list", kListBit, "FILE... [MARKS] [PROGRESS]", "FILE... [OPTIONS]",
     QT_TRANSLATE_NOOP("Cli",
                       "each session as the session list shows it: its number, first\n"
                       "           line's number and text, trailer and length, separated by tabs"),
     QT_TRANSLATE_NOOP("Cli",
                       "Prints a line for each session of each FILE, as the window's session list "
                       "shows\nit: its number, the line number of its first shown line, that "
                       "line's text, the\ntrailer line where it stops at a date line or the end "
                       "mark (else nothing), and\nits length in lines, separated by tabs. The "
                       "texts are at most 1024 bytes of the\nlines, in the source's encoding "
                       "(in UTF-8 with --utf8).\nWith more than one FILE, \"==> FILE <==\" comes "
                       "before each file's lines.\n")},
    {Command::kShow, "show", kShowBit, "FILE [MARKS] (--first | --last | --session N)",
     "FILE (--first | --last | --session N) [OPTIONS]",
     QT_TRANSLATE_NOOP("Cli", "the text of one session, as the session view shows it"),
     QT_TRANSLATE_NOOP("Cli",
                       "Prints the text of one session of FILE as the window's session view "
                       "shows\nit: on a terminal in the locale's character set, else in the "
                       "source's encoding\n(in UTF-8 with --utf8, the source's bytes with "
                       "--raw).\n")},
    {Command::kExport, "export", kExportBit, "FILE... [MARKS] [PROGRESS] [--out-dir DIR]",
     "FILE... [OPTIONS]", QT_TRANSLATE_NOOP("Cli", "every session into BASE_fil.txt"),
     QT_TRANSLATE_NOOP("Cli",
                       "Writes every session of each FILE into BASE_fil.txt in DIR and prints "
                       "the\nclosing message.\n")},
    {Command::kClean, "clean", kCleanBit, "FILE... CRITERIA... [PROGRESS] [--out-dir DIR]",
     "FILE... [OPTIONS]",
     QT_TRANSLATE_NOOP("Cli", "the file without the chosen lines into BASE_bak.txt"),
     QT_TRANSLATE_NOOP("Cli",
                       "Writes each FILE without the chosen lines into BASE_bak.txt in DIR "
                       "and\nprints the closing message. At least one of --text, --empty, "
                       "--spaces.\n")},
    {Command::kPresets, "presets", kPresetsBit, "[FILE] [--presets PATH | --no-presets]",
     "[FILE] [OPTIONS]",
     QT_TRANSLATE_NOOP("Cli",
                       "the presets in effect in the order they are tried, or the one\n"
                       "           that applies to FILE"),
     QT_TRANSLATE_NOOP("Cli",
                       "Prints the presets in effect in the order they are tried, each after a "
                       "line\nthat says where it comes from (PATH:LINE of its [[preset]], or "
                       "\"built in\");\nwith FILE, only the one that applies to it, or \"no "
                       "preset applies to FILE\"\nand exit status 1. FILE need not exist.\n")},
    {Command::kFind, "find", kFindBit, "FILE... [MARKS] --containing TERM... [QUERY]",
     "FILE... --containing TERM [OPTIONS]",
     QT_TRANSLATE_NOOP("Cli",
                       "the sessions that hold every --containing TERM and no\n"
                       "           --not-containing TERM: number, first line number, first line"),
     QT_TRANSLATE_NOOP("Cli",
                       "Prints each session of FILE that holds every --containing TERM and no\n"
                       "--not-containing TERM: its number, a tab, the line number of its first "
                       "shown\nline, a tab and that line (in UTF-8 on a terminal or with --utf8, "
                       "else in the\nsource's encoding), after FILE: when several are given. A "
                       "session holds a\nterm that occurs within one of the lines the export "
                       "writes for it, its body\nand its trailer line, with the offset in effect; "
                       "the next session's start-mark\nline is never part of it. Exit status as "
                       "grep's: 0 when a session matched,\n1 when none did, 2 for a usage error "
                       "or a file that failed.\n")},
    {Command::kBookmarks, "bookmarks", kBookmarksBit, "FILE... [MARKS] [PROGRESS]",
     "FILE... [OPTIONS]",
     QT_TRANSLATE_NOOP("Cli",
                       "each bookmarked session, found again by its text: its number,\n"
                       "           first line's number and text, separated by tabs"),
     QT_TRANSLATE_NOOP("Cli",
                       "Prints a line for each session of FILE bookmarked in the window, found "
                       "again\nby its text where the file changed: its number, the line number of "
                       "its first\nshown line and that line's text, separated by tabs, as list "
                       "prints them. A\nbookmark whose text is no longer in the file is printed "
                       "as \"gone\", a tab, the\nnumber its session had, and a tab. With more "
                       "than one FILE, \"==> FILE <==\"\ncomes before each file's lines.\n")},
};

// The key by which Registered finds an option again after parsing. The values are compared for
// equality and nothing else, so their order here is free; the order the user sees is that of
// kOptions.
enum class Opt {
  kStart,
  kEnd,
  kOffset,
  kFirst,
  kLast,
  kSession,
  kUtf8,
  kRaw,
  kText,
  kEmpty,
  kSpaces,
  kOutDir,
  kOutput,
  kEncoding,
  kLineEnds,
  kOutputEncoding,
  kSessions,
  kEach,
  kName,
  kThreads,
  kProgress,
  kNoProgress,
  kPresets,
  kNoPresets,
  kHelp,
  kVersion,
  kContaining,
  kNotContaining,
  kIgnoreCase,
  kRegex,
  kForms,
  kAnyLayout,
  kCount,
  kMarkRegex,
  kFormat,
  kRange,
  kUnique,
  kRepeats,
  kBookmarked,
  kFollow,
};

// One row for an option: how it is spelled, whether it takes a value, and where it is accepted.
struct OptionRule {
  Opt opt;
  std::string_view shortName;  // "-s", or empty
  std::string_view longName;
  // Also decides how addOptions registers the option: empty makes it a CLI11 flag, anything else
  // an option with one argument of that type name.
  std::string_view value;  // what it takes, as the help names it; empty for a flag
  std::string_view help;
  // A set of CommandBit values. The option is registered for, and listed in the help of, the
  // commands whose bit is in it; elsewhere Registered::find gives nullptr for it.
  unsigned commands;  // the commands that accept it
};

// Every option, in the order the help lists them, and the commands that
// take it. --offset has no short form: -o is the output, as everywhere else.
constexpr OptionRule kOptions[] = {
    {Opt::kStart, "-s", "--start", "TEXT", QT_TRANSLATE_NOOP("Cli", "start mark"), kMarkCommands},
    {Opt::kEnd, "-e", "--end", "TEXT", QT_TRANSLATE_NOOP("Cli", "end mark"), kMarkCommands},
    {Opt::kOffset, "", "--offset", "N",
     QT_TRANSLATE_NOOP("Cli", "first line offset, a whole number from -7 to 7"), kMarkCommands},
    {Opt::kMarkRegex, "", "--mark-regex", "",
     QT_TRANSLATE_NOOP("Cli", "the marks are regular expressions (PCRE2), matched within a line"),
     kMarkCommands},
    {Opt::kFirst, "", "--first", "", QT_TRANSLATE_NOOP("Cli", "show the first session"), kShowBit},
    {Opt::kLast, "", "--last", "", QT_TRANSLATE_NOOP("Cli", "show the last session"), kShowBit},
    {Opt::kSession, "-n", "--session", "N", QT_TRANSLATE_NOOP("Cli", "show session N"), kShowBit},
    {Opt::kUtf8, "-u", "--utf8", "",
     QT_TRANSLATE_NOOP("Cli",
                       "write the session's lines in UTF-8 (default on a\n"
                       "                      terminal: the locale's character set)"),
     kShowBit | kListBit | kFindBit | kBookmarksBit},
    {Opt::kRaw, "", "--raw", "",
     QT_TRANSLATE_NOOP("Cli",
                       "write the session's lines as the source's bytes, also on\n"
                       "                      a terminal (the default to a pipe or a file)"),
     kShowBit},
    {Opt::kFormat, "", "--format", "FORMAT",
     QT_TRANSLATE_NOOP("Cli",
                       "write the rows as text (the default), or for programs as\n"
                       "                      tsv, csv or jsonl (UTF-8, a header row or a\n"
                       "                      begin and an end object)"),
     kScanBit | kListBit | kFindBit},
    {Opt::kRange, "", "--range", "START:END",
     QT_TRANSLATE_NOOP("Cli",
                       "only the sessions whose start-mark line begins in bytes\n"
                       "                      START to END - 1 of FILE (END empty: to its end),\n"
                       "                      numbered from the range's first"),
     kListBit | kFindBit | kExportBit},
    {Opt::kUnique, "", "--unique", "",
     QT_TRANSLATE_NOOP("Cli",
                       "only the first of the sessions whose text is the same in\n"
                       "                      any case, with yo as ye and runs of spaces as one"),
     kListBit | kFindBit | kExportBit},
    {Opt::kRepeats, "", "--repeats", "",
     QT_TRANSLATE_NOOP("Cli",
                       "list the repeated sessions instead: each first session\n"
                       "                      and the numbers of the ones that repeat it"),
     kListBit},
    {Opt::kContaining, "", "--containing", "TERM",
     QT_TRANSLATE_NOOP("Cli", "only the sessions that hold TERM (repeat: all of them)"),
     kQueryCommands},
    {Opt::kNotContaining, "", "--not-containing", "TERM",
     QT_TRANSLATE_NOOP("Cli", "only the sessions that do not hold TERM (repeat: none)"),
     kQueryCommands},
    {Opt::kIgnoreCase, "-i", "--ignore-case", "",
     QT_TRANSLATE_NOOP("Cli", "Latin and Cyrillic letters in either case, YO as YE"),
     kQueryCommands},
    {Opt::kRegex, "", "--regex", "",
     QT_TRANSLATE_NOOP("Cli", "the TERMs are regular expressions (PCRE2)"), kQueryCommands},
    {Opt::kForms, "", "--forms", "",
     QT_TRANSLATE_NOOP("Cli",
                       "each word of a TERM matches its every form as a whole\n"
                       "                      word, in any case (Russian; see below)"),
     kQueryCommands},
    {Opt::kAnyLayout, "", "--any-layout", "",
     QT_TRANSLATE_NOOP("Cli",
                       "a TERM also matches its twin typed in the other keyboard\n"
                       "                      layout, Russian or English, key for key"),
     kQueryCommands},
    {Opt::kCount, "-c", "--count", "",
     QT_TRANSLATE_NOOP("Cli", "print the number of sessions that match only"), kFindBit},
    {Opt::kFollow, "-f", "--follow", "",
     QT_TRANSLATE_NOOP("Cli",
                       "then each new session once it is whole, until interrupted\n"
                       "                      (SIGINT, SIGTERM: the last one as it stands)"),
     kListBit | kFindBit},
    {Opt::kText, "-t", "--text", "TEXT",
     QT_TRANSLATE_NOOP("Cli", "drop the lines that contain TEXT"), kCleanBit},
    {Opt::kEmpty, "", "--empty", "", QT_TRANSLATE_NOOP("Cli", "drop empty lines"), kCleanBit},
    {Opt::kSpaces, "", "--spaces", "", QT_TRANSLATE_NOOP("Cli", "drop lines of spaces"), kCleanBit},
    {Opt::kOutDir, "-d", "--out-dir", "DIR",
     QT_TRANSLATE_NOOP("Cli", "folder of the new files (default: the current directory)"),
     kExportBit | kCleanBit},
    {Opt::kOutput, "-o", "--output", "FILE",
     QT_TRANSLATE_NOOP(
         "Cli",
         "write the new file to FILE instead (one FILE, no -d);\n"
         "                      - writes it to standard output, the messages to stderr"),
     kExportBit | kCleanBit},
    {Opt::kEncoding, "", "--encoding", "NAME",
     QT_TRANSLATE_NOOP("Cli",
                       "the source's encoding: auto (the default: detected) or one of UTF-8,\n"
                       "                      windows-1251, KOI8-R, KOI8-U, IBM866, ISO-8859-5,\n"
                       "                      x-mac-cyrillic"),
     kFileCommands},
    {Opt::kSessions, "", "--sessions", "LIST",
     QT_TRANSLATE_NOOP("Cli",
                       "export only these sessions: numbers and ranges from 1,\n"
                       "                      such as 5-100,200 or 300- (to the last), each once\n"
                       "                      in table order"),
     kExportBit},
    {Opt::kBookmarked, "", "--bookmarked", "",
     QT_TRANSLATE_NOOP("Cli", "export only the sessions bookmarked in the window"), kExportBit},
    {Opt::kEach, "", "--each", "",
     QT_TRANSLATE_NOOP("Cli", "write each session into a file of its own in DIR"), kExportBit},
    {Opt::kName, "", "--name", "TEMPLATE",
     QT_TRANSLATE_NOOP("Cli",
                       "with --each, the files' names: {base} the source's\n"
                       "                      name less its extension, {n} the session's number\n"
                       "                      (default: {base}_{n}.txt)"),
     kExportBit},
    {Opt::kLineEnds, "", "--line-ends", "ENDS",
     QT_TRANSLATE_NOOP(
         "Cli",
         "end the outputs' lines with crlf (CR LF, the default),\n"
         "                      lf, or source (each line's own ending in the source)"),
     kExportBit | kCleanBit},
    {Opt::kOutputEncoding, "", "--output-encoding", "NAME",
     QT_TRANSLATE_NOOP("Cli",
                       "write the outputs in the encoding NAME (default: the\n"
                       "                      source's), one of those of --encoding"),
     kExportBit | kCleanBit},
    {Opt::kThreads, "", "--threads", "N",
     QT_TRANSLATE_NOOP("Cli",
                       "share the reading among N threads, 1 to 256 (default: the\n"
                       "                      processors available); 1 reads on one thread"),
     kScanBit | kListBit | kShowBit | kExportBit | kCleanBit | kFindBit | kBookmarksBit},
    {Opt::kPresets, "-p", "--presets", "PATH",
     QT_TRANSLATE_NOOP("Cli",
                       "read the presets from PATH instead of the user's and the\n"
                       "                      system's presets files (the built-in ones still "
                       "apply)"),
     kFileCommands},
    {Opt::kNoPresets, "", "--no-presets", "",
     QT_TRANSLATE_NOOP("Cli", "apply no preset, not even the built-in ones"), kFileCommands},
    {Opt::kProgress, "", "--progress", "",
     QT_TRANSLATE_NOOP("Cli", "draw the progress line from the start"), kLongCommands},
    {Opt::kNoProgress, "", "--no-progress", "", QT_TRANSLATE_NOOP("Cli", "draw no progress line"),
     kLongCommands},
    {Opt::kHelp, "-h", "--help", "", QT_TRANSLATE_NOOP("Cli", "print this help and exit"), kAll},
    {Opt::kVersion, "-V", "--version", "", QT_TRANSLATE_NOOP("Cli", "print the version and exit"),
     kAll},
};

// The examples and some help paragraphs spell this name out in their text, so a change here has to
// be made there too.
constexpr std::string_view kProgram = "sieveline-cli";
// Shared by two refusals in parseArguments: no arguments at all, and arguments that parsed without
// naming a command.
constexpr const char* kMissingCommand = QT_TRANSLATE_NOOP("Cli", "missing command");
// The bounds are repeated in words in the help of --offset and in the message of offsetValue,
// which do not follow a change made here.
constexpr int kMinOffset = -7;
constexpr int kMaxOffset = 7;
// The help of --threads and the message of threadsValue both say 256 in their text and must be
// changed along with this.
constexpr unsigned kMaxThreads = 256;
// The further lines of the longer help texts in kOptions are indented with literal spaces to this
// column, so changing the number alone would leave them out of line.
constexpr size_t kHelpColumn = 22;  // where an option's text starts

// Finds a command's row by a linear search. A Command without a row gets the first one, scan,
// instead of an error, so a caller that cares has to sort out help and version beforehand.
const CommandRule& ruleOf(Command command) {
  for (const CommandRule& c : kCommands) {
    if (c.command == command) return c;
  }
  return kCommands[0];  // help and version are no commands of their own
}

// An --encoding value: auto, or a supported name or alias in any case.
EncodingChoice encodingValue(std::string_view text) {
  // A bad name comes back as a kind of choice, not as an exception, so the refusal is made here,
  // where the option's name and the supported names can be put in the message.
  const EncodingChoice choice = parseEncodingChoice(text);
  if (choice.kind == EncodingChoice::Kind::kUnknown) {
    throw UsageError(
        said(QT_TRANSLATE_NOOP("Cli", "--encoding: unknown encoding '%1'; supported: auto, %2"),
             {std::string(text), supportedNames()}));
  }
  return choice;
}
// A --sessions value: numbers and ranges A-B (1 <= A <= B) or A- (to the
// last) of sessions, separated by commas, in decimal digits.
std::vector<SessionRange> sessionsValue(std::string_view text) {
  // Builds the error without throwing it, so that each place of use reads as a throw. It quotes
  // the whole value, not just the item that failed.
  const auto refuse = [&] {
    return UsageError(said(QT_TRANSLATE_NOOP("Cli",
                                             "--sessions: '%1' is no list of session numbers "
                                             "and ranges such as 5-100,200"),
                           {std::string(text)}));
  };
  // Reads one session number. from_chars would accept a leading minus for a signed type, hence the
  // separate test for digits; it reports a number too large for 64 bits through ec. An empty text
  // and 0 are refused as well, since sessions count from 1.
  const auto number = [&](std::string_view digits) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    const bool digitsOnly =
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits.empty() || !digitsOnly || ec != std::errc() ||
        end != digits.data() + digits.size() || value < 1) {
      throw refuse();
    }
    return value;
  };
  // Collected as typed, so they may overlap or be out of order until mergedRanges gets them at the
  // end.
  std::vector<SessionRange> ranges;
  size_t from = 0;
  for (;;) {
    // An empty item is not skipped: "5,,7", "5," and an empty value each give number() an empty
    // text and are refused.
    const size_t comma = text.find(',', from);
    const std::string_view item =
        text.substr(from, comma == std::string_view::npos ? comma : comma - from);
    // Splits at the first dash. With "-5" the part before it is empty, and with "5--7" the part
    // after it is "-7", so number() refuses both.
    const size_t dash = item.find('-');
    SessionRange r;
    r.first = number(item.substr(0, dash));
    // A dash at the very end leaves the range open: in "300-" the dash is at 3 and the size is 4.
    const bool open = dash != std::string_view::npos && dash + 1 == item.size();
    // For "5-100" this gives 100, for "200" the number itself so that the range holds one session,
    // and for "300-" the marker kToTheLast, because the number of sessions is not known while the
    // arguments are read.
    r.last = dash == std::string_view::npos ? r.first
             : open                         ? kToTheLast
                                            : number(item.substr(dash + 1));
    // upToTheLast recognises an open range by its end being equal to kToTheLast, so no end above
    // the marker is let through.
    if (r.last > kToTheLast) throw refuse();
    // "9-3" is refused rather than turned round; "7-7" passes as one session.
    if (r.last < r.first) throw refuse();
    ranges.push_back(r);
    // Tested after the item has been handled, so the text behind the last comma, or a list without
    // a comma, is still read.
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  // upToTheLast looks for an open end in the last range and nowhere else, so it relies on the
  // order in which the ranges are returned here.
  return mergedRanges(std::move(ranges));
}

// A --format value: text, tsv, csv or jsonl.
RowFormat formatValue(std::string_view text) {
  // The names are matched exactly: "TSV" is refused, whereas encoding names are taken in any case.
  if (text == "text") return RowFormat::kText;
  if (text == "tsv") return RowFormat::kTsv;
  if (text == "csv") return RowFormat::kCsv;
  if (text == "jsonl") return RowFormat::kJsonl;
  throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--format: '%1' is none of text, tsv, csv, jsonl"),
                        {std::string(text)}));
}

// A --range value: START:END or START: in decimal digits, START <= END.
ByteRange rangeValue(std::string_view text) {
  const auto refuse = [&] {
    return UsageError(
        said(QT_TRANSLATE_NOOP("Cli", "--range: '%1' is no range of bytes such as 0:1048576"),
             {std::string(text)}));
  };
  // Like the reader in sessionsValue, but for byte positions: unsigned, and 0 is allowed because
  // it is the first byte of a file. A number that does not fit 64 bits is refused through ec.
  const auto number = [&](std::string_view digits) {
    uint64_t value = 0;
    const bool digitsOnly =
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || !digitsOnly || ec != std::errc() ||
        end != digits.data() + digits.size()) {
      throw refuse();
    }
    return value;
  };
  // Splits at the first colon. A second one ends up in the END part, so "1:2:3" hands "2:3" to
  // number() and is refused for not being all digits.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) throw refuse();
  ByteRange r;
  // START has no default: ":100" gives an empty text, which number() refuses.
  r.start = number(text.substr(0, colon));
  // With "4096:" nothing follows the colon, so r.end keeps its initial value from ByteRange, which
  // stands for an open end, and the comparison below is made against that value.
  if (colon + 1 < text.size()) r.end = number(text.substr(colon + 1));
  // Equal ends pass: since END itself is not part of the range, "5:5" is valid and holds no byte.
  if (r.end < r.start) throw refuse();
  return r;
}

// A --line-ends value: crlf, lf or source.
LineEnds lineEndsValue(std::string_view text) {
  // parseLineEnds answers an unknown word with an empty optional; the message that names the
  // option is added here.
  const std::optional<LineEnds> ends = parseLineEnds(text);
  if (!ends) {
    throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--line-ends: '%1' is none of crlf, lf, source"),
                          {std::string(text)}));
  }
  return *ends;
}

// An --output-encoding value: a supported name or alias in any case.
Encoding outputEncodingValue(std::string_view text) {
  // The list in the message leaves out auto, which --encoding offers: an output has to be given a
  // definite encoding.
  const std::optional<Encoding> e = findEncoding(text);
  if (!e) {
    throw UsageError(
        said(QT_TRANSLATE_NOOP("Cli", "--output-encoding: unknown encoding '%1'; supported: %2"),
             {std::string(text), supportedNames()}));
  }
  return *e;
}

// A whole number in decimal, with at most one sign, from -7 to 7.
int offsetValue(std::string_view text) {
  // from_chars reads a minus sign but not a plus, so a leading plus is taken off first: "+3" is
  // read as "3".
  const std::string_view digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops quietly at the first character it cannot use, so the test of end is what
  // refuses "3x" and "1.5". The test for an empty text comes before digits[0] is looked at, which
  // a lone "+" needs.
  const bool whole = !digits.empty() && digits[0] != '+' && ec == std::errc() &&
                     end == digits.data() + digits.size();
  if (!whole || value < kMinOffset || value > kMaxOffset) {
    throw UsageError(
        said(QT_TRANSLATE_NOOP("Cli", "--offset: '%1' is not a whole number from -7 to 7"),
             {std::string(text)}));
  }
  return value;
}

// A --threads value: a whole number in decimal from 1 to kMaxThreads (256).
unsigned threadsValue(std::string_view text) {
  // from_chars accepts no sign for an unsigned type, so "+4" and "-1" fail without a test of their
  // own. "0" fails the lower bound, "257" the upper one, and a number too large for the type is
  // caught by ec.
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kMaxThreads) {
    throw UsageError(
        said(QT_TRANSLATE_NOOP("Cli", "--threads: '%1' is not a whole number from 1 to 256"),
             {std::string(text)}));
  }
  return value;
}

// "  -s, --start TEXT    start mark": the form help2man reads as an option.
std::string optionLine(const OptionRule& r) {
  std::string line = "  ";
  // Four spaces take the place of "-x, ", so the long names stand in one column whether or not
  // there is a short one.
  line += r.shortName.empty() ? "    " : std::string(r.shortName) + ", ";
  line += r.longName;
  if (!r.value.empty()) line += " " + std::string(r.value);
  // A name too long for the column puts its text on the next line.
  if (line.size() < kHelpColumn) {
    line.append(kHelpColumn - line.size(), ' ');
  } else {
    line += "\n" + std::string(kHelpColumn, ' ');
  }
  // Translated here, at the time of printing; the table holds the source text.
  line += said(r.help);
  line += '\n';
  return line;
}

// Lists the options accepted by at least one command in the mask, each once and in table order. A
// single bit gives one command's options, kAll the whole table.
std::string optionLines(unsigned commands) {
  std::string text;
  for (const OptionRule& r : kOptions) {
    if ((r.commands & commands) != 0) text += optionLine(r);
  }
  return text;
}

// One line of the whole tool's synopsis, without the "Usage: " or "or:" in front, which wholeHelp
// adds.
std::string usageLine(const CommandRule& c) {
  std::string line(kProgram);
  line += ' ';
  line += c.name;
  // "scan" gets three spaces and "export" one, which puts their forms in the same column. Names of
  // seven letters or more, such as "bookmarks", get a single space so that they do not run into
  // what follows.
  line.append(c.name.size() < 7 ? 7 - c.name.size() : 1, ' ');  // the forms line up
  line += c.usage;
  return line;
}

// The texts of the whole tool's help between the synopsis and the options.
constexpr const char* kAbout = QT_TRANSLATE_NOOP(
    "Cli",
    "Cuts a text file into sessions, each beginning at a line that holds the\n"
    "start mark, as the window does.\n"
    "\n"
    "MARKS are any of --start TEXT, --end TEXT, --offset N; CRITERIA one or more\n"
    "of --text TEXT, --empty, --spaces; PROGRESS is --progress or --no-progress.\n");
// wholeHelp puts this straight after kAbout with no empty line between them, so the two read as
// one paragraph and kAbout has to end with a line break.
constexpr const char* kAboutQuery = QT_TRANSLATE_NOOP(
    "Cli",
    "QUERY is any of --not-containing TERM, --ignore-case, --regex, --count; export\n"
    "takes --containing, --not-containing, -i and --regex to write only those\n"
    "sessions. find's exit status follows grep's: 0 a session matched, 1 none did,\n"
    "2 a usage error or a failure.\n");
// Set off by an empty line in front, which wholeHelp adds. The help of --forms in kOptions says
// "see below" and relies on the rules being told in the whole help.
constexpr const char* kAboutForms = QT_TRANSLATE_NOOP(
    "Cli",
    "With --forms each word of a TERM matches every form of that word in the\n"
    "text, as a whole word, in any case, YO as YE: the Russian for \"wife\" finds\n"
    "all its cases, singular and plural, but not \"married\" or \"groom\", which\n"
    "begin alike; \"child\" finds \"children\" and \"man\" finds \"people\", as\n"
    "Russian has them. A word is a run of letters, a hyphen between letters\n"
    "joining it; the words of a TERM of several follow in its order within a\n"
    "line, apart by one or more characters that are neither letters nor digits.\n"
    "The forms come from the Russian spelling dictionary (ru_RU.dic and .aff in\n"
    "$DICPATH, else in /usr/share/hunspell: Debian's hunspell-ru), a word it\n"
    "lacks from Snowball's stemmer; sieveline-cli(1) lists the rules. --forms\n"
    "does not go with --regex. A find that finds no session but would with each\n"
    "TERM typed in the other keyboard layout says so on standard error.\n");

constexpr const char* kNotes = QT_TRANSLATE_NOOP(
    "Cli",
    "Each FILE is handled as if it had been named alone: it gets its own preset,\n"
    "encoding and outputs, all in the one DIR; the options override its preset\n"
    "for every FILE. A FILE that fails is reported and the others go on. With\n"
    "more than one FILE, scan prints \"==> FILE <==\" before each file's table.\n"
    "Two FILEs whose outputs would have the same name are refused before\n"
    "anything is written.\n"
    "\n"
    "Presets fill in the marks, the offset and the encoding by the name of\n"
    "FILE. They are read from $XDG_CONFIG_HOME/sieveline/presets.toml (by\n"
    "default ~/.config/sieveline/presets.toml), then from sieveline/presets.toml\n"
    "under each folder of $XDG_CONFIG_DIRS (by default /etc/xdg); the built-in\n"
    "presets of CCat_DayStory.txt, CCat_Anek.txt and mega1Uni.txt come last.\n"
    "The first preset whose file matches applies: the user's before the\n"
    "system's, both before the built-in ones, and the options over all. A file\n"
    "of two presets, the second for a pattern as the shell reads it:\n"
    "  [[preset]]\n"
    "  file = \"CCat_Digest.txt\"\n"
    "  start = \"Told by\"\n"
    "  end = \"\"              # clears the end mark\n"
    "  offset = 1\n"
    "\n"
    "  [[preset]]\n"
    "  file = \"digest-20\?\?-*.txt\"\n"
    "  start = \"--- Issue\"\n"
    "  end = \"Unsubscribe\"\n"
    "  encoding = \"KOI8-R\"     # instead of detection, unless --encoding says\n"
    "A key left out leaves its setting as it is. A problem in a presets file is\n"
    "reported on standard error with its file and line, and that preset is left\n"
    "out; so is a preset whose mark has no form in the file's encoding.\n"
    "\n"
    "On a terminal, scan, export and clean that take longer than about a second\n"
    "draw a progress line on standard error, erased at the end:\n"
    "  [2/12] digest.txt: 412.0 MiB of 2.0 GiB, 20%, 610.2 MiB/s, 2 s left\n"
    "that is the file's number of all, the bytes read of the bytes to read, the\n"
    "rate and the time left. Export of every session, or of a query's, into one\n"
    "file reads each file once: its total is the file's size. With --sessions or\n"
    "--each it reads it twice (the scan then the sessions), and so does clean\n"
    "(the count then the copy): their total is twice its size. It is never\n"
    "drawn when standard error is no terminal.\n"
    "\n"
    "The source's encoding is detected from its first 64 KiB unless --encoding\n"
    "names it; scan prints the one in effect. Texts are taken in UTF-8 and must\n"
    "have a form in that encoding.\n"
    "\n"
    "The outputs hold the source's bytes, each line ended with CR LF, unless\n"
    "--line-ends or --output-encoding (or the preset keys line_ends and\n"
    "output_encoding) say otherwise. With --line-ends source, each line copied\n"
    "keeps its own ending; the lines export adds, and a last line without one,\n"
    "get the ending of the source's first line that has one (CR LF if none).\n"
    "A character with no form in the output encoding, or invalid UTF-8 in a\n"
    "UTF-8 source, fails the command and names the output's line; nothing is\n"
    "replaced. A UTF-8 byte order mark starting a line is not carried into a\n"
    "single-byte output, and none is added to a UTF-8 one.\n"
    "\n"
    "Exit status:\n"
    "  0        done\n"
    "  1        a file could not be read or written, or no such session; with\n"
    "           several FILEs, any of them failed\n"
    "  2        a usage error; nothing was read or written\n");

constexpr const char* kExamplesHeading = QT_TRANSLATE_NOOP("Cli", "Examples:");
// Not marked for translation and added by wholeHelp without said(), as these are commands to be
// typed as they stand. The doubled backslashes print as single ones.
constexpr std::string_view kExamples =
    "  $ sieveline-cli scan CCat_Anek.txt\n"
    "  $ sieveline-cli show CCat_Anek.txt -n 2 --utf8\n"
    "  $ sieveline-cli list CCat_Anek.txt --utf8\n"
    "  $ sieveline-cli export -s 'Told by' -d out digests/*.txt\n"
    "  $ sieveline-cli export -d out digest-2024-*.txt\n"
    "  $ sieveline-cli presets digest-2024-01.txt\n"
    "  $ sieveline-cli clean CCat_Anek.txt -t Ad --empty -d /tmp\n"
    "  $ sieveline-cli find digests/*.txt --containing wife --containing neighbour -i\n"
    "  $ sieveline-cli find digests/*.txt --regex --containing '\\bwi(fe|ves)\\b' -i --count\n"
    "  $ sieveline-cli find digests/*.txt --forms --containing 'old friend'\n"
    "  $ sieveline-cli find digests/*.txt --any-layout --containing ghbdtn\n"
    "  $ sieveline-cli export CCat_Anek.txt --containing Ad --not-containing car -d out\n";

// "  or:  " lines are what help2man reads as further forms of the synopsis;
// a translation keeps its width, so the forms line up under the first.
constexpr const char* kOr = QT_TRANSLATE_NOOP("Cli", "  or:  ");
// Used by wholeHelp and by commandHelp, so both kinds of help carry the same heading.
constexpr const char* kOptionsHeading = QT_TRANSLATE_NOOP("Cli", "Options:");

// Puts the parts together in a fixed order: synopsis, general text, commands, notes, options,
// examples. The heading lines and empty lines are added here, while the paragraphs bring their own
// final line break.
std::string wholeHelp() {
  std::string text;
  bool first = true;
  for (const CommandRule& c : kCommands) {
    // "Usage: " and "  or:  " are both seven characters wide, which is what keeps the program's
    // name in one column from line to line.
    text += first ? said(QT_TRANSLATE_NOOP("Cli", "Usage: ")) : said(kOr);
    text += usageLine(c) + "\n";
    first = false;
  }
  // These two forms belong to no single command, so they have no row in kCommands and are written
  // out here.
  text += said(kOr) + std::string(kProgram) + " COMMAND --help\n";
  text += said(kOr) + std::string(kProgram) + " --help | --version\n";
  text += "\n";
  text += said(kAbout);
  text += said(kAboutQuery);
  text += "\n" + said(kAboutForms);
  text += "\n" + said(QT_TRANSLATE_NOOP("Cli", "Commands:")) + "\n";
  for (const CommandRule& c : kCommands) {
    // Two spaces and a name padded to 9 put the summary at column 11, the depth of the literal
    // indents in the table: "scan" gets five spaces. "bookmarks" has nine letters and takes the
    // other branch.
    text += "  " + std::string(c.name);
    // A name as long as the column puts its summary under it, where the
    // summaries' next lines go.
    if (c.name.size() < 9)
      text.append(9 - c.name.size(), ' ');
    else
      text += "\n           ";
    text += said(c.summary) + "\n";
  }
  text += "\n";
  text += said(kNotes);
  text += "\n" + said(kOptionsHeading) + "\n";
  text += optionLines(kAll);
  text += "\n";
  text += said(kExamplesHeading) + "\n";
  text += kExamples;
  return text;
}

// Help for one command. c.about ends with a line break, so the pointer to the whole help starts a
// line of its own. The option list includes --help and --version because kAll contains each
// command's bit.
std::string commandHelp(const CommandRule& c) {
  return said(QT_TRANSLATE_NOOP("Cli", "Usage: ")) + std::string(kProgram) + " " +
         std::string(c.name) + " " + std::string(c.ownUsage) + "\n\n" + said(c.about) +
         said(QT_TRANSLATE_NOOP("Cli",
                                "See '%1 --help' for the marks, the outputs and the exit status."),
              {std::string(kProgram)}) +
         "\n\n" + said(kOptionsHeading) + "\n" + optionLines(c.bit);
}

// The options of one command (or of none, before it), as CLI11 holds them.
struct Registered {
  // The App and Option objects belong to the CLI::App that is local to parseArguments, so a
  // Registered must not outlive that call. The rules point into kOptions, which is constant and
  // lasts for the whole run.
  CLI::App* app = nullptr;
  std::vector<std::pair<const OptionRule*, CLI::Option*>> options;
  // Stays null for the options before any command. parseArguments sets it for each command after
  // addOptions, and readValues uses it without a test.
  CLI::Option* files = nullptr;

  // Gives nullptr for an option this command does not take. count and value turn that into 0 and
  // nothing, which lets readValues ask for every option without first looking at the command.
  CLI::Option* find(Opt opt) const {
    for (const auto& [rule, o] : options) {
      if (rule->opt == opt) return o;
    }
    return nullptr;
  }
  // Zero means either not given or not accepted here; readValues treats the two alike.
  size_t count(Opt opt) const {
    const CLI::Option* o = find(opt);
    return o ? o->count() : 0;
  }
  // The last value given, or nothing when the option was not given.
  std::optional<std::string> value(Opt opt) const {
    const CLI::Option* o = find(opt);
    // An empty optional differs from an empty string: "--end=" gives a value that is empty, while
    // leaving --end out gives none.
    if (o == nullptr || o->count() == 0 || o->results().empty()) return std::nullopt;
    return o->results().back();
  }
};

// Registers the options whose mask contains the bit, for the top level or for one command, and
// keeps each beside its table row. The caller must have set the option defaults on the app before
// this, because CLI11 copies them into an option when it is created.
Registered addOptions(CLI::App& app, unsigned bit) {
  Registered reg;
  reg.app = &app;
  for (const OptionRule& r : kOptions) {
    if ((r.commands & bit) == 0) continue;
    // CLI11 takes the spellings as one list with commas, such as "-s,--start"; without a short
    // form the list is the long name alone.
    std::string names = std::string(r.shortName);
    if (!names.empty()) names += ',';
    names += r.longName;
    // expected(1) makes each use of the option take exactly one argument, so a FILE that follows
    // the value is not swallowed by it.
    CLI::Option* o = r.value.empty()
                         ? app.add_flag(names)
                         : app.add_option(names)->type_name(std::string(r.value))->expected(1);
    // Every term given counts, in order.
    if (r.opt == Opt::kContaining || r.opt == Opt::kNotContaining) {
      o->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    o->description(std::string(r.help));
    // Keeping the address is sound because r refers to the table's own element and not to a copy
    // made by the loop.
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
  // Flags expect no items, so their maximum is 0. A name CLI11 does not know also gives false,
  // though the callers have already dealt with that case.
  const auto takesValue = [&app](const std::string& name) {
    const CLI::Option* o = app.get_option_no_throw(name);
    return o != nullptr && o->get_items_expected_max() > 0;
  };
  // Gives the index of the argument that is the value of the option at i; assigning it to i makes
  // the loop step over that argument. With "scan a.txt -s" the option is at index 2 of 3
  // arguments, so there is no value and it is refused.
  const auto valueOf = [&args](size_t i, const std::string& name) {
    if (i + 1 == args.size()) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "%1 needs a value"), {name}));
    }
    return i + 1;
  };
  for (size_t i = from; i < args.size(); ++i) {
    // A copy and not a reference, because the insertion below can move the vector's elements while
    // arg is still in use.
    const std::string arg = args[i];
    // After "--" the rest are operands, so something like "--end=" there is a file name and stays
    // as typed.
    if (arg == "--") return;
    if (arg.starts_with("--")) {
      // Without an equals sign eq is npos and the name is the whole argument.
      const size_t eq = arg.find('=');
      const std::string name = arg.substr(0, eq);
      // An unknown name is left for CLI11 to reject; translate then words the error.
      if (app.get_option_no_throw(name) == nullptr) continue;
      if (!takesValue(name)) {
        if (eq != std::string::npos) {
          // Catches "--empty=yes" and "--empty=" alike, before CLI11 sees them.
          throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "%1 takes no value"), {name}));
        }
      } else if (eq == std::string::npos) {
        // In "--start --end" the second word is the text of the start mark, so it must not be
        // examined as an option itself.
        i = valueOf(i, name);
      } else if (eq + 1 == arg.size()) {
        // "--end=" becomes the two arguments "--end" and "", and the extra step passes over the
        // inserted one. "--end=x" fits none of the branches and is left whole, as CLI11 reads that
        // form itself.
        args[i] = name;
        args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::string());
        ++i;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A run of short options: the first that takes a value takes the rest
      // of the argument, or the next one.
      for (size_t j = 1; j < arg.size(); ++j) {
        // The braces make a string of two characters, the dash and the letter, which is how CLI11
        // is asked for a short option.
        const std::string name = {'-', arg[j]};
        // The rest of a run after an unknown letter cannot be interpreted, so the whole argument
        // is left to CLI11.
        if (app.get_option_no_throw(name) == nullptr) break;
        if (takesValue(name)) {
          // In "-is" the flag -i is passed, then -s takes a value and is last in the run, so the
          // value is the next argument. In "-sTold" the value is "Told", and the loop stops so
          // that its letters are not taken for options.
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
  // ExtrasError means that arguments were left over which nothing accepted. The leftovers are
  // looked for at the command first, since the message can then name it, and at the top level
  // after that.
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    if (command != nullptr && !command->app->remaining().empty()) {
      const std::string arg = command->app->remaining().front();
      // A lone "-" has size 1 and so counts as an argument, not as an option.
      if (arg.size() > 1 && arg[0] == '-') {
        return UsageError(said(QT_TRANSLATE_NOOP("Cli", "unknown option '%1' for %2"),
                               {arg, command->app->get_name()}),
                          which);
      }
      return UsageError(said(QT_TRANSLATE_NOOP("Cli", "unexpected argument '%1'"), {arg}), which);
    }
    if (!top.remaining().empty()) {
      // The first leftover is the one reported. At this level a word without a dash was meant as a
      // command, hence the different message.
      const std::string arg = top.remaining().front();
      if (arg.size() > 1 && arg[0] == '-') {
        return UsageError(said(QT_TRANSLATE_NOOP("Cli", "unknown option '%1'"), {arg}));
      }
      return UsageError(said(QT_TRANSLATE_NOOP("Cli", "unknown command '%1'"), {arg}));
    }
  }
  // Other kinds of parse error, and an ExtrasError with no leftovers found, keep CLI11's own
  // wording.
  return UsageError(e.what(), which);
}

// The values of a parsed command line, checked. Throws UsageError.
void readValues(const Registered& c, Options& o) {
  // The order in which the options are read below matters: several checks look at fields of o that
  // must have been filled before them.
  o.files = c.files->results();
  // presets without a FILE lists the presets, so it alone may go without. "--help" does not get
  // this far, which is why the absence can be an error here.
  if (o.files.empty() && o.command != Command::kPresets) {
    throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "missing FILE")));
  }

  // From here on an option that was not given leaves its field at the initial value, while an
  // empty value that was given is stored.
  if (auto v = c.value(Opt::kStart)) o.startMark = *v;
  if (auto v = c.value(Opt::kEnd)) o.endMark = *v;
  if (auto v = c.value(Opt::kOffset)) o.offset = offsetValue(*v);
  if (auto v = c.value(Opt::kText)) o.delText = *v;
  if (auto v = c.value(Opt::kEncoding)) o.encoding = encodingValue(*v);
  if (auto v = c.value(Opt::kOutDir)) o.outDir = *v;
  // Read after --out-dir, because the conflict between the two is found by looking at o.outDir.
  if (auto v = c.value(Opt::kOutput)) {
    if (o.files.size() > 1) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--output names one file: give one FILE")));
    }
    if (o.outDir) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--output and --out-dir: give one of them")));
    }
    if (v->empty()) throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--output needs a file")));
    o.output = *v;
  }
  if (auto v = c.value(Opt::kLineEnds)) o.lineEnds = lineEndsValue(*v);
  if (auto v = c.value(Opt::kSessions)) o.sessions = sessionsValue(*v);
  if (c.count(Opt::kEach) > 0) {
    if (o.output)
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--each and --output: give one of them")));
    // A set eachName also serves as the sign that --each was given: the checks on --name, --range
    // and --unique test it.
    o.eachName = std::string(kDefaultSessionName);
  }
  // Has to come after --each, as the template replaces the default name stored there and is
  // refused when there is none.
  if (auto v = c.value(Opt::kName)) {
    if (!o.eachName) throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--name goes with --each")));
    if (!isSessionNameTemplate(*v)) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--name: '%1' must hold {n} and no /"), {*v}));
    }
    o.eachName = *v;
  }
  if (auto v = c.value(Opt::kOutputEncoding)) o.outputEncoding = outputEncodingValue(*v);
  if (auto v = c.value(Opt::kThreads)) o.threads = threadsValue(*v);
  o.delEmpty = c.count(Opt::kEmpty) > 0;
  o.delSpaces = c.count(Opt::kSpaces) > 0;

  // Takes the whole list of results, in the order typed, where value() would give just the last
  // one. For a command without these options find gives nullptr and the query stays empty.
  if (const CLI::Option* t = c.find(Opt::kContaining)) o.query.containing = t->results();
  if (const CLI::Option* t = c.find(Opt::kNotContaining)) o.query.notContaining = t->results();
  o.query.ignoreCase = c.count(Opt::kIgnoreCase) > 0;
  o.query.regex = c.count(Opt::kRegex) > 0;
  o.query.forms = c.count(Opt::kForms) > 0;
  o.query.anyLayout = c.count(Opt::kAnyLayout) > 0;
  o.count = c.count(Opt::kCount) > 0;
  o.markRegex = c.count(Opt::kMarkRegex) > 0;
  if (auto v = c.value(Opt::kFormat)) o.format = formatValue(*v);
  // Checked against o.sessions and o.eachName, both of which have been read above.
  if (auto v = c.value(Opt::kRange)) {
    o.range = rangeValue(*v);
    if (o.sessions) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--range and --sessions: give one of them")));
    }
    if (o.eachName) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--range and --each: give one of them")));
    }
  }
  o.unique = c.count(Opt::kUnique) > 0;
  o.repeats = c.count(Opt::kRepeats) > 0;
  if (o.repeats && o.unique) {
    throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--repeats and --unique: give one of them")));
  }
  // The test is on the format in effect, not on whether the option was typed, so "--repeats
  // --format text" is accepted.
  if (o.repeats && o.format != RowFormat::kText) {
    throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--repeats and --format: give one of them")));
  }
  if (o.unique && (o.sessions || o.eachName)) {
    throw UsageError(
        said(QT_TRANSLATE_NOOP("Cli", "--unique goes with neither --sessions nor --each")));
  }
  if (o.count && o.format != RowFormat::kText) {
    throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--count and --format: give one of them")));
  }
  o.follow = c.count(Opt::kFollow) > 0;
  // Two things are tested here, that there is one FILE and that it is not "-". The contents of the
  // file are not looked at while the arguments are read.
  if (o.follow && (o.files.size() != 1 || o.files.front() == "-")) {
    throw UsageError(said(QT_TRANSLATE_NOOP(
        "Cli", "--follow follows one plain FILE: not standard input, not a compressed file")));
  }
  if (o.follow && o.count) {
    throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--follow and --count: give one of them")));
  }
  // The follow prints the plain rows of the whole file as they come.
  if (o.follow && (o.format != RowFormat::kText || o.range || o.unique || o.repeats)) {
    throw UsageError(said(QT_TRANSLATE_NOOP(
        "Cli", "--follow goes with neither --format, --range, --unique nor --repeats")));
  }
  // Covers both lists, since "--containing=" and "--not-containing=" reach this point as empty
  // terms after giveEmptyValues.
  for (const auto& terms : {o.query.containing, o.query.notContaining}) {
    for (const std::string& t : terms) {
      if (t.empty()) throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "a TERM to find is empty")));
    }
  }
  if (o.command == Command::kFind) {
    if (o.query.empty()) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "find needs at least one --containing TERM")));
    }
    o.utf8 = c.count(Opt::kUtf8) > 0;
  }
  // These options alter how terms are matched. Without a term they would be ignored in silence, so
  // they are refused instead.
  if (o.query.empty() && (o.query.ignoreCase || o.query.regex)) {
    throw UsageError(said(
        QT_TRANSLATE_NOOP("Cli", "-i and --regex need a --containing or --not-containing TERM")));
  }
  if (o.query.empty() && (o.query.forms || o.query.anyLayout)) {
    throw UsageError(said(QT_TRANSLATE_NOOP(
        "Cli", "--forms and --any-layout need a --containing or --not-containing TERM")));
  }
  // Forms and layouts are worked out from words, which a pattern does not consist of, so the two
  // ways of reading a TERM cannot be combined.
  if (o.query.regex && (o.query.forms || o.query.anyLayout)) {
    throw UsageError(said(
        QT_TRANSLATE_NOOP("Cli", "--forms and --any-layout take words, not --regex patterns")));
  }

  if (o.command == Command::kShow) {
    // The sum is 0 when none is given and at least 2 when two are combined; both are refused, so
    // exactly one choice is in force below.
    const size_t picks = c.count(Opt::kFirst) + c.count(Opt::kLast) + c.count(Opt::kSession);
    if (picks != 1) {
      throw UsageError(
          said(QT_TRANSLATE_NOOP("Cli", "show needs exactly one of --first, --last, --session")));
    }
    // --first has no branch of its own: o.pick keeps its initial value for it.
    if (c.count(Opt::kLast) > 0) o.pick = Pick::kLast;
    if (auto v = c.value(Opt::kSession)) {
      o.pick = Pick::kNumber;
      // Passed on as typed. Unlike the numbers of --offset and --threads it is not converted or
      // checked for range here.
      o.sessionNumber = *v;
    }
    o.raw = c.count(Opt::kRaw) > 0;
    if (c.count(Opt::kUtf8) > 0 && o.raw) {
      throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--utf8 and --raw: give one of them")));
    }
  }
  if (o.command == Command::kShow || o.command == Command::kList || o.command == Command::kFind ||
      o.command == Command::kBookmarks)
    o.utf8 = c.count(Opt::kUtf8) > 0;
  o.bookmarked = c.count(Opt::kBookmarked) > 0;
  // Both options choose which sessions export writes, so together they would leave two competing
  // selections.
  if (o.bookmarked && o.sessions) {
    throw UsageError(
        said(QT_TRANSLATE_NOOP("Cli", "--bookmarked and --sessions: give one of them")));
  }

  // Of --progress and --no-progress, and of --presets and --no-presets,
  // the last given wins.
  const CLI::Option* progress = c.find(Opt::kProgress);
  // Any of these four pointers is null when the command lacks the option, as with the progress
  // pair for show. An entry of the parse order is a real option, so a null pointer matches none of
  // them.
  const CLI::Option* noProgress = c.find(Opt::kNoProgress);
  const CLI::Option* presets = c.find(Opt::kPresets);
  const CLI::Option* noPresets = c.find(Opt::kNoPresets);
  // The entries come in the order of the command line and later ones overwrite earlier ones:
  // "--progress --no-progress" ends as kNever. The counts alone could not tell which came last.
  for (const CLI::Option* given : c.app->parse_order()) {
    if (given == progress) o.progress = ProgressChoice::kAlways;
    if (given == noProgress) o.progress = ProgressChoice::kNever;
    // The value may be dereferenced without a test because the option is in the parse order and
    // therefore was given.
    if (given == presets) o.presets = {PresetSources::Kind::kFile, *c.value(Opt::kPresets)};
    if (given == noPresets) o.presets = {PresetSources::Kind::kNone, {}};
  }
  // Tested after the loop so that it applies to the choice that won: "--presets= --no-presets" is
  // accepted.
  if (o.presets.kind == PresetSources::Kind::kFile && o.presets.path.empty()) {
    throw UsageError(said(QT_TRANSLATE_NOOP("Cli", "--presets needs a file")));
  }
}

}  // namespace

// Replaces the open end that sessionsValue left with the real number of sessions, once that is
// known. With a total of 450, 300- becomes 300 to 450. Only the last range is examined, so the
// list must be in rising order; an empty list and closed ranges come back unchanged.
std::vector<SessionRange> upToTheLast(std::vector<SessionRange> ranges, int64_t total) {
  if (!ranges.empty() && ranges.back().last == kToTheLast) {
    // With a total of 200, 300- becomes 300 to 300 and not 300 to 200. The range is never reversed
    // and still names a session beyond the end.
    ranges.back().last = std::max(ranges.back().first, total);
  }
  return ranges;
}

std::string commandName(Command command) { return std::string(ruleOf(command).name); }

// Without a command this is the help of the whole tool. The argument fits Options::helpFor, which
// parseArguments sets when --help follows a command.
std::string helpText(std::optional<Command> command) {
  return command ? commandHelp(ruleOf(*command)) : wholeHelp();
}

// Returns the options or throws UsageError, with the command attached when one was recognised.
// Requests for help and for the version return early with the other fields unset, so a caller has
// to look at helpFor and command before using the rest.
Options parseArguments(int argc, const char* const* argv) {
  // Leaves out the program's name. The max keeps the end from lying before the beginning when argc
  // is 0, which gives an empty list.
  std::vector<std::string> args(argv + 1, argv + std::max(argc, 1));
  if (args.empty()) throw UsageError(said(kMissingCommand));

  CLI::App app("", std::string(kProgram));
  // The help texts are this tool's own, in the form help2man reads.
  app.set_help_flag();
  // Set before any option or subcommand is added: CLI11 gives these defaults to options as they
  // are created and hands them down to subcommands when those are added.
  app.option_defaults()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)  // the last given wins
      ->disable_flag_override();                               // "--empty=yes" is refused
  app.require_subcommand(0, 1);  // after the command, a command name is a FILE
  // Before a command just --help and --version are registered, so "--start x scan" is refused.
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
      // show prints from one file, so a second FILE is left over and translate reports it as an
      // unexpected argument.
      reg.files->expected(1);
    } else if (c.command == Command::kPresets) {
      reg.files->expected(1);  // and not required
    } else {
      // The upper bound is CLI11's own largest count, in effect no limit. FILEs may also stand
      // apart, with options between them.
      reg.files->expected(1, CLI::detail::expected_max_vector_size)->allow_extra_args();
    }
    commands.push_back(reg);
  }

  const Registered* command = nullptr;
  std::optional<Command> which;
  // Pointers into commands are taken here, after the vector is complete; taken while it was still
  // growing they could be left dangling. The command is looked for in the first argument alone, so
  // a file called "list" after "scan" is no command.
  for (size_t k = 0; k < commands.size(); ++k) {
    if (args[0] == kCommands[k].name) {
      command = &commands[k];
      which = kCommands[k].command;
      try {
        // Must run before the parse, because CLI11 would take the argument after "--end=" as its
        // value, and before the list is reversed, because it looks for a value behind its option.
        // The 1 passes over the command's name.
        giveEmptyValues(args, 1, *command->app);
      } catch (const UsageError& e) {
        // giveEmptyValues does not know which command it works for, so the same text is thrown
        // again with the command added.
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
  // Returned untouched: the initial values of Options, with helpFor empty, stand for the help of
  // the whole tool. Asked before --version, so help wins when both are given.
  if (top.count(Opt::kHelp) > 0) return o;
  if (top.count(Opt::kVersion) > 0) {
    o.command = Command::kVersion;
    return o;
  }
  // Without a command --help and --version are the only complete requests, and both have been
  // answered above.
  if (command == nullptr) throw UsageError(said(kMissingCommand));
  const Registered& c = *command;
  // Looked at before readValues, so "clean --help" works without a FILE and a bad value beside
  // --help is not complained about.
  if (c.count(Opt::kHelp) > 0) {
    o.helpFor = which;
    return o;
  }
  if (c.count(Opt::kVersion) > 0) {
    o.command = Command::kVersion;
    return o;
  }
  // Set before readValues, which decides by o.command whether a FILE is required and which checks
  // apply. which has a value here because it is set together with command.
  o.command = *which;
  try {
    readValues(c, o);
  } catch (const UsageError& e) {
    // The converters and checks throw without a command; adding it here spares them from having to
    // be told which one it is.
    throw UsageError(e.what(), which);
  }
  return o;
}

}  // namespace sieve::cli
