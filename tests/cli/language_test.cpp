// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's language: Russian on a Russian desktop, today's English in every
// other locale, and the data the same in both.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "tests/cli/cli_support.h"

namespace sieve {
namespace {

using namespace cli_testing;

// On a Russian desktop the tool speaks Russian: its help, its usage errors,
// its failures and closing messages; what scripts read stays as it is.
const Locale kRussianDesktop = {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG=ru_RU.UTF-8"};

TEST(CliLanguage, ARussianDesktopGetsRussianTextsAndTheSameData) {
  Tool t;
  t.source(joinLines(kDigest));
  auto both = [&t](const Args& args) {
    return std::pair{runCli(t.dir.path(), args, {}, {"LC_ALL=C"}),
                     runCli(t.dir.path(), args, {}, kRussianDesktop)};
  };
  // The scan's table and a session's text are data.
  for (const Args& args : {Args{"scan", "src.txt", "-s", "#S"},
                           Args{"show", "src.txt", "-s", "#S", "-n", "2", "--utf8"}}) {
    const auto [english, russian] = both(args);
    EXPECT_EQ(russian.status, 0);
    EXPECT_EQ(russian.out, english.out) << args[0];
    EXPECT_EQ(russian.err, "");
  }
  auto [english, russian] = both({"export", "src.txt", "-s", "#S"});
  EXPECT_EQ(russian.status, 0);
  EXPECT_EQ(russian.out, "Файл «src.txt» отфильтрован и сохранён как «src_fil.txt» !!!\n");

  std::tie(english, russian) = both({"show", "src.txt", "-s", "#S", "-n", "9"});
  EXPECT_EQ(russian.status, english.status);
  EXPECT_EQ(russian.err, "sieveline-cli: Такой сессии нет !!! (в src.txt сессий: 4)\n");
  std::tie(english, russian) = both({"scan", "gone.txt", "-s", "#S"});
  EXPECT_EQ(russian.status, 1);
  EXPECT_EQ(russian.err, "sieveline-cli: gone.txt: Файл не найден.\n");
  std::tie(english, russian) = both({"scan", "-s", "#S"});
  EXPECT_EQ(russian.status, 2);
  EXPECT_EQ(russian.err,
            "sieveline-cli: не указан FILE\n"
            "По команде «sieveline-cli scan --help» можно получить дополнительную информацию.\n");
  std::tie(english, russian) = both({"scan", "src.txt", "-s", "#S", "--offset", "x"});
  EXPECT_EQ(russian.status, 2);
  EXPECT_TRUE(russian.err.starts_with("sieveline-cli: --offset: «x» — не целое число от -7 до 7\n"))
      << russian.err;

  // The refusals of the command line, each in Russian as the English says it.
  const std::pair<Args, std::string> refusals[] = {
      {{"find", "src.txt", "-s", "#S"}, "для find нужен хотя бы один --containing TERM"},
      {{"export", "src.txt", "-s", "#S", "-i"},
       "для -i и --regex нужен --containing или --not-containing TERM"},
      {{"scan", "src.txt", "-s", "#S", "--presets="}, "для --presets нужен файл"},
  };
  for (const auto& [args, line] : refusals) {
    std::tie(english, russian) = both(args);
    EXPECT_EQ(russian.status, 2) << line;
    EXPECT_TRUE(russian.err.starts_with("sieveline-cli: " + line + "\n")) << russian.err;
  }
  std::tie(english, russian) = both({"export", "src.txt", "-s", "#S", "-o", "-"});
  EXPECT_EQ(russian.status, 0);
  EXPECT_EQ(russian.err, "Файл «src.txt» отфильтрован и выведен на стандартный вывод !!!\n");

  std::tie(english, russian) = both({"--help"});
  EXPECT_EQ(russian.status, 0);
  EXPECT_TRUE(russian.out.starts_with("Использование: sieveline-cli scan   FILE..."))
      << russian.out;
  EXPECT_NE(russian.out.find("\n  -s, --start TEXT    метка начала\n"), std::string::npos);
  // The forms of the synopsis still line up under the first.
  EXPECT_NE(russian.out.find("\n          или: sieveline-cli show   FILE"), std::string::npos);
}

TEST(CliLanguage, EveryOtherLocaleGetsTodaysEnglish) {
  Tool t;
  t.source(joinLines(kDigest));
  const Args runs[] = {
      {"--help"},
      {"export", "--help"},
      {"export", "src.txt", "-s", "#S"},
      {"scan", "gone.txt", "-s", "#S"},
      {"scan", "src.txt", "-s", "#S", "--bogus"},
      {"clean", "src.txt"},
  };
  const Locale english[] = {
      {"LC_ALL=C", "LANG=ru_RU.UTF-8"},
      {"LC_ALL=POSIX", "LANGUAGE=ru"},
      {"LC_ALL", "LC_MESSAGES", "LANG=C.UTF-8", "LANGUAGE=ru"},
      {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG=en_US.UTF-8"},
      {"LC_ALL", "LC_MESSAGES", "LANG=ru_RU.UTF-8", "LANGUAGE=en"},
      {"LC_ALL=de_DE.UTF-8", "LANGUAGE"},
  };
  for (const Args& args : runs) {
    const Result today = runCli(t.dir.path(), args, {}, {"LC_ALL=C"});
    EXPECT_EQ(today.out.find("\xD0"), std::string::npos);
    for (const Locale& locale : english) {
      const Result r = runCli(t.dir.path(), args, {}, locale);
      EXPECT_EQ(r.status, today.status) << args[0] << " under " << locale[0];
      EXPECT_EQ(r.out, today.out) << args[0] << " under " << locale[0];
      EXPECT_EQ(r.err, today.err) << args[0] << " under " << locale[0];
    }
  }
  // Outside the C locale LANGUAGE may pick Russian, and LC_MESSAGES comes
  // before LANG.
  for (const Locale& locale : {Locale{"LC_ALL", "LANG=en_US.UTF-8", "LANGUAGE=ru"},
                               Locale{"LC_ALL", "LANGUAGE", "LANG=C", "LC_MESSAGES=ru_RU.UTF-8"}}) {
    const Result r = runCli(t.dir.path(), {"--help"}, {}, locale);
    EXPECT_TRUE(r.out.starts_with("Использование:")) << locale.back();
  }
}

}  // namespace
}  // namespace sieve
