// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/builtin_presets.h"

#include <array>

namespace sieve {
namespace {

// The marks as text: each command puts them into the source's encoding, so
// they apply in every encoding (in Windows-1251 they are the bytes the
// presets always had).
const std::array<Preset, 3> kPresets = {{
    {"CCat_DayStory.txt", "Рассказал(а)", "", std::nullopt},  // the а in brackets is Cyrillic
    {"CCat_Anek.txt", "   Реклама     ", "Как вам этот выпуск", 1},
    {"mega1Uni.txt", "{Словарь ударений}", "{Пользовательское соглашение}", 1},
}};

}  // namespace

std::span<const Preset> presets() { return kPresets; }

}  // namespace sieve
