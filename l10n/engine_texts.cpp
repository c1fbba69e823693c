// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's English texts, marked here for lupdate: the engine is Qt-free
// and composes its texts in English; the front ends look each wording up in
// the context "Engine" (translations.h). A wording holds %1, %2, ... where
// the engine sets in a value (a file name, a typed text, a number). The
// l10n tests check that every text the engine makes has its entry here.
#include <QtGlobal>

#include "l10n/engine_texts.h"

namespace sieve::l10n {

// Builds the table of the engine's message wordings, which engineTexts() hands out whole. At run
// time QT_TRANSLATE_NOOP yields just its second argument, so each element is a plain English
// string; the context serves lupdate's scan of the source. The English wording is itself the
// lookup key, compared in full: a changed space or exclamation mark makes another key, and that
// message shows in English until the translation files follow. Placeholders belong to the key too,
// so a wording is looked up before its values go in. Adjacent literals join into one key. In "%1 :
// %2%" the last percent sign is plain text after the second value.
const char* const kEngineTexts[] = {
    // The notices.
    QT_TRANSLATE_NOOP("Engine", "Please input START MARK first !!!"),
    QT_TRANSLATE_NOOP("Engine", "There was the first session !!!"),
    QT_TRANSLATE_NOOP("Engine", "There was the last session !!!"),
    QT_TRANSLATE_NOOP("Engine", "This session not exist !!!"),
    QT_TRANSLATE_NOOP("Engine", "What the hell shall I do with the file ?!!!"),
    // The closing messages and the progress caption.
    QT_TRANSLATE_NOOP("Engine", "File \"%1\" was successfully filtered and saved as \"%2\" !!!"),
    QT_TRANSLATE_NOOP("Engine",
                      "All lines from File \"%1\" containing \"%2\" were successfully deleted, "
                      "new file was created and saved as \"%3\" !!!"),
    QT_TRANSLATE_NOOP("Engine", "Proceeding file %1 : %2%"),
    QT_TRANSLATE_NOOP("Engine",
                      "File \"%1\" was split into %2 files, one a session: \"%3\" to \"%4\" !!!"),
    QT_TRANSLATE_NOOP("Engine", "File \"%1\" holds no session: no file was written !!!"),
    QT_TRANSLATE_NOOP("Engine", "%1 of the files were written before the failure"),
    QT_TRANSLATE_NOOP("Engine", "no line holds the start mark"),
    QT_TRANSLATE_NOOP("Engine", "%1: no line holds the start mark; the export holds no session"),
    // The failures.
    QT_TRANSLATE_NOOP("Engine", "File not found"),
    QT_TRANSLATE_NOOP("Engine", "Invalid filename"),
    QT_TRANSLATE_NOOP("Engine", "Too many open files"),
    QT_TRANSLATE_NOOP("Engine", "File access denied"),
    QT_TRANSLATE_NOOP("Engine", "Read beyond end of file"),
    QT_TRANSLATE_NOOP("Engine", "Disk full"),
    QT_TRANSLATE_NOOP("Engine", "Invalid numeric input"),
    QT_TRANSLATE_NOOP("Engine", "The new file would overwrite the source file"),
    QT_TRANSLATE_NOOP("Engine", "The source file changed while it was read"),
    QT_TRANSLATE_NOOP("Engine", "Not a regular file"),
    QT_TRANSLATE_NOOP("Engine", "Out of memory"),
    QT_TRANSLATE_NOOP("Engine", "The current folder cannot be found"),
    QT_TRANSLATE_NOOP("Engine", "File too large"),
    QT_TRANSLATE_NOOP("Engine", "Broken pipe"),
    QT_TRANSLATE_NOOP("Engine", "The folder for temporary files (TMPDIR) is not a folder"),
    QT_TRANSLATE_NOOP("Engine", "I/O error %1"),
    QT_TRANSLATE_NOOP("Engine", "The text \"%1\" has no form in %2"),
    QT_TRANSLATE_NOOP("Engine", "Line %1: the character \"%2\" (U+%3) has no form in %4"),
    QT_TRANSLATE_NOOP("Engine", "Line %1: invalid UTF-8 (bytes %2)"),
    QT_TRANSLATE_NOOP("Engine", "There is no session %1 to export: the file has %2 sessions"),
    QT_TRANSLATE_NOOP("Engine", "The compressed data is damaged"),
    QT_TRANSLATE_NOOP("Engine", "This kind of compressed data is not supported"),
    QT_TRANSLATE_NOOP("Engine", "The archive holds more than one file; give one of them: %1"),
    QT_TRANSLATE_NOOP("Engine", "The archive holds no file"),
    QT_TRANSLATE_NOOP("Engine", "Line %1: the byte %2 stands for no character in %3"),
    QT_TRANSLATE_NOOP("Engine", "'%1' is not a valid integer value"),
    QT_TRANSLATE_NOOP("Engine",
                      "The file is in %1, which is not supported; convert it to UTF-8 first"),
    // The find, and the export of the sessions it found.
    QT_TRANSLATE_NOOP("Engine", "The regular expression \"%1\" is wrong at offset %2: %3"),
    QT_TRANSLATE_NOOP("Engine", "The regular expression \"%1\" could not be matched: %2"),
    QT_TRANSLATE_NOOP("Engine",
                      "The word forms need the dictionary \"%1\", which cannot be read (Debian's "
                      "package hunspell-ru)"),
    QT_TRANSLATE_NOOP("Engine", "File \"%1\": %2 of %3 sessions were saved as \"%4\" !!!"),
    // The presets.
    QT_TRANSLATE_NOOP("Engine", "Some presets were left out:%1"),
    QT_TRANSLATE_NOOP("Engine",
                      "%1: the start mark \"%2\" has no form in %3; the preset is skipped for %4"),
    QT_TRANSLATE_NOOP("Engine",
                      "%1: the end mark \"%2\" has no form in %3; the preset is skipped for %4"),
    // The bookmarks.
    QT_TRANSLATE_NOOP("Engine",
                      "The bookmarks file was damaged (%1); it was kept aside as %2, and the "
                      "bookmarks start anew"),
    QT_TRANSLATE_NOOP("Engine",
                      "The bookmarks' log of changes was damaged (%1); it was kept aside as %2, "
                      "and the bookmarks are as they were last saved whole"),
    QT_TRANSLATE_NOOP("Engine", "%1 bookmarks moved with their sessions' texts"),
    QT_TRANSLATE_NOOP("Engine",
                      "%1 bookmarks are gone: their sessions' texts are no longer in the file"),
    QT_TRANSLATE_NOOP("Engine", "The bookmarks could not be saved: %1"),
};

// The span takes its length from the array itself, so a new entry needs no count changed anywhere,
// and the entries come in the order they are written above. Nothing is copied: the span points
// into an array of static storage, so it and its strings stay valid for the whole run, and a
// caller neither frees nor changes them. The array is visible in this source file alone, which
// makes this function the way to reach it. Each entry is a null-terminated pattern with its
// placeholders still open, such as "I/O error %1", not a finished message.
std::span<const char* const> engineTexts() { return kEngineTexts; }

}  // namespace sieve::l10n
