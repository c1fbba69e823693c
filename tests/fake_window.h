// A window without Qt that records what the commands do to it, for tests.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/window.h"

namespace sieve::testing {

class FakeWindow : public Window {
 public:
  // What the user has put into the window.
  std::map<Field, std::string> fields;
  int offset = 0;
  bool emptyBox = false;
  bool spaceBox = false;
  // Answers of the file dialog, taken in turn; nothing answers "cancel".
  std::deque<std::optional<std::string>> dialogAnswers;

  // What the commands did.
  std::vector<std::string> view;
  std::vector<std::string> messages;
  std::vector<std::string> titles;  // every title set, in order
  std::map<Control, bool> enabled;
  std::vector<std::string> dialogStarts;  // initial folder of each dialog run
  int refreshes = 0;
  int linesInPieces = 0;  // view lines that came in pieces
  struct Progress {
    uint64_t done, total;
  };
  std::vector<Progress> progress;  // every read progress told, in order

  std::string fieldText(Field f) override { return fields[f]; }
  void setFieldText(Field f, const std::string& text) override { fields[f] = text; }
  int offsetValue() override { return offset; }
  void setOffsetValue(int value) override { offset = value; }
  bool isChecked(Box b) override { return b == Box::dropEmpty ? emptyBox : spaceBox; }
  void setEnabled(Control c, bool on) override { enabled[c] = on; }
  void clearView() override { view.clear(); }
  void appendViewLine(std::string_view line) override {
    if (!pendingPieces_.empty()) ++linesInPieces;
    view.push_back(pendingPieces_ + std::string(line));
    pendingPieces_.clear();
  }
  void appendViewPiece(std::string_view piece) override { pendingPieces_.append(piece); }
  void refreshView() override { ++refreshes; }
  void setTitle(const ShownText& t) override { titles.push_back(t.raw()); }
  void showMessage(const ShownText& m) override { messages.push_back(m.raw()); }
  void showReadProgress(uint64_t done, uint64_t total) override { progress.push_back({done, total}); }
  std::optional<std::string> askForFile(const std::string& initialDir) override {
    dialogStarts.push_back(initialDir);
    if (dialogAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }

  std::string title() const { return titles.empty() ? std::string() : titles.back(); }

 private:
  std::string pendingPieces_;  // the start of a view line that comes in pieces
};

}  // namespace sieve::testing
