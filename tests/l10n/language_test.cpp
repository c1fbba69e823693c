// SPDX-License-Identifier: GPL-3.0-or-later
// The rule that picks the language of the messages from the environment.
#include <gtest/gtest.h>

#include "l10n/language.h"

namespace sieve::l10n {
namespace {

struct Case {
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* language;
  const char* expected;
};

TEST(MessageLanguage, FollowsTheLocaleAsTheMessageCataloguesDo) {
  const Case cases[] = {
      // Nothing set, or the C locale in any of its names: English, whatever
      // LANGUAGE says.
      {nullptr, nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, nullptr, "ru", ""},
      {"C", nullptr, "ru_RU.UTF-8", "ru", ""},
      {"POSIX", nullptr, "ru_RU.UTF-8", nullptr, ""},
      {"C.UTF-8", nullptr, nullptr, "ru", ""},
      {nullptr, nullptr, "C.utf8", "ru:en", ""},
      {nullptr, "C", "ru_RU.UTF-8", nullptr, ""},
      // The first of LC_ALL, LC_MESSAGES, LANG that is set and not empty.
      {nullptr, nullptr, "ru_RU.UTF-8", nullptr, "ru"},
      {"", "", "ru_RU.UTF-8", "", "ru"},
      {nullptr, "ru_RU.UTF-8", "C", nullptr, "ru"},
      {"ru_UA.UTF-8", "en_GB.UTF-8", "C", nullptr, "ru"},
      {"en_US.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", nullptr, ""},
      {nullptr, nullptr, "ru", nullptr, "ru"},
      {nullptr, nullptr, "ru_RU@euro", nullptr, "ru"},
      // A language the program has no texts in is English.
      {nullptr, nullptr, "de_DE.UTF-8", nullptr, ""},
      {nullptr, nullptr, "rue_UA", nullptr, ""},
      // Outside the C locale, LANGUAGE picks: its first entry the program
      // speaks, English included; none of them leaves English.
      {nullptr, nullptr, "en_US.UTF-8", "ru", "ru"},
      {nullptr, nullptr, "de_DE.UTF-8", "de:ru_RU:en", "ru"},
      {nullptr, nullptr, "ru_RU.UTF-8", "en", ""},
      {nullptr, nullptr, "ru_RU.UTF-8", "en_GB:ru", ""},
      {nullptr, nullptr, "ru_RU.UTF-8", "de:fr", ""},
      {nullptr, nullptr, "ru_RU.UTF-8", "::ru", "ru"},
  };
  for (const Case& c : cases) {
    auto shown = [](const char* v) {
      return v == nullptr ? std::string("(unset)") : "'" + std::string(v) + "'";
    };
    EXPECT_EQ(messageLanguage(c.lcAll, c.lcMessages, c.lang, c.language), c.expected)
        << "LC_ALL=" << shown(c.lcAll) << " LC_MESSAGES=" << shown(c.lcMessages)
        << " LANG=" << shown(c.lang) << " LANGUAGE=" << shown(c.language);
  }
}

}  // namespace
}  // namespace sieve::l10n
