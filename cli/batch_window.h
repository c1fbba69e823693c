// The window for a run without a display: the fields, the offset and the
// boxes hold what the arguments say, the session view is printed, messages
// are printed or kept as the notice that ends the run, and the progress
// caption is drawn on a terminal.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "commands/window.h"

namespace sieve::cli {

// How a run without a user treats each of the program's own notices: none
// can be answered, so each ends the run.
enum class NoticeKind {
  kUsage,    // a refusal for want of input the command line should have given
  kFailure,  // the command could not do what was asked
};

struct NoticeRule {
  std::string_view text;
  NoticeKind kind;
};

// The rule for `message`, or null when it is no notice (a closing message).
const NoticeRule* findNotice(std::string_view message);

class BatchWindow : public Window {
 public:
  // Prints on `out`, reports on `err`; draws the progress only when
  // `drawProgress`.
  BatchWindow(std::FILE* out, std::FILE* err, bool drawProgress)
      : out_(out), err_(err), drawProgress_(drawProgress) {}

  // What the file dialog answers.
  void setChosenFile(std::string path) { chosenFile_ = std::move(path); }
  void setChecked(Box box, bool checked) { checked_[box] = checked; }

  // From now on the view's lines go to the output as they are appended,
  // until a notice comes. The commands clear the view before its first line,
  // so nothing printed has to be taken back.
  void printView() { printing_ = true; }

  // The first notice shown, if any.
  const NoticeRule* notice() const { return notice_; }

  // Ends a progress line drawn on the terminal, so that what follows starts
  // on a line of its own.
  void endProgress();

  std::FILE* out() const { return out_; }
  std::FILE* err() const { return err_; }

  std::string fieldText(Field field) override { return fields_[field]; }
  void setFieldText(Field field, const std::string& text) override { fields_[field] = text; }
  int offsetValue() override { return offset_; }
  void setOffsetValue(int value) override { offset_ = value; }
  bool isChecked(Box box) override { return checked_[box]; }
  void setEnabled(Control, bool) override {}
  void clearView() override {}
  void appendViewLine(std::string_view line) override;
  void appendViewPiece(std::string_view piece) override;
  void refreshView() override {}
  void setTitle(const ShownText& title) override;
  void showMessage(const ShownText& message) override;
  std::optional<std::string> askForFile(const std::string&) override { return chosenFile_; }

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool drawProgress_;
  bool progressShown_ = false;  // a progress line stands unfinished on err_
  bool printing_ = false;
  const NoticeRule* notice_ = nullptr;

  std::map<Field, std::string> fields_;
  std::map<Box, bool> checked_;
  int offset_ = 0;
  std::optional<std::string> chosenFile_;
};

}  // namespace sieve::cli
