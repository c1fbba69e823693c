// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session_list.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>

namespace sieve::ui {
namespace {

// The headers, in the order of SessionPageModel::Column.
constexpr const char* kHeaders[] = {
    QT_TRANSLATE_NOOP("sieve::ui::SessionList", "No."),
    QT_TRANSLATE_NOOP("sieve::ui::SessionList", "Line"),
    QT_TRANSLATE_NOOP("sieve::ui::SessionList", "First line"),
    QT_TRANSLATE_NOOP("sieve::ui::SessionList", "Ends at"),
    QT_TRANSLATE_NOOP("sieve::ui::SessionList", "Lines"),
};

// The most of the texts' width the date line where a session ends takes
// when the two texts do not both fit: two fifths.
constexpr int kTrailerShare = 40;

// Rows the wheel moves a notch, as Qt's views do by default.
constexpr int kWheelRows = 3;

}  // namespace

// Finds the last listed session not above k. With 3, 7 and 9 listed, k = 8 gives index 1 (session
// 7), and k = 2 gives 0, as nothing comes before it. An empty list also gives 0, so callers must
// check the count themselves.
int64_t ListedSessions::indexOf(int64_t k) const {
  // The inner max keeps the upper bound from falling below the lower one when the list is empty.
  if (!sessionAt) return std::clamp<int64_t>(k - 1, 0, std::max<int64_t>(count - 1, 0));
  // The sessions listed are in ascending order.
  int64_t low = 0, high = count;
  // Sessions below `low` are at most k, and those from `high` on are above it.
  while (low < high) {
    const int64_t mid = low + (high - low) / 2;
    if (sessionAt(mid) <= k)
      low = mid + 1;
    else
      high = mid;
  }
  return std::max<int64_t>(low - 1, 0);
}

SessionPageModel::SessionPageModel(std::function<const SessionRow*(int64_t)> rowOf,
                                   std::function<QString(std::string_view)> decode, QObject* parent)
    : QAbstractTableModel(parent), rowOf_(std::move(rowOf)), decode_(std::move(decode)) {}

// The reset makes the attached view drop its selection, which is why showPage() selects the
// cursor's row again afterwards.
void SessionPageModel::setPage(const ListedSessions& listed, int64_t first, int rows) {
  beginResetModel();
  listed_ = listed;
  first_ = first;
  rows_ = rows;
  endResetModel();
}

int SessionPageModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // The last page may be short: with 10 sessions, first 8 and 5 rows, 2 remain.
  return static_cast<int>(std::clamp<int64_t>(listed_.count - first_, 0, rows_));
}

int SessionPageModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant SessionPageModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::TextAlignmentRole) {
    const bool number = index.column() != kText && index.column() != kTrailer;
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const int64_t k = listed_.at(first_ + index.row());
  // The number needs no read of the source, so it shows even for a row that cannot be read.
  if (index.column() == kNumber) return QString::number(k);
  const SessionRow* row = rowOf_(k);
  // An unreadable row shows "?" in its other columns and gets no tooltip.
  if (row == nullptr) return role == Qt::DisplayRole ? QStringLiteral("?") : QVariant();
  switch (index.column()) {
    case kLine: return QString::number(row->firstLine);
    case kText: return decode_(row->text);
    case kTrailer: return decode_(row->trailer);
    case kLength: return QString::number(row->lines);
    default: return {};
  }
}

QVariant SessionPageModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumns) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  // Looked up in SessionList's context, where kHeaders marks the texts for translation.
  return SessionList::tr(kHeaders[section]);
}

SessionList::SessionList(std::function<const SessionRow*(int64_t)> rowOf,
                         std::function<QString(std::string_view)> decode, QWidget* parent)
    : QWidget(parent),
      table_(new QTableView(this)),
      bar_(new QScrollBar(Qt::Vertical, this)),
      model_(new SessionPageModel(std::move(rowOf), std::move(decode), this)) {
  table_->setObjectName(QStringLiteral("sessionTable"));
  bar_->setObjectName(QStringLiteral("sessionScroll"));
  // The model must be set before the header's modes below, since setting one column's mode needs
  // that column to exist.
  table_->setModel(model_);
  // One page at a time: the table itself never scrolls.
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideRight);
  table_->verticalHeader()->hide();
  // Rows of one fixed height let pageRows() find the page size by division.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  // The columns follow their texts (fitColumns); the first line takes the
  // rest of the width.
  QHeaderView* header = table_->horizontalHeader();
  // This sets the mode of every column, so the stretch of the first line's column has to come
  // after it.
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(SessionPageModel::kText, QHeaderView::Stretch);
  // Lets fitColumns() narrow the date line's column down to nothing in a tight list.
  header->setMinimumSectionSize(0);
  table_->installEventFilter(this);
  // Keys arrive at the table, but wheel and resize events at its viewport, so both are watched.
  table_->viewport()->installEventFilter(this);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(table_);
  layout->addWidget(bar_);

  // Dragging the bar, the wheel and cursor moves that scroll all refill the page through this
  // signal.
  connect(bar_, &QScrollBar::valueChanged, this, [this] { showPage(); });
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    current_ = model_->first() + index.row();
    emit sessionChosen(listed_.at(current_));
  });
}

int SessionList::pageRows() const {
  const int row = std::max(1, table_->verticalHeader()->defaultSectionSize());
  const int height = table_->viewport()->height();
  // Counts whole rows only: a height of 205 with rows of 20 gives 10. It is at least 1, so that
  // paging always moves.
  return std::max(1, height / row);
}

