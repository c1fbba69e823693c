// SPDX-License-Identifier: GPL-3.0-or-later
// The window for a run without a display: it keeps the offset a file
// choice's preset applied (the first line offset the commands read), the
// session view is printed, messages
// are printed or kept as the notice that ends the file's work, and how far
// the reading has got goes to the progress line.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cli/progress.h"
#include "commands/inputs.h"
#include "session/window.h"
#include "text/encoding.h"

namespace sieve::cli {

// How a run without a user treats each of the program's own notices: none
// can be answered, so each ends the run.
enum class NoticeKind {
  kUsage,    // a refusal for want of input only the command line can give
  kNoMark,   // no start mark for this file: its preset gave none, nor did the command line
  kFailure,  // the command could not do what was asked
};

// How the run treats `notice` (not Notice::kNone).
NoticeKind kindOf(Notice notice);

// What the tool says for `notice`: its own words where the notice names a
// control of the window (the option to give instead), else the notice's.
std::string toolNoticeText(Notice notice);

// "sieveline-cli: warning: TEXT" and a line end on `err`.
void writeWarning(std::FILE* err, std::string_view text);

class BatchWindow : public Window {
 public:
  // Prints on `out`, warnings on `err`; tells `progress` how far the
  // reading has got, when there is a line to draw.
  BatchWindow(std::FILE* out, std::FILE* err, ProgressLine* progress)
      : out_(out), err_(err), progress_(progress) {}

  // What the file dialog answers.
  void setChosenFile(std::string path) { chosenFile_ = std::move(path); }
  // The cleaned copy's criteria, which its closing message names.
  void setCriteria(const CleaningCriteria& criteria) { criteria_ = criteria; }
  // The first line offset the file choice applied (0 before one did).
  int offsetShown() const { return offset_; }
  // The new file goes to standard output (-o -): the closing messages say
  // so instead of naming it.
  void setOutputOnStandardOutput() { onStandardOutput_ = true; }

  // From now on the view's lines go to the output as they are appended,
  // until a notice comes. The commands clear the view before its first line,
  // so nothing printed has to be taken back.
  void printView() { printing_ = true; }

  // From now on the view's lines are written converted from `e` to UTF-8,
  // for reading on a terminal.
  void writeViewInUtf8(Encoding e) { writeViewIn(e, Encoding::kUtf8); }
  // The same into `to`, a character that has no form there written as "?".
  void writeViewIn(Encoding from, Encoding to) {
    decoder_.emplace(from);
    viewEncoding_ = to;
  }

  // Where the results are printed.
  std::FILE* output() const { return out_; }
  std::FILE* errors() const { return err_; }

  // The first notice shown, if any.
  Notice notice() const { return notice_; }

  // Takes the progress line off the terminal before anything else is
  // written there.
  void endProgress() {
    if (progress_ != nullptr) progress_->erase();
  }

  // The fields have no place here.
  void setFieldText(Field, const std::string&) override {}
  void setOffsetValue(int value) override { offset_ = value; }
  void setEnabled(Control, bool) override {}
  void clearView() override {}
  void appendViewLine(std::string_view line) override;
  void appendViewPiece(std::string_view piece) override;
  void refreshView() override {}
  // The title names the file or shows the window's own progress caption;
  // neither has a place here.
  void setTitle(const ShownText&) override {}
  void showReadProgress(uint64_t done, uint64_t total) override {
    if (progress_ != nullptr) progress_->report(done, total);
  }
  void showMessage(const ShownText& message) override;
  // "sieveline-cli: warning: TEXT" on `err`; the work goes on.
  void showWarning(const ShownText& warning) override;
  std::optional<std::string> askForFile(const std::string&) override { return chosenFile_; }

 private:
  // The tool's closing message for the cleaned copy's `message`.
  std::string cleanedMessage(const ShownText& message);
  // The closing message of `message`, in the tool's words where they differ.
  std::string closingMessage(const ShownText& message);

  // The UTF-8 of the view's text in viewEncoding_ (appended to `out`).
  void putConverted(const std::string& utf8);

  std::optional<Decoder> decoder_;           // the view in UTF-8, when asked for
  Encoding viewEncoding_ = Encoding::kUtf8;  // and then in this encoding
  std::FILE* out_;
  std::FILE* err_;
  ProgressLine* progress_;
  bool printing_ = false;
  bool onStandardOutput_ = false;
  Notice notice_ = Notice::kNone;

  CleaningCriteria criteria_;
  int offset_ = 0;
  std::optional<std::string> chosenFile_;
};

}  // namespace sieve::cli
