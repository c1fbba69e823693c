// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's English texts in Russian, as the front ends show them: every
// text the engine makes has its entry, and the values set into a wording
// come through as they were.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "commands/commands.h"
#include "commands/messages.h"
#include "io/error.h"
#include "l10n/engine_texts.h"
#include "l10n/translations.h"
#include "tests/harness.h"
#include "text/detect.h"
#include "text/text_errors.h"

namespace sieve::l10n {
namespace {

using sieve::testing::Harness;

// Russian for the length of one test.
class Russian : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(load("ru", QStringLiteral(SIEVELINE_QM_DIR))); }
  void TearDown() override { load("", QString()); }
};

// Keeps the shown texts as the engine composed them.
class KeepingWindow : public sieve::testing::FakeWindow {
 public:
  void setTitle(const ShownText& t) override {
    shownTitles.push_back(t);
    FakeWindow::setTitle(t);
  }
  void showMessage(const ShownText& m) override {
    shownMessages.push_back(m);
    FakeWindow::showMessage(m);
  }
  std::vector<ShownText> shownTitles, shownMessages;
};

bool hasCyrillic(const std::string& utf8) {
  return utf8.find("\xD0") != std::string::npos || utf8.find("\xD1") != std::string::npos;
}

TEST(Wording, FillsEachValueInOnce) {
  EXPECT_EQ(fillIn("File \"%1\" saved as \"%2\"", {"a.txt", "b.txt"}),
            "File \"a.txt\" saved as \"b.txt\"");
  EXPECT_EQ(fillIn("%2 before %1", {"one", "two"}), "two before one");
  // A value is never read as a wording: its own %2 stays.
  EXPECT_EQ(fillIn("%1 and %2", {"100%2", "x"}), "100%2 and x");
  // A % that numbers no value given stays as it is.
  EXPECT_EQ(fillIn("%1 : %2%", {"f", "42"}), "f : 42%");
  EXPECT_EQ(fillIn("%0 %3 %", {"a"}), "%0 %3 %");
  EXPECT_EQ(fillIn("no values", {}), "no values");
}

TEST(Wording, AFailureKeepsItsWordingAndValuesApart) {
  const UnencodableText e("ж%1", "KOI8-U");
  EXPECT_EQ(e.message(), "The text \"ж%1\" has no form in KOI8-U");
  EXPECT_EQ(e.wording(), kUnencodableText);
  EXPECT_EQ(e.values(), (std::vector<std::string>{"ж%1", "KOI8-U"}));
  EXPECT_EQ(IoError(77).message(), "I/O error 77");
  EXPECT_EQ(IoError(77).wording(), kUnknownIoError);
  EXPECT_EQ(IoError(io_code::kDiskFull).wording(), "Disk full");
}

TEST(Wording, EnglishIsTheEnginesOwnTextWhenNothingIsLoaded) {
  ASSERT_TRUE(load("", QString()));
  const ConversionError e("x");
  EXPECT_EQ(errorMessage(e), e.message());
  EXPECT_EQ(engineWording(notice::kNoStartMark), notice::kNoStartMark);
  const ShownText t = ShownText("File \"").addFileName("\xFF.txt").add("\" !!!");
  EXPECT_EQ(shownBytes(t), t.raw());
}

