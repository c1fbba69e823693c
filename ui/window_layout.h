// SPDX-License-Identifier: GPL-3.0-or-later
// Where the parts of the session view's area go: the view, the session list
// at its right, the find bar below them and the lines at the foot, for the
// area the window gives and for which of them are shown. The window places
// every control through this and its design table, in one function
// (MainWindow::layOut), whenever its size or one of these parts changes.
#pragma once

#include <QRect>
#include <optional>
#include <vector>

namespace sieve::ui {

// The parts of the view's area that come and go.
struct ViewAreaParts {
  bool sessionList = false;
  std::optional<int> findBar;  // its height, while shown
  std::vector<int> strips;     // the heights of the lines shown at the foot, the lowest first
};

// Their places; an empty rectangle for a part not shown.
struct ViewAreaPlaces {
  QRect view, sessionList, findBar;
  std::vector<QRect> strips;  // in the order of ViewAreaParts::strips
};

// Pixels between the view (with the list and the bar) and the strips, and
// between the strips; and between the view and the list.
constexpr int kViewAreaGap = 4;

// Every pixel of `area` goes to a part: the strips along its bottom, each
// its own height; the find bar right under the view and the list, across
// both, so that all its controls have room whether the list is shown or
// not; the list at the right, two fifths of the width, so that it grows
// with the window as the view does.
ViewAreaPlaces placeViewArea(const QRect& area, const ViewAreaParts& parts);

}  // namespace sieve::ui
