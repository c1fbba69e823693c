// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/offset_field.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <algorithm>
#include <climits>

namespace sieve::ui {
namespace {

// Typed or pasted text may fill the field up to this length; only the
// arrows write the two characters of a negative number.
constexpr int kTypedLimit = 1;

QToolButton* makeArrow(Qt::ArrowType type, const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setArrowType(type);
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRepeat(true);
  b->setAutoRepeatDelay(400);
  b->setAutoRepeatInterval(100);
  b->setCursor(Qt::ArrowCursor);
  return b;
}

}  // namespace

// The text part: lets in one character of a number at a time.
class OffsetField::Editor : public QLineEdit {
 public:
  explicit Editor(OffsetField* field) : QLineEdit(QStringLiteral("0"), field), field_(field) {
    setObjectName(QStringLiteral("editor"));
    setFocusPolicy(Qt::ClickFocus);                  // Tab skips the field
    setAcceptDrops(false);                           // a drop would bypass the length limit
    setAttribute(Qt::WA_InputMethodEnabled, false);  // so would composed text
    setTextMargins(0, 0, kArrowWidth, 0);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
      field_->step(event->key() == Qt::Key_Up ? 1 : -1);
      return;
    }
    if (event->matches(QKeySequence::Paste)) {
      pasteLimited(QApplication::clipboard()->text());
      return;
    }
    const QString typed = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      QApplication::beep();  // Enter is no character of a number
      return;
    }
    // Control keys and shortcuts pass; typed characters must belong to a
    // number and fit.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!shortcut && !typed.isEmpty() && typed[0].isPrint()) {
      if (typed.size() != 1 || !isNumberChar(typed[0]) || room() < 1) {
        QApplication::beep();
        return;
      }
    }
    QLineEdit::keyPressEvent(event);
  }

  void focusOutEvent(QFocusEvent* event) override {
    // Switching to another window or opening a menu keeps the focus within
    // the window, so the typed value stands.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
      const int v = field_->value();
      const int clamped = std::clamp(v, kMin, kMax);
      if (clamped != v) field_->setValue(clamped);
    }
    QLineEdit::focusOutEvent(event);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The standard entry would paste the whole clipboard.
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
      disconnect(paste, nullptr, nullptr, nullptr);
      connect(paste, &QAction::triggered, this,
              [this] { pasteLimited(QApplication::clipboard()->text()); });
    }
    menu->popup(event->globalPos());
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // The middle button pastes the mouse selection on X11; it too is cut.
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
      pasteLimited(QApplication::clipboard()->text(QClipboard::Selection));
      return;
    }
    QLineEdit::mouseReleaseEvent(event);
  }

 private:
  int room() const { return kTypedLimit - static_cast<int>(text().size() - selectedText().size()); }

  static bool isNumberChar(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
           QLocale().decimalPoint() == QString(c);
  }

  // Inserts as much of `pasted` as the length limit leaves room for.
  void pasteLimited(const QString& pasted) {
    if (room() >= 1) insert(pasted.left(room()));
  }

  OffsetField* field_;
};

OffsetField::OffsetField(QWidget* parent)
    : QWidget(parent),
      editor_(new Editor(this)),
      up_(makeArrow(Qt::UpArrow, "upArrow", this)),
      down_(makeArrow(Qt::DownArrow, "downArrow", this)) {
  setFocusProxy(editor_);
  connect(up_, &QToolButton::clicked, this, &OffsetField::stepUp);
  connect(down_, &QToolButton::clicked, this, &OffsetField::stepDown);
}

QLineEdit* OffsetField::editor() const { return editor_; }

QString OffsetField::text() const { return editor_->text(); }

void OffsetField::setText(const QString& text) { editor_->setText(text); }

int OffsetField::value() const {
  const QString t = text();
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
  if (i == t.size()) return kMin;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return kMin;
    v = std::min(v * 10 + (t[i].unicode() - u'0'), 1LL << 32);
  }
  if (t[0] == u'-') v = -v;
  if (v < INT_MIN || v > INT_MAX) return kMin;
  return static_cast<int>(v);
}

void OffsetField::setValue(int value) { setText(QString::number(value)); }

void OffsetField::step(int delta) {
  const long long next = static_cast<long long>(value()) + delta;
  setValue(static_cast<int>(std::clamp<long long>(next, kMin, kMax)));
}

void OffsetField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  editor_->setGeometry(rect());
  QStyleOptionFrame opt;
  opt.initFrom(editor_);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, editor_);
  const int inside = std::max(0, height() - 2 * frame);
  const int x = width() - frame - kArrowWidth;
  up_->setGeometry(x, frame, kArrowWidth, inside / 2);
  down_->setGeometry(x, frame + inside / 2, kArrowWidth, inside - inside / 2);
  up_->raise();
  down_->raise();
}

}  // namespace sieve::ui
