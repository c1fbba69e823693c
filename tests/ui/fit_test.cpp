// SPDX-License-Identifier: GPL-3.0-or-later
// Every caption of the window is readable in its control at the window's
// size: no button's, label's, check box's or group's text is clipped, as
// QFontMetrics measures it in the control's own font and the style's room
// for it. Run in English and in the language the environment picks (the
// suite runs it under LANG=ru_RU.UTF-8, off screen and on a real X server).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "l10n/language.h"
#include "l10n/translations.h"
#include "ui/main_window.h"
#include "ui/wrapping_button.h"

namespace sieve::ui {
namespace {

// What does not fit among the controls shown: "name: 'text' needs W x H in
// the room R".
std::vector<std::string> misfits(QWidget& form) {
  std::vector<std::string> found;
  auto check = [&found](const QWidget* w, const QString& text, const QRect& room,
                        const QRect& need) {
    if (!room.contains(need)) {
      found.push_back(w->objectName().toStdString() + ": '" + text.toStdString() + "' needs " +
                      std::to_string(need.width()) + "x" + std::to_string(need.height()) + " at " +
                      std::to_string(need.x()) + "," + std::to_string(need.y()) + ", has " +
                      std::to_string(room.width()) + "x" + std::to_string(room.height()) + " at " +
                      std::to_string(room.x()) + "," + std::to_string(room.y()));
    }
  };
  for (QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
    if (b->window() != &form || !b->isVisibleTo(&form) || b->text().isEmpty()) continue;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const bool box = qobject_cast<QCheckBox*>(b) != nullptr;
    const QRect room = b->style()->subElementRect(
        box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &opt, b);
    // A wrapping button breaks its caption at spaces; any other control
    // draws it on one line.
    const int flags =
        dynamic_cast<WrappingButton*>(b) != nullptr
            ? Qt::AlignCenter | Qt::TextWordWrap
            : (box ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter) | Qt::TextSingleLine;
    check(b, b->text(), room, b->fontMetrics().boundingRect(room, flags, b->text()));
  }
  for (QLabel* l : form.findChildren<QLabel*>()) {
    if (l->window() != &form || !l->isVisibleTo(&form) || l->text().isEmpty()) continue;
    const QRect room = l->contentsRect();
    const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
    check(l, l->text(), room, l->fontMetrics().boundingRect(room, flags, l->text()));
  }
  for (QGroupBox* g : form.findChildren<QGroupBox*>()) {
    if (g->window() != &form || !g->isVisibleTo(&form) || g->title().isEmpty()) continue;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label =
        g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    const QRect need =
        g->fontMetrics().boundingRect(label, Qt::AlignLeft | Qt::TextSingleLine, g->title());
    check(g, g->title(), g->rect(), need);
  }
  // The session list's headers, each as wide as its text needs.
  for (QHeaderView* h : form.findChildren<QHeaderView*>()) {
    if (h->window() != &form || !h->isVisibleTo(&form)) continue;
    for (int c = 0; c < h->count(); ++c) {
      const QString text = h->model()->headerData(c, h->orientation()).toString();
      if (h->sectionSize(c) < h->sectionSizeHint(c)) {
        found.push_back(h->objectName().toStdString() + ": '" + text.toStdString() + "' needs " +
                        std::to_string(h->sectionSizeHint(c)) + ", has " +
                        std::to_string(h->sectionSize(c)));
      }
    }
  }
  return found;
}

// At the design size, then with the session list and the find bar shown,
// and larger: the controls keep their sizes, the list's toggle its caption
// and the bar has room for its own.
void expectEveryCaptionFits(MainWindow& form) {
  EXPECT_EQ(misfits(form), std::vector<std::string>());
  auto* list = form.findChild<QPushButton*>("SessListBtn");
  if (!list->isChecked()) list->click();
  form.openFindBar();
  EXPECT_EQ(misfits(form), std::vector<std::string>()) << "with the list and the find bar";
  form.resize(1280, 1000);
  QApplication::processEvents();
  EXPECT_EQ(misfits(form), std::vector<std::string>()) << "at 1280 x 1000";
}

class Fit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The window keeps its places and settings in the state folder: a
    // fresh one, so that it starts as at first and leaves the user's alone.
    static std::string state = std::filesystem::temp_directory_path() / "sieveline-fit-XXXXXX";
    if (::mkdtemp(state.data()) != nullptr) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    static int argc = 1;
    static char name[] = "ui_fit_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  static void TearDownTestSuite() {
    l10n::load("", QString());
    app_.reset();
    if (const char* state = std::getenv("XDG_STATE_HOME")) {
      std::error_code ec;
      std::filesystem::remove_all(state, ec);
    }
  }
  static std::unique_ptr<QApplication> app_;
};
std::unique_ptr<QApplication> Fit::app_;

TEST_F(Fit, EveryCaptionFitsInEnglish) {
  ASSERT_TRUE(l10n::load("", QString()));
  MainWindow form;
  form.show();
  expectEveryCaptionFits(form);
}

TEST_F(Fit, EveryCaptionFitsInTheLanguageOfTheLocale) {
  const std::string language = l10n::messageLanguage();
  ASSERT_EQ(language, "ru") << "run with LANG=ru_RU.UTF-8 and neither LC_ALL nor LANGUAGE set";
  ASSERT_TRUE(l10n::load(language, QStringLiteral(SIEVELINE_QM_DIR)));
  MainWindow form;
  form.show();
  // The window speaks it: a caption that stayed English would fit anyway.
  ASSERT_NE(form.findChild<QPushButton*>("btnExit")->text(), QStringLiteral("Exit"));
  expectEveryCaptionFits(form);
}

}  // namespace
}  // namespace sieve::ui