int64_t SessionList::firstIndex() const { return bar_->value(); }

void SessionList::setSessions(const ListedSessions& listed, int64_t shown) {
  listed_ = listed;
  // A session that is not in the list puts the cursor on its nearest predecessor.
  current_ = shown > 0 && listed.count > 0 ? listed.indexOf(shown) : -1;
  const int rows = pageRows();
  const int64_t last = std::max<int64_t>(listed.count - rows, 0);
  // Setting the range or value would otherwise call showPage() midway, with the bar half updated;
  // the call at the end draws once.
  const QSignalBlocker quiet(bar_);
  // The bar counts in int, so the range is capped there. A shorter list may pull the value back,
  // which the check below then sees.
  bar_->setRange(0, static_cast<int>(std::min<int64_t>(last, INT32_MAX)));
  bar_->setPageStep(rows);
  bar_->setSingleStep(1);
  // The page stays put while the cursor is on it; otherwise the cursor is brought to the middle:
  // with 10 rows, index 50 puts the first row at 45.
  if (current_ >= 0 && (current_ < bar_->value() || current_ >= bar_->value() + rows)) {
    bar_->setValue(static_cast<int>(std::clamp<int64_t>(current_ - rows / 2, 0, last)));
  }
  showPage();
}

void SessionList::showPage() {
  // The page comes first: fitColumns() measures its texts, and selectCursor() needs its first
  // index.
  model_->setPage(listed_, bar_->value(), pageRows());
  fitColumns();
  selectCursor();
}

void SessionList::fitColumns() {
  QHeaderView* header = table_->horizontalHeader();
  // The widest text of the column on the page, or its header's.
  const auto need = [&](int c) {
    // sizeHintForColumn is public in the base class but protected in QTableView, hence the cast.
    return std::max(header->sectionSizeHint(c),
                    static_cast<const QAbstractItemView*>(table_)->sizeHintForColumn(c));
  };
  int room = table_->viewport()->width();
  for (int c : {SessionPageModel::kNumber, SessionPageModel::kLine, SessionPageModel::kLength}) {
    const int width = need(c);
    header->resizeSection(c, width);
    room -= width;
  }
  // The texts share the rest; a text cut is elided, and its cell's tooltip
  // holds it whole.
  const int text = need(SessionPageModel::kText), trailer = need(SessionPageModel::kTrailer);
  // With 500 of room, a first line of 400 and a date line of 300, the date line gets 200 and the
  // stretched column the other 300. In a very narrow list the room can be negative, hence the max.
  header->resizeSection(SessionPageModel::kTrailer,
                        text + trailer <= room
                            ? trailer
                            : std::min(trailer, std::max(room, 0) * kTrailerShare / 100));
}

void SessionList::selectCursor() {
  const int64_t row = current_ - model_->first();
  // Scrolling can leave the cursor off the page. Only the selection is cleared then; current_
  // stays, and the row is selected again when it comes back into view.
  if (current_ < 0 || row < 0 || row >= model_->rowCount()) {
    table_->clearSelection();
    return;
  }
  const QModelIndex index = model_->index(static_cast<int>(row), 0);
  table_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SessionList::moveCursor(int64_t index) {
  if (listed_.count == 0) return;
  current_ = std::clamp<int64_t>(index, 0, listed_.count - 1);
  const int rows = pageRows();
  // Scrolls no further than needed: with 10 rows from index 0, moving to index 10 makes 1 the
  // first row.
  if (current_ < bar_->value())
    bar_->setValue(static_cast<int>(current_));
  else if (current_ >= bar_->value() + rows)
    bar_->setValue(static_cast<int>(current_ - rows + 1));
  // Needed when the bar did not move, as no signal then redraws the selection.
  showPage();
}

void SessionList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new height changes the page size, so the range and page step are worked out again and the
  // cursor is kept in view.
  setSessions(listed_, current_ >= 0 ? listed_.at(current_) : 0);
}

bool SessionList::eventFilter(QObject* watched, QEvent* event) {
  // The columns share the width the rows have, which the table learns last.
  if (event->type() == QEvent::Resize && watched == table_->viewport()) fitColumns();
  if (event->type() == QEvent::Wheel && watched == table_->viewport()) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    // One notch is 120, positive when turned away from the user; a notch the other way gives -1
    // and moves the page 3 rows on.
    const int notches = wheel->angleDelta().y() / 120;
    bar_->setValue(bar_->value() - notches * kWheelRows);
    // Taken here so the table does not scroll by itself. The wheel leaves the cursor where it is.
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched == table_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Without a cursor, moves start from the first row in view.
    const int64_t at = current_ < 0 ? bar_->value() : current_;
    const int rows = pageRows();
    switch (key->key()) {
      case Qt::Key_Up: moveCursor(at - 1); return true;
      // The first Down without a cursor lands on that row itself, not the one after it.
      case Qt::Key_Down: moveCursor(current_ < 0 ? at : at + 1); return true;
      case Qt::Key_PageUp: moveCursor(at - rows); return true;
      case Qt::Key_PageDown: moveCursor(at + rows); return true;
      case Qt::Key_Home: moveCursor(0); return true;
      // An empty list passes -1 here, but moveCursor() returns before using it.
      case Qt::Key_End: moveCursor(listed_.count - 1); return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (current_ >= 0) emit sessionChosen(listed_.at(current_));
        return true;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace sieve::ui
