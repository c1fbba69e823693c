// SPDX-License-Identifier: GPL-3.0-or-later
// A window without a screen for the benchmarks: it keeps the fields, the
// view's lines (as the real view would) and the messages, and ignores the
// rest.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/inputs.h"
#include "session/window.h"

namespace sieve::bench {

class HeadlessWindow : public Window {
 public:
  std::map<Field, std::string> fields;
  std::vector<std::string> view;
  std::vector<std::string> messages;

  // What the fields hold, as a front end passes it to the commands (the
  // boxes are never checked, the offset is 0).
  std::string entered(Field f) { return fields[f]; }
  StartMarkField startMarkField() { return {fields[Field::kStartMark]}; }
  CleaningCriteria criteria() { return {fields[Field::kDeleteText], false, false}; }

  void setFieldText(Field f, const std::string& text) override { fields[f] = text; }
  void setOffsetValue(int) override {}
  void setEnabled(Control, bool) override {}
  void clearView() override { view.clear(); }
  void appendViewLine(std::string_view line) override {
    view.push_back(pending_ + std::string(line));
    pending_.clear();
  }
  void appendViewPiece(std::string_view piece) override { pending_.append(piece); }
  void refreshView() override {}
  void setTitle(const ShownText&) override {}
  void showMessage(const ShownText& m) override { messages.push_back(m.raw()); }
  std::optional<std::string> askForFile(const std::string&) override { return std::nullopt; }

 private:
  std::string pending_;  // the start of a view line that comes in pieces
};

}  // namespace sieve::bench
