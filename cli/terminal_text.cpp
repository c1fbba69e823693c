// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal_text.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <string>

namespace sieve::cli {
namespace {

// glibc's names of the sets beside the tool's own.
struct SetName {
  const char* codeset;
  Encoding encoding;
};
constexpr SetName kSets[] = {
    {"UTF-8", Encoding::kUtf8},           {"CP1251", Encoding::kWindows1251},
    {"KOI8-R", Encoding::kKoi8R},         {"KOI8-U", Encoding::kKoi8U},
    {"IBM866", Encoding::kIbm866},        {"CP866", Encoding::kIbm866},
    {"ISO-8859-5", Encoding::kIso8859_5}, {"MAC-CYRILLIC", Encoding::kMacCyrillic},
};

}  // namespace

std::optional<Encoding> localeEncoding() {
  // A locale object of its own: the process's locale stays "C" for the
  // engine's byte rules.
  const locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  // Fails, for one, when the environment names a locale that is not installed.
  if (loc == static_cast<locale_t>(nullptr)) return std::nullopt;
  // Copied, because the returned pointer may not outlive the locale object freed next.
  const std::string set = ::nl_langinfo_l(CODESET, loc);
  ::freelocale(loc);
  for (const SetName& s : kSets) {
    if (set == s.codeset) return s.encoding;
  }
  if (std::optional<Encoding> e = findEncoding(set)) return e;
  return std::nullopt;
}

bool writesToTerminal(std::FILE* out) {
  const int fd = ::fileno(out);
  // A stream without a descriptor gives -1, and standard output is asked about instead.
  return ::isatty(fd >= 0 ? fd : STDOUT_FILENO) == 1;
}

bool standardOutputWritable() {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  // F_GETFL gives -1 on a closed descriptor. O_RDONLY is no bit to test for, so the access mode is
  // masked out and compared: O_WRONLY | O_APPEND leaves O_WRONLY and passes.
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

std::optional<Encoding> viewEncoding(std::FILE* out, bool utf8, bool raw) {
  if (utf8) return Encoding::kUtf8;
  // `utf8` has already won over `raw` here; the locale counts only for a terminal, so piped output
  // gets no encoding.
  if (raw || !writesToTerminal(out)) return std::nullopt;
  return localeEncoding();
}

}  // namespace sieve::cli
