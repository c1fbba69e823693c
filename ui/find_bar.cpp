// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <algorithm>

#include "text/keyboard_layout.h"
#include "text/word_match.h"
#include "ui/codec.h"
#include "ui/main_window.h"

namespace sieve::ui {
namespace {

constexpr int kHeight = 30;
// The most occurrences marked in one view.
constexpr int kMostMarks = 10000;
// The field's width; the check boxes and buttons take what their captions
// need, and the label the rest.
constexpr int kFieldWidth = 180;

}  // namespace

FindBar::FindBar(MainWindow& window, QPlainTextEdit* view)
    : QWidget(&window),
      window_(window),
      view_(view),
      field_(new QLineEdit(this)),
      caseBox_(new QCheckBox(tr("Match case"), this)),
      regexBox_(new QCheckBox(tr("Regular expression"), this)),
      formsBox_(new QCheckBox(tr("Word forms"), this)),
      nextButton_(new QPushButton(tr("Find next"), this)),
      previousButton_(new QPushButton(tr("Find previous"), this)),
      label_(new QLabel(this)) {
  setObjectName(QStringLiteral("findBar"));
  field_->setObjectName(QStringLiteral("findField"));
  caseBox_->setObjectName(QStringLiteral("findCaseBox"));
  regexBox_->setObjectName(QStringLiteral("findRegexBox"));
  formsBox_->setObjectName(QStringLiteral("findFormsBox"));
  nextButton_->setObjectName(QStringLiteral("findNextBtn"));
  previousButton_->setObjectName(QStringLiteral("findPreviousBtn"));
  label_->setObjectName(QStringLiteral("findLabel"));
  // A row, left to right; the label takes what is left over.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(6);
  field_->setFixedWidth(kFieldWidth);
  row->addWidget(field_);
  row->addWidget(caseBox_);
  row->addWidget(regexBox_);
  row->addWidget(formsBox_);
  row->addWidget(nextButton_);
  row->addWidget(previousButton_);
  row->addWidget(label_, 1);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  field_->setAccessibleName(tr("Text to find"));
  connect(nextButton_, &QPushButton::clicked, this, &FindBar::findNext);
  connect(previousButton_, &QPushButton::clicked, this, &FindBar::findPrevious);
  // A new query is found anew: the list of the old one says nothing of it.
  for (QCheckBox* box : {caseBox_, regexBox_, formsBox_}) {
    connect(box, &QCheckBox::toggled, this, [this] {
      label_->clear();
      offered_.clear();
    });
  }
  connect(field_, &QLineEdit::textChanged, this, [this] {
    label_->clear();
    offered_.clear();
  });
  // Word forms are words, not patterns: the two boxes are not checked
  // together.
  connect(formsBox_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) regexBox_->setChecked(false);
  });
  connect(regexBox_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) formsBox_->setChecked(false);
  });
  hide();
}

QSize FindBar::sizeHint() const { return {QWidget::sizeHint().width(), kHeight}; }

void FindBar::openBar() {
  show();
  field_->setFocus();
  field_->selectAll();
  highlight();
}

void FindBar::closeBar() {
  if (isHidden()) return;
  hide();
  view_->setExtraSelections({});
  view_->setFocus();
}

void FindBar::findNext() { find(true); }
void FindBar::findPrevious() { find(false); }

Query FindBar::query() const {
  Query q;
  q.containing.push_back(toUtf8(field_->text()));
  q.ignoreCase = !caseBox_->isChecked();
  q.regex = regexBox_->isChecked();
  q.forms = formsBox_->isChecked();
  return q;
}

