// SPDX-License-Identifier: GPL-3.0-or-later
// The window's commands. Each runs to its end or throws an Error, leaving the
// working state as far as it got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/inputs.h"
#include "presets/preset_edit.h"
#include "session/state.h"
#include "session/window.h"

namespace sieve {

// "Choose file" (file_choice.cpp): the output folder, the dialog, the
// presets, the title. A compressed file's text is made whole before it
// returns, or, with CopyMaking::kAlongside, while the commands after it
// read it (a damaged stream then fails the command that reads it).
void chooseFile(WorkingState& st, Window& win, CopyMaking making = CopyMaking::kWhole);

// The same in its two steps, for a front end that asks on one thread and
// takes the answer on another (a compressed file's decompression can take
// long): the output folder and the dialog, whose answer is returned; then
// what follows the answer, a cancel (nullopt) included. chooseFile is
// takeFileAnswer(askWhichFile()).
std::optional<std::string> askWhichFile(WorkingState& st, Window& win);
void takeFileAnswer(WorkingState& st, Window& win, std::optional<std::string> chosen,
                    CopyMaking making = CopyMaking::kWhole);

// A file chosen from outside the dialog (named when the window starts, or
// dropped on it): as if `path` had been confirmed in the dialog, but with
// the outputs in the file's own folder. A relative path is taken from the
// current directory. Throws an IoError, changing nothing, when `path` names
// no readable regular file (a folder is refused access).
void chooseGivenFile(WorkingState& st, Window& win, const std::string& path);

// "Remember marks" (remember.cpp), in two steps around the confirmation:
// what would be saved for the file chosen (the marks in effect, the offset
// field as it reads now, and the encoding when a fixed one is chosen;
// nothing before a file was chosen), then saving it as that name's preset
// in the user's presets file, which is read again for the next choice.
std::optional<RememberedPreset> presetToRemember(const WorkingState& st);
void rememberMarks(WorkingState& st, const RememberedPreset& preset);

// The encoding selector (encoding_choice.cpp): `choice` holds from now on,
// for every file chosen until it changes, and for the file chosen already,
// whose encoding is settled again (detected again with "auto"). The session
// table stays as the last scan made it, as after a change of marks: it
// holds line numbers, not text. The view is drawn again in the encoding now
// in effect. A mark or delete text with no form in it fails the next command
// that needs it, not this one. `choice` is "auto" or a fixed encoding.
void chooseEncoding(WorkingState& st, Window& win, EncodingChoice choice);

// "Start mark" and "End mark" (marks.cpp): take the fields as they stand
// (`typed`, UTF-8).
void takeStartMark(WorkingState& st, const std::string& typed);
void takeEndMark(WorkingState& st, const std::string& typed);

// "Proceed filtering !!!" (scan.cpp): builds the session table, then shows
// session 1; refused while `field` is empty.
void scan(WorkingState& st, Window& win, const StartMarkField& field);

// "First Session" (first_last.cpp): takes the offset from the offset field and
// shows session 1 in its full window.
void showFirst(WorkingState& st, Window& win);
// "Last Session" (first_last.cpp): shows the last session in its full window.
void showLast(WorkingState& st, Window& win);

// "-", "+" and "Let's go !" (navigation.cpp). `number` is the go-to
// field's text: empty goes to the session shown last; the field is cleared
// after.
void showPrevious(WorkingState& st, Window& win);
void showNext(WorkingState& st, Window& win);
void goTo(WorkingState& st, Window& win, const std::string& number);

// "Save to file *_fil.txt" (export.cpp): every session of the table into
// BASE_fil.txt in workDir, then the first-session display. A table of
// another file than the one chosen is built first, as the scan builds it
// (refused while `field` is empty).
void exportSessions(WorkingState& st, Window& win, const StartMarkField& field);
// The same for the sessions `only` (numbers of sessions of the table,
// ascending), each as the full export writes it; the closing message says
// how many.
void exportSelected(WorkingState& st, Window& win, const StartMarkField& field,
                    const std::vector<int64_t>& only);
// The same for the first of each text among `only` (commands/repeats.h: the
// sessions of one text after folding case, ё and spaces), in one read of
// each: a session's identity is made as it is written, and a session whose
// text came before is taken back. The closing message counts those written;
// returns how many were left out.
int64_t exportFirstOfEachText(WorkingState& st, Window& win, const StartMarkField& field,
                              const std::vector<int64_t>& only);

// "Save to file *_bak.txt" (cleaned_copy.cpp): the source without the
// lines `drop` names into BASE_bak.txt in workDir.
void writeCleanedCopy(WorkingState& st, Window& win, const CleaningCriteria& drop);

// The criteria of the cleaned copy, in the order the window shows them.
enum class Criterion { kDeleteText, kDropEmpty, kDropBlank };

// After the user changed `changed` (cleaned_copy.cpp), the criteria now
// being `now`: the clean button is enabled while at least one is given.
void updateCleanButton(Window& win, const CleaningCriteria& now, Criterion changed);

}  // namespace sieve
