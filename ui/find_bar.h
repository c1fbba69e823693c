// SPDX-License-Identifier: GPL-3.0-or-later
// The find bar: a strip at the bottom of the session view that finds the
// sessions holding a text and shows them one after another, the text's
// occurrences marked in the view.
#pragma once

#include <QWidget>
#include <optional>

#include "commands/find.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace sieve::ui {

class MainWindow;

class FindBar : public QWidget {
  Q_OBJECT

 public:
  // Stands under `view` while open, where the window's layout puts it;
  // `window` runs its commands.
  FindBar(MainWindow& window, QPlainTextEdit* view);

  void openBar();   // shown, with the focus in its field
  void closeBar();  // hidden, its marks taken from the view
  // The bar's height, and the width its controls need at least.
  QSize sizeHint() const override;
  // The nearest session after (before) the one shown that holds the text,
  // on from the other end when there is none; the first search after a
  // change of the query or of the table finds the sessions first.
  void findNext();
  void findPrevious();

  // The sessions the last search found, or nothing before one: for a list
  // of the sessions to follow.
  const std::optional<FindResult>& found() const { return found_; }

  // The answer of the last search, as findGrown made it again for a table
  // that grew (a followed file), `shown` the session shown: the counts
  // take the new sessions in.
  void takeGrown(FindResult found, int64_t shown);

  // Marks the occurrences of the text in the view, while open.
  void highlight();

 signals:
  void foundChanged();

 private:
  Query query() const;
  void find(bool forward);

  MainWindow& window_;
  QPlainTextEdit* view_;
  QLineEdit* field_;
  QCheckBox* caseBox_;
  QCheckBox* regexBox_;
  QCheckBox* formsBox_;
  QPushButton* nextButton_;
  QPushButton* previousButton_;
  QLabel* label_;
  std::optional<FindResult> found_;
  // The text typed in the other keyboard layout that a search which found
  // nothing offers: the next search takes it.
  QString offered_;
};

}  // namespace sieve::ui
