// SPDX-License-Identifier: GPL-3.0-or-later
// The session list: a panel beside the session view that lists the sessions
// of the table, a row each, read from the source only for the rows in view.
// However many sessions there are, the list holds one page of rows: its own
// scroll bar picks the page, so a table of millions shows at once.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "session/session_rows.h"

class QScrollBar;
class QTableView;

namespace sieve::ui {

// Which sessions the list shows, in its order: every session of the table,
// or a part of it (the sessions a find found).
struct ListedSessions {
  int64_t count = 0;
  // The session at index 0 .. count - 1; every session when unset.
  std::function<int64_t(int64_t index)> sessionAt;

  int64_t at(int64_t index) const { return sessionAt ? sessionAt(index) : index + 1; }
  // The index of session k, or the nearest before it.
  int64_t indexOf(int64_t k) const;
};

// The rows of one page of the list.
class SessionPageModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kNumber, kLine, kText, kTrailer, kLength, kColumns };
  // `rowOf` reads a row (null when it cannot be read); `decode` turns the
  // source's bytes into text.
  SessionPageModel(std::function<const SessionRow*(int64_t k)> rowOf,
                   std::function<QString(std::string_view)> decode, QObject* parent);

  void setPage(const ListedSessions& listed, int64_t first, int rows);
  int64_t first() const { return first_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::function<const SessionRow*(int64_t)> rowOf_;
  std::function<QString(std::string_view)> decode_;
  ListedSessions listed_;
  int64_t first_ = 0;  // the index of the page's first row
  int rows_ = 0;
};

class SessionList : public QWidget {
  Q_OBJECT

 public:
  SessionList(std::function<const SessionRow*(int64_t k)> rowOf,
              std::function<QString(std::string_view)> decode, QWidget* parent);

  // After a command: the sessions listed and the one shown (0 for none),
  // which the list selects and brings into view.
  void setSessions(const ListedSessions& listed, int64_t shown);
  // The index of the first row in view, and of the row under the cursor.
  int64_t firstIndex() const;
  int64_t currentIndex() const { return current_; }
  QTableView* table() const { return table_; }
  QScrollBar* scrollBar() const { return bar_; }
  // The rows a page holds at the list's height.
  int pageRows() const;

 signals:
  // A click or Enter on the row of session k.
  void sessionChosen(int64_t k);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showPage();
  // The columns of numbers as wide as their widest text on the page, the
  // date line's as its widest when the texts both fit, else at most its
  // share; the first line's takes the rest.
  void fitColumns();
  // Moves the cursor to `index`, scrolling it into view.
  void moveCursor(int64_t index);
  void selectCursor();

  QTableView* table_;
  QScrollBar* bar_;
  SessionPageModel* model_;
  ListedSessions listed_;
  int64_t current_ = -1;  // the index under the cursor, -1 for none
};

}  // namespace sieve::ui
