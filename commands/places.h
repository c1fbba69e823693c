// SPDX-License-Identifier: GPL-3.0-or-later
// Where the reader was: for each file read before, the session last shown
// and the marks in effect then, kept between runs in the user's state
// folder, with the window's own settings (the view's font, the list).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/replacing_file.h"

namespace sieve {

// One file read before. A file is the same while its absolute path, device
// and inode are: a digest that grew at its end is the same file.
struct Place {
  std::string path;  // absolute
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t session = 0;    // the session last shown
  std::string startMark;  // as text (UTF-8)
  int offset = 0;
  std::string encoding = "auto";  // "auto", or the name of the fixed one

  bool operator==(const Place&) const = default;
};

// How many files are remembered; the one read longest ago goes first.
inline constexpr size_t kMaxPlaces = 100;

struct Places {
  std::vector<Place> places;  // the most recent first
  int viewPixelSize = 0;      // 0: as at first
  bool sessionList = false;   // the session list shown
  bool follow = false;        // "Follow (F12)": the table grows with the file

  bool operator==(const Places&) const = default;
};

// The file: $XDG_STATE_HOME/sieveline/places.toml, by default
// ~/.local/state/sieveline/places.toml; empty when neither variable names
// an absolute folder.
std::string placesFile();

// What reading the file gave. A file that does not exist gives no places
// and no problem; one that cannot be read, does not parse or is no places
// file of this program gives no places and a problem ("LINE: what", or
// what), and is replaced at the next save.
struct PlacesRead {
  Places places;
  std::string problem;
};
PlacesRead readPlaces(const std::string& path);

// Writes the file whole or not at all (a temporary file renamed over it),
// making its folder when missing. Throws IoError.
void writePlaces(const std::string& path, const Places& places,
                 const DiskSync& sync = DiskSync::system());

// The place of the file `path` (absolute) with that device and inode.
const Place* findPlace(const Places& places, const std::string& path, uint64_t device,
                       uint64_t inode);

// Makes `place` the most recent one, replacing that file's own, and drops
// the oldest beyond kMaxPlaces.
void notePlace(Places& places, Place place);

}  // namespace sieve
