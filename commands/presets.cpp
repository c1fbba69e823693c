/*
 * Holds a fixed table of mark presets keyed by file name, and serves it whole or by a linear
 * lookup.
 */
#include "commands/presets.h"

#include <array>

namespace sieve {
namespace {

// The marks are spelled as Windows-1251 bytes, so their value doesn't depend on this source's own
// encoding.
const std::array<Preset, 3> kPresets = {{
    {"CCat_DayStory.txt",
     "\xd0\xe0\xf1\xf1\xea\xe0\xe7\xe0\xeb(\xe0)",  // Рассказал(а), Cyrillic а
     "", std::nullopt},
    {"CCat_Anek.txt",
     "   \xd0\xe5\xea\xeb\xe0\xec\xe0     ",  // "   Реклама     "
     "\xca\xe0\xea \xe2\xe0\xec \xfd\xf2\xee\xf2 \xe2\xfb\xef\xf3\xf1\xea",  // Как вам этот выпуск
     1},
    {"mega1Uni.txt",
     "{\xd1\xeb\xee\xe2\xe0\xf0\xfc \xf3\xe4\xe0\xf0\xe5\xed\xe8\xe9}",  // {Словарь ударений}
     "{\xcf\xee\xeb\xfc\xe7\xee\xe2\xe0\xf2\xe5\xeb\xfc\xf1\xea\xee\xe5 "
     "\xf1\xee\xe3\xeb\xe0\xf8\xe5\xed\xe8\xe5}",  // {Пользовательское соглашение}
     1},
}};

}  // namespace

std::span<const Preset> presets() { return kPresets; }

// The match is exact, case included; the result points into the static table, so callers must not
// free it.
const Preset* findPreset(std::string_view fileNamePart) {
  for (const Preset& p : kPresets) {
    if (p.fileName == fileNamePart) return &p;
  }
  return nullptr;
}

}  // namespace sieve
