// SPDX-License-Identifier: GPL-3.0-or-later
// A window without a screen for the benchmarks: it keeps the fields, the
// view's lines (as the real view would) and the messages, and ignores the
// rest.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/window.h"

namespace sieve::bench {

class HeadlessWindow : public Window {
 public:
  std::map<Field, std::string> fields;
  std::vector<std::string> view;
  std::vector<std::string> messages;

  std::string fieldText(Field f) override { return fields[f]; }
  void setFieldText(Field f, const std::string& text) override { fields[f] = text; }
  int offsetValue() override { return 0; }
  void setOffsetValue(int) override {}
  bool isChecked(Box) override { return false; }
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