void FindBar::find(bool forward) {
  if (isHidden() || field_->text().isEmpty()) {
    openBar();
    return;
  }
  if (!offered_.isEmpty()) {
    // The search takes the text offered in the other layout.
    const QString twin = offered_;
    field_->setText(twin);
  }
  const Query q = query();
  bool wrapped = false;
  bool searched = false;
  std::optional<int64_t> shown;
  std::optional<std::string> twin;
  const StartMarkField field = window_.startMarkField();
  window_.runCommand([&](WorkingState& st, Window& win) {
    const bool fresh = !found_ || found_->stamp != findStamp(st, q);
    if (fresh) {
      found_.reset();
      found_ = findSessions(st, win, field, q);
      searched = true;
      if (found_->stamp.path.empty()) {  // the scan was refused
        found_.reset();
        return;
      }
    }
    const std::vector<int64_t>& s = found_->sessions;
    if (s.empty()) {
      // The same keys in the other layout may find some.
      if (const std::optional<Query> other = fresh ? otherLayoutQuery(q) : std::nullopt) {
        if (!findSessions(st, win, field, *other).sessions.empty())
          twin = other->containing.front();
      }
      return;
    }
    // A fresh search may show the session shown itself; the next press
    // moves on from it.
    const int64_t at = st.table.sessNum;
    std::vector<int64_t>::const_iterator it;
    if (forward) {
      it = fresh ? std::lower_bound(s.begin(), s.end(), at)
                 : std::upper_bound(s.begin(), s.end(), at);
      if (it == s.end()) {
        it = s.begin();
        wrapped = true;
      }
    } else {
      it = fresh ? std::upper_bound(s.begin(), s.end(), at)
                 : std::lower_bound(s.begin(), s.end(), at);
      if (it == s.begin()) {
        it = s.end();
        wrapped = true;
      }
      --it;
    }
    shown = *it;
    showFound(st, win, *it);
    // showFound may take the offset field again (session 1): the list
    // still holds for what it was found in when nothing else changed.
    found_->stamp = findStamp(st, q);
  });
  if (searched) emit foundChanged();
  if (!found_) {
    label_->clear();
    return;
  }
  if (found_->sessions.empty()) {
    offered_ = twin ? fromUtf8(*twin) : QString();
    label_->setText(twin ? tr("Search «%1»?").arg(offered_) : tr("Not found"));
    return;
  }
  const auto& s = found_->sessions;
  const auto index = std::lower_bound(s.begin(), s.end(), *shown) - s.begin() + 1;
  QString text =
      tr("Found in %1 of %2 sessions; shown: %3 of %1").arg(s.size()).arg(found_->total).arg(index);
  if (wrapped) text += u' ' + (forward ? tr("On from the start.") : tr("On from the end."));
  label_->setText(text);
  field_->setFocus();
}

void FindBar::takeGrown(FindResult found, int64_t shown) {
  found_ = std::move(found);
  emit foundChanged();
  if (label_->text().isEmpty()) return;  // no count shown
  const auto& s = found_->sessions;
  if (s.empty()) {
    label_->setText(tr("Not found"));
    return;
  }
  const auto at = std::lower_bound(s.begin(), s.end(), shown);
  label_->setText(at != s.end() && *at == shown
                      ? tr("Found in %1 of %2 sessions; shown: %3 of %1")
                            .arg(s.size())
                            .arg(found_->total)
                            .arg(at - s.begin() + 1)
                      : tr("Found in %1 of %2 sessions").arg(s.size()).arg(found_->total));
}

void FindBar::highlight() {
  QList<QTextEdit::ExtraSelection> marks;
  if (isHidden() || field_->text().isEmpty()) {
    view_->setExtraSelections(marks);
    return;
  }
  // The view holds the text as UTF-8 would read it: the term is matched
  // there, in UTF-8's way, whatever the source's encoding.
  std::optional<Term> term;
  try {
    const Query q = query();
    term.emplace(termFor(q.containing.front(), Encoding::kUtf8, q));
  } catch (const Error&) {
    view_->setExtraSelections(marks);
    return;  // a pattern that does not compile marks nothing; a search says why
  }
  QTextCharFormat look;
  look.setBackground(QColor(255, 230, 0));
  for (QTextBlock b = view_->document()->begin(); b.isValid() && marks.size() < kMostMarks;
       b = b.next()) {
    const QString text = b.text();
    const std::string utf8 = toUtf8(text);
    size_t from = 0;
    while (marks.size() < kMostMarks) {
      const auto at = term->occurrence(utf8, from);
      if (!at) break;
      // Byte offsets of UTF-8 into the block's UTF-16 positions.
      const int begin = static_cast<int>(fromUtf8(utf8.substr(0, at->first)).size());
      const int end = static_cast<int>(fromUtf8(utf8.substr(0, at->second)).size());
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(b);
      mark.cursor.setPosition(b.position() + begin);
      mark.cursor.setPosition(b.position() + end, QTextCursor::KeepAnchor);
      mark.format = look;
      marks.push_back(mark);
      from = at->second;
    }
  }
  view_->setExtraSelections(marks);
}

}  // namespace sieve::ui
