// SPDX-License-Identifier: GPL-3.0-or-later
// A window without Qt that records what the commands do to it, for tests.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "session/state.h"
#include "session/window.h"
#include "text/encoding.h"

namespace sieve::testing {

// Its texts (the fields, and the program's texts in titles and messages) are
// in `textEncoding`: Windows-1251 unless a test says otherwise, so that a
// test types and reads the bytes of the source's usual encoding. The engine
// gets and gives UTF-8; the view gets the source's bytes as they stand.
class FakeWindow : public Window {
 public:
  Encoding textEncoding = Encoding::kWindows1251;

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
  std::vector<std::string> notes;   // the notice line's words, in order
  std::vector<std::string> titles;  // every title set, in order
  std::map<Control, bool> enabled;
  std::vector<std::string> dialogStarts;  // initial folder of each dialog run
  int refreshes = 0;
  int redraws = 0;        // the view drawn again, in another encoding
  int linesInPieces = 0;  // view lines that came in pieces
  struct Progress {
    uint64_t done, total;
  };
  std::vector<Progress> progress;  // every read progress told, in order

  // What the user put in, as a front end passes it to the commands: a
  // field's text in UTF-8, the start mark field, the cleaned copy's
  // criteria, and the offset field read when a command reads it (a test
  // gives it to its state: Harness does).
  std::string entered(Field f) { return decode(fields[f], textEncoding); }
  StartMarkField startMarkField() { return {entered(Field::kStartMark)}; }
  CleaningCriteria criteria() { return {entered(Field::kDeleteText), emptyBox, spaceBox}; }
  OffsetInput offsetInput() {
    return OffsetInput([this] { return offset; });
  }

  void setFieldText(Field f, const std::string& text) override { fields[f] = typed(text); }
  void setOffsetValue(int value) override { offset = value; }
  void setEnabled(Control c, bool on) override { enabled[c] = on; }
  void clearView() override { view.clear(); }
  void appendViewLine(std::string_view line) override {
    if (!pendingPieces_.empty()) ++linesInPieces;
    view.push_back(pendingPieces_ + std::string(line));
    pendingPieces_.clear();
  }
  void appendViewPiece(std::string_view piece) override { pendingPieces_.append(piece); }
  void refreshView() override { ++refreshes; }
  void redrawView() override { ++redraws; }
  void setTitle(const ShownText& t) override { titles.push_back(shown(t)); }
  void showMessage(const ShownText& m) override { messages.push_back(shown(m)); }
  void showNote(const ShownText& n) override { notes.push_back(shown(n)); }
  void showReadProgress(uint64_t done, uint64_t total) override {
    progress.push_back({done, total});
  }
  std::optional<std::string> askForFile(const std::string& initialDir) override {
    dialogStarts.push_back(initialDir);
    if (dialogAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }

  std::string title() const { return titles.empty() ? std::string() : titles.back(); }

 private:
  // UTF-8 in textEncoding, as far as it has a form there.
  std::string typed(const std::string& utf8) const {
    return encode(utf8, textEncoding).value_or(utf8);
  }
  // A shown text's bytes: its text pieces in textEncoding, file names as
  // they are.
  std::string shown(const ShownText& t) const {
    std::string all;
    for (const ShownText::Piece& p : t.pieces()) all += p.isFileName() ? p.bytes : typed(p.bytes);
    return all;
  }

  std::string pendingPieces_;  // the start of a view line that comes in pieces
};

// The window's buttons as the tests' tables of commands hold them: each
// passes its command what the FakeWindow `win` holds, as the window's
// handler passes its fields.
namespace click {
inline FakeWindow& held(Window& win) { return dynamic_cast<FakeWindow&>(win); }
inline void scan(WorkingState& st, Window& win) {
  sieve::scan(st, win, held(win).startMarkField());
}
inline void exportSessions(WorkingState& st, Window& win) {
  sieve::exportSessions(st, win, held(win).startMarkField());
}
inline void writeCleanedCopy(WorkingState& st, Window& win) {
  sieve::writeCleanedCopy(st, win, held(win).criteria());
}
inline void goTo(WorkingState& st, Window& win) {
  sieve::goTo(st, win, held(win).entered(Field::kGoToNumber));
}
}  // namespace click

}  // namespace sieve::testing