TEST_F(Russian, EveryFailureOfTheEngineHasItsMessage) {
  std::vector<std::unique_ptr<Error>> failures;
  for (int code :
       {io_code::kFileNotFound, io_code::kInvalidFilename, io_code::kTooManyOpenFiles,
        io_code::kAccessDenied, io_code::kReadBeyondEnd, io_code::kDiskFull,
        io_code::kInvalidNumericInput, io_code::kOutputIsSource, io_code::kSourceChanged,
        io_code::kNotARegularFile, io_code::kOutOfMemory, io_code::kNoCurrentFolder, 77}) {
    failures.push_back(std::make_unique<IoError>(code, "/some/path"));
  }
  failures.push_back(std::make_unique<UnencodableText>("ё", "IBM866"));
  failures.push_back(std::make_unique<ConversionError>("12abc"));
  failures.push_back(std::make_unique<IoError>(io_code::kUnsupportedEncoding, "/p",
                                               std::string(kUnsupportedEncodingText),
                                               std::vector<std::string>{"UTF-16LE"}));
  for (const auto& e : failures) {
    const std::string shown = errorMessage(*e);
    EXPECT_TRUE(hasCyrillic(shown)) << e->message() << " -> " << shown;
    for (const std::string& v : e->values()) {
      EXPECT_NE(shown.find(v), std::string::npos) << shown << " lost " << v;
    }
  }
  EXPECT_EQ(errorMessage(IoError(io_code::kFileNotFound)), "Файл не найден");
  EXPECT_EQ(errorBoxText(errorMessage(ConversionError("1.5"))), "«1.5» — не целое число.");
}

TEST_F(Russian, EveryNoticeClosingMessageAndCaptionOfTheEngineHasItsText) {
  Harness h;
  KeepingWindow win;
  h.sourceLines({"#S one", "a", "#S two", "b"}, "digest.txt");
  win.fields[Field::kStartMark] = "#S";
  takeStartMark(h.st, win.entered(Field::kStartMark));
  scan(h.st, win, win.startMarkField());
  showPrevious(h.st, win);  // the first session
  showLast(h.st, win);
  showNext(h.st, win);  // the last
  win.fields[Field::kGoToNumber] = "9";
  goTo(h.st, win, win.entered(Field::kGoToNumber));
  exportSessions(h.st, win, win.startMarkField());
  updateCleanButton(win, win.criteria(), Criterion::kDeleteText);
  writeCleanedCopy(h.st, win, win.criteria());  // nothing to delete
  win.fields[Field::kDeleteText] = "b";
  writeCleanedCopy(h.st, win, win.criteria());
  WorkingState empty;
  win.fields[Field::kStartMark] = "";
  takeStartMark(empty, win.entered(Field::kStartMark));
  empty.source.srcPath = h.st.source.srcPath;
  scan(empty, win, win.startMarkField());  // no start mark

  ASSERT_EQ(win.shownMessages.size(), 7u);
  std::vector<ShownText> all = win.shownMessages;
  all.insert(all.end(), win.shownTitles.begin(), win.shownTitles.end());
  for (const ShownText& t : all) {
    const std::string shown = shownBytes(t);
    if (t.raw().starts_with(kTitle)) {
      EXPECT_EQ(shown, t.raw());  // the window title stays as it is
      continue;
    }
    EXPECT_TRUE(hasCyrillic(shown)) << t.raw() << " -> " << shown;
    for (const ShownText::Piece& p : t.pieces()) {
      if (p.kind != ShownText::Kind::kWording) {
        EXPECT_NE(shown.find(p.bytes), std::string::npos) << shown << " lost " << p.bytes;
      }
    }
  }
  EXPECT_EQ(shownBytes(win.shownMessages[3]),
            "Файл «digest.txt» отфильтрован и сохранён как «digest_fil.txt» !!!");
}

TEST_F(Russian, EveryMarkedEngineTextHasARussianEntry) {
  // What the translation files hold of the engine, the table the front ends
  // mark for lupdate: each entry is translated, none is left as English.
  for (const char* english : engineTexts()) {
    EXPECT_NE(engineWording(english), english) << english;
  }
}

TEST_F(Russian, QtsOwnTextsAreLoadedToo) {
  // The file dialog's and the standard buttons' texts are Qt's: its own
  // translation is there beside the program's.
  QTranslator qt;
  ASSERT_TRUE(
      qt.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
  EXPECT_FALSE(qt.translate("QFileDialog", "&Open").isEmpty());
}

}  // namespace
}  // namespace sieve::l10n
