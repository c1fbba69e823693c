// SPDX-License-Identifier: GPL-3.0-or-later
// What the commands take from the front end's fields and boxes: values read
// by the front end's handler when it starts the command. The first line
// offset alone is read when a command needs it (CommandSettings::offsetField).
#pragma once

#include <string>

namespace sieve {

// The start mark field as the user left it, typed or set by a file choice:
// a scan refuses to run while it is empty, whatever mark is in effect; the
// search uses the mark taken (takeStartMark).
struct StartMarkField {
  std::string typed;  // UTF-8
};

// The cleaned copy's criteria as the window's controls hold them.
struct CleaningCriteria {
  std::string deleteText;  // UTF-8; lines holding it are left out
  bool dropEmpty = false;  // "Delete empty lines"
  bool dropBlank = false;  // "Delete lines with spaces only"
};

}  // namespace sieve
