// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_layout.h"

namespace sieve::ui {

// Cuts the strips, then the find bar, then the list off one shrinking rectangle; the view gets
// what is left, unclamped if the area is too small.
ViewAreaPlaces placeViewArea(const QRect& area, const ViewAreaParts& parts) {
  ViewAreaPlaces places;
  QRect rest = area;
  for (const int h : parts.strips) {
    // QRect::bottom() is the last row inside, hence the + 1: with bottom 99 and h 20, the strip
    // fills 80 to 99 and rest ends at 75.
    places.strips.emplace_back(rest.left(), rest.bottom() - h + 1, rest.width(), h);
    rest.setBottom(rest.bottom() - h - kViewAreaGap);
  }
  if (parts.findBar) {
    const int h = *parts.findBar;
    places.findBar = QRect(rest.left(), rest.bottom() - h + 1, rest.width(), h);
    rest.setBottom(rest.bottom() - h);
  }
  if (parts.sessionList) {
    // Rounds down: width 101 gives the list 40 and the view 57.
    const int w = rest.width() * 2 / 5;
    places.sessionList = QRect(rest.right() - w + 1, rest.top(), w, rest.height());
    rest.setRight(rest.right() - w - kViewAreaGap);
  }
  places.view = rest;
  return places;
}

}  // namespace sieve::ui
