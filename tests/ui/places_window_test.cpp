// SPDX-License-Identifier: GPL-3.0-or-later
// The window remembers where it was in each file, the view's font and the
// session list, and offers to go back to the place after a scan.
#include <unistd.h>

#include "commands/places.h"
#include "tests/ui/form_fixture.h"
#include "ui/notice_strip.h"

namespace sieve::ui::testing {
namespace {

using ::sieve::testing::joinLines;

class PlacesWindow : public FormTest {
 protected:
  // A new window, as at the next start of the program, on the same state.
  void restart() {
    form.reset();
    openWindow();
  }
  void SetUp() override {
    FormTest::SetUp();
    std::vector<std::string> lines;
    for (int s = 1; s <= 30; ++s) {
      lines.push_back("#S " + std::to_string(s));
      lines.push_back("body " + std::to_string(s));
    }
    digest = dir.write("digest.txt", joinLines(lines));
  }
  void scan(const char* mark) {
    type("Edit1", mark);
    click("begBtn");
    click("btnProceed");
  }
  void goTo(int k) {
    type("Edit3", QString::number(k));
    click("goSessBtn");
  }
  NoticeStrip* strip() { return w<NoticeStrip>("PlaceStrip"); }
  QString shown() { return w<QLineEdit>("sNumEdit")->text(); }
  std::string placesFile() { return (stateDir.path() / "sieveline/places.toml").string(); }

  std::string digest;
};

TEST_F(PlacesWindow, ComingBackToAFileTakesOneKey) {
  choose(digest);
  scan("#S");
  EXPECT_TRUE(strip()->isHidden());  // never read before
  goTo(17);
  ASSERT_EQ(shown(), "17");
  {
    // The digest grows meanwhile: it is the same file.
    std::FILE* f = std::fopen(digest.c_str(), "ab");
    std::fputs("#S 31\r\nbody 31\r\n", f);
    std::fclose(f);
  }

  restart();
  choose(digest);
  EXPECT_TRUE(strip()->isHidden());  // not before the scan: nothing is restored silently
  scan("#S");
  ASSERT_EQ(shown(), "1");
  ASSERT_FALSE(strip()->isHidden());
  EXPECT_EQ(strip()->text(), "Last time you read session 17 of this file.");
  // The strip takes its room from the view, at the foot of the view's area.
  EXPECT_LT(w("Memo1")->geometry().bottom(), strip()->geometry().top());
  EXPECT_EQ(strip()->geometry().bottom(), 616);
  QTest::keyClick(form.get(), Qt::Key_F8);
  EXPECT_EQ(shown(), "17");
  EXPECT_TRUE(strip()->isHidden());
  EXPECT_EQ(w("Memo1")->geometry(), QRect(8, 264, 889, 353));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PlacesWindow, TheOfferNeedsTheSameMarksAndASessionTheTableHas) {
  // Each case reads session 25 in one run and comes back in the next.
  const auto readTo25 = [&] {
    restart();
    choose(digest);
    scan("#S");
    goTo(25);
    ASSERT_EQ(shown(), "25");
    restart();
  };
  const struct {
    const char* what;
    const char* mark;
    int offset;
    bool offered;
  } cases[] = {
      {"another start mark", "body", 0, false},
      {"another offset", "#S", 1, false},
      {"the same marks", "#S", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    readTo25();
    choose(digest);
    spin()->setValue(c.offset);
    scan(c.mark);
    EXPECT_EQ(strip()->isHidden(), !c.offered);
  }
  // The next command ends the offer.
  readTo25();
  choose(digest);
  scan("#S");
  ASSERT_FALSE(strip()->isHidden());
  click("PlusBtn");
  EXPECT_TRUE(strip()->isHidden());
  EXPECT_EQ(shown(), "2");
  // The table no longer has the session: a shorter digest written into the
  // same file, which stays the same file.
  readTo25();
  {
    std::FILE* f = std::fopen(digest.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(fileno(f), 0), 0);
    std::fputs("#S 1\n#S 2\n", f);
    std::fclose(f);
  }
  choose(digest);
  scan("#S");
  EXPECT_EQ(st().table.sessTotal, 2);
  EXPECT_TRUE(strip()->isHidden());
}

TEST_F(PlacesWindow, AClickOnTheOfferGoesBack) {
  choose(digest);
  scan("#S");
  goTo(9);
  restart();
  choose(digest);
  scan("#S");
  ASSERT_FALSE(strip()->isHidden());
  QTest::mouseClick(strip()->actionButton(), Qt::LeftButton);
  EXPECT_EQ(shown(), "9");
}

TEST_F(PlacesWindow, TheFontAndTheListAreRemembered) {
  QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
  click("SessListBtn");
  restart();
  EXPECT_EQ(w("Memo1")->font().pixelSize(), 13);
  EXPECT_FALSE(w("SessionList")->isHidden());
  QTest::keyClick(form.get(), Qt::Key_0, Qt::ControlModifier);
  QTest::keyClick(form.get(), Qt::Key_F9);
  restart();
  EXPECT_EQ(w("Memo1")->font().pixelSize(), 11);
  EXPECT_TRUE(w("SessionList")->isHidden());
}

TEST_F(PlacesWindow, AStateFileThatCannotBeReadIsToldInALineAndReplaced) {
  std::filesystem::create_directories(stateDir.path() / "sieveline");
  std::FILE* f = std::fopen(placesFile().c_str(), "wb");
  std::fputs("[[preset]]\nfile = \"x\"\n", f);
  std::fclose(f);
  restart();
  ASSERT_FALSE(strip()->isHidden());
  EXPECT_TRUE(strip()->text().contains("not a places file of this program"))
      << strip()->text().toStdString();
  EXPECT_TRUE(strip()->actionButton()->isHidden());
  EXPECT_TRUE(boxes.empty());
  choose(digest);
  scan("#S");  // the notice stays until closed; the place is saved anew
  EXPECT_FALSE(strip()->isHidden());
  QTest::mouseClick(strip()->findChild<QWidget*>("noticeClose"), Qt::LeftButton);
  EXPECT_TRUE(strip()->isHidden());
  const PlacesRead read = readPlaces(placesFile());
  EXPECT_EQ(read.problem, "");
  ASSERT_EQ(read.places.places.size(), 1u);
  EXPECT_EQ(read.places.places[0].session, 1);
  EXPECT_EQ(read.places.places[0].startMark, "#S");
}

}  // namespace
}  // namespace sieve::ui::testing
