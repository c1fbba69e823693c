// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/word_form_rules.h"

#include <array>

namespace sieve::forms {
namespace {

// The endings are compared with ё as е, as the dictionary's words are:
// written with е only.
using E = std::u32string_view;

// Hard masculine nouns (стол, сон, отец, брат / братья).
constexpr std::array<E, 1> kMascLemma{U""};
constexpr std::array<E, 18> kMasc{U"",   U"а",  U"у",   U"ом",  U"ем",   U"е",
                                  U"ы",  U"и",  U"ов",  U"ев",  U"ам",   U"ами",
                                  U"ах", U"ья", U"ьев", U"ьям", U"ьями", U"ьях"};
// Nouns in -а (жена, кошка, сестра).
constexpr std::array<E, 1> kFemLemma{U"а"};
constexpr std::array<E, 11> kFem{U"а",  U"ы", U"и",  U"е",   U"у", U"ой",
                                 U"ою", U"",  U"ам", U"ами", U"ах"};
// Nouns in -я (неделя, кухня, армия).
constexpr std::array<E, 1> kFemSoftLemma{U"я"};
constexpr std::array<E, 11> kFemSoft{U"я", U"и", U"е",  U"ю",   U"ей", U"ею",
                                     U"ь", U"й", U"ям", U"ями", U"ях"};
// Neuter nouns in -о (окно, письмо, слово, дерево / деревья).
constexpr std::array<E, 1> kNeutLemma{U"о"};
constexpr std::array<E, 14> kNeut{U"о",   U"а",  U"у",  U"ом",  U"е",   U"",     U"ам",
                                  U"ами", U"ах", U"ья", U"ьев", U"ьям", U"ьями", U"ьях"};
// Neuter nouns in -е (поле, здание, море).
constexpr std::array<E, 1> kNeutSoftLemma{U"е"};
constexpr std::array<E, 11> kNeutSoft{U"е",  U"я",  U"ю",   U"ем", U"и", U"й",
                                      U"ей", U"ям", U"ями", U"ях", U"ий"};
// Masculine nouns in -ь (день, конь, путь).
constexpr std::array<E, 1> kSoftLemma{U"ь"};
constexpr std::array<E, 10> kSoft{U"ь", U"я", U"ю", U"ем", U"е", U"и", U"ей", U"ям", U"ями", U"ях"};
// Feminine nouns in -ь (любовь, мать, дочь, ночь).
constexpr std::array<E, 9> kFemSoftSign{U"ь",   U"и",  U"ью",  U"ей", U"ям",
                                        U"ями", U"ях", U"ьми", U"ам"};
// Nouns in -й (музей, герой).
constexpr std::array<E, 1> kJotLemma{U"й"};
constexpr std::array<E, 10> kJot{U"й", U"я", U"ю", U"ем", U"е", U"и", U"ев", U"ям", U"ями", U"ях"};
// Nouns in -мя (время, имя, знамя): the plural is an entry of its own
// class.
constexpr std::array<E, 1> kMyaLemma{U"мя"};
constexpr std::array<E, 8> kMya{U"мя",  U"мени",  U"менем",  U"мена",
                                U"мен", U"менам", U"менами", U"менах"};
// A plural as its own entry (окна, имена; жёны, сны; деньги, дети, люди,
// матери).
constexpr std::array<E, 1> kPluralLemma{U"ы"};
constexpr std::array<E, 7> kPlural{U"ы", U"", U"ов", U"ей", U"ам", U"ами", U"ах"};
constexpr std::array<E, 2> kNeutPluralLemma{U"а", U"я"};
constexpr std::array<E, 8> kNeutPlural{U"а", U"я", U"", U"ам", U"ами", U"ах", U"ям", U"ями"};
constexpr std::array<E, 1> kSoftPluralLemma{U"и"};
constexpr std::array<E, 12> kSoftPlural{U"и",   U"",   U"ов", U"ев",  U"ей", U"ам",
                                        U"ами", U"ах", U"ям", U"ями", U"ях", U"ьми"};

constexpr std::array kParadigms{
    Paradigm{"masculine", kMascLemma, kMasc, kVowelDrops, true},
    Paradigm{"in -a", kFemLemma, kFem, kVowelComes, false},
    Paradigm{"in -ja", kFemSoftLemma, kFemSoft, kVowelComes, false},
    Paradigm{"neuter in -o", kNeutLemma, kNeut, kVowelComes, false},
    Paradigm{"neuter in -e", kNeutSoftLemma, kNeutSoft, kNoChange, false},
    Paradigm{"masculine in -soft sign", kSoftLemma, kSoft, kVowelDrops, false},
    Paradigm{"feminine in -soft sign", kSoftLemma, kFemSoftSign, kVowelDrops | kErStem, false},
    Paradigm{"in -j", kJotLemma, kJot, kNoChange, false},
    Paradigm{"in -mja", kMyaLemma, kMya, kPluralApart, false},
    Paradigm{"plural in -a", kNeutPluralLemma, kNeutPlural, kVowelComes | kPluralEntry, false},
    Paradigm{"plural in -y", kPluralLemma, kPlural, kVowelComes | kPluralEntry, false},
    Paradigm{"plural in -i", kSoftPluralLemma, kSoftPlural, kVowelComes | kErStem | kPluralEntry,
             false},
};

// Suppletion and other stems no rule makes: the rows are joined whole.
constexpr std::array<E, 2> kChild{U"ребёнок", U"дети"};
constexpr std::array<E, 2> kPerson{U"человек", U"люди"};
constexpr std::array<E, 3> kFriend{U"друг", U"друзья", U"друзей"};
constexpr std::array<E, 3> kSon{U"сын", U"сыновья", U"сыновей"};
constexpr std::array<E, 3> kMaster{U"хозяин", U"хозяева", U"хозяев"};
constexpr std::array<E, 3> kFlower{U"цветок", U"цветы", U"цветов"};
constexpr std::array<E, 3> kEar{U"ухо", U"уши", U"ушей"};
constexpr std::array<E, 3> kSky{U"небо", U"небеса", U"небес"};
constexpr std::array<E, 3> kWonder{U"чудо", U"чудеса", U"чудес"};
constexpr std::array<E, 13> kGo{U"идти", U"иду",   U"идёшь", U"идёт", U"идём", U"идёте", U"идут",
                                U"иди",  U"идите", U"идя",   U"шёл",  U"шла",  U"шедший"};
constexpr std::array<E, 7> kWant{U"хотеть", U"хочу",   U"хочешь", U"хочет",
                                 U"хотим",  U"хотите", U"хотят"};
constexpr std::array<E, 10> kEat{U"есть",  U"ем",   U"ешь", U"ест", U"едим",
                                 U"едите", U"едят", U"ел",  U"ела", U"ешьте"};
constexpr std::array<E, 2> kCan{U"мочь", U"мог"};
constexpr std::array<E, 5> kLie{U"лечь", U"лёг", U"легла", U"ляг", U"лягте"};
constexpr std::array kIrregular{
    IrregularRow{RowKind::kDeclined, kChild},  IrregularRow{RowKind::kDeclined, kPerson},
    IrregularRow{RowKind::kDeclined, kFriend}, IrregularRow{RowKind::kDeclined, kSon},
    IrregularRow{RowKind::kDeclined, kMaster}, IrregularRow{RowKind::kDeclined, kFlower},
    IrregularRow{RowKind::kDeclined, kEar},    IrregularRow{RowKind::kDeclined, kSky},
    IrregularRow{RowKind::kDeclined, kWonder}, IrregularRow{RowKind::kVerb, kGo},
    IrregularRow{RowKind::kVerb, kWant},       IrregularRow{RowKind::kVerb, kEat},
    IrregularRow{RowKind::kVerb, kCan},        IrregularRow{RowKind::kVerb, kLie}};

// The verbs of going with a prefix (пойти, прийти, найти, выйти, подойти):
// the prefix and these endings, the present with -йд-, or -д- after при-
// (пойду, приду), the past with -ш- (пошёл, вышел).
constexpr std::array<E, 20> kGoingEndings{
    U"йду",  U"йдёшь", U"йдёт", U"йдём", U"йдёте", U"йдут", U"йди",  U"йдите", U"йдя", U"ду",
    U"дёшь", U"дёт",   U"дём",  U"дёте", U"дут",   U"ди",   U"дите", U"шёл",   U"шла", U"шедший"};
constexpr StemRule kGoing{U"йти", kGoingEndings};

constexpr std::array<E, 6> kVerb{U"ть", U"ти", U"чь", U"ться", U"тись", U"чься"};
constexpr std::array<E, 6> kVerbForm{U"шь", U"шься", U"л", U"ла", U"лся", U"лась"};
constexpr std::array<E, 4> kBareVerb{U"ти", U"ться", U"тись", U"чься"};
constexpr std::array<E, 4> kAdjective{U"ого", U"его", U"ыми", U"ими"};

}  // namespace

std::span<const Paradigm> paradigms() { return kParadigms; }
std::span<const IrregularRow> irregularWords() { return kIrregular; }
const StemRule& goingVerbs() { return kGoing; }
std::span<const std::u32string_view> verbEndings() { return kVerb; }
std::span<const std::u32string_view> verbFormMarks() { return kVerbForm; }
std::span<const std::u32string_view> bareVerbEndings() { return kBareVerb; }
std::span<const std::u32string_view> adjectiveMarks() { return kAdjective; }

}  // namespace sieve::forms
