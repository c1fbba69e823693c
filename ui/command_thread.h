// SPDX-License-Identifier: GPL-3.0-or-later
// A command on a thread of its own while the window's event loop runs, so
// that the window repaints and its Cancel can be pressed. The command sees
// the window through MarshalledWindow: each call runs on the window's
// thread and the command waits for it, but for the view's lines, which go
// into the window's own buffer where they stand (nothing else touches it
// while a command runs).
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "session/window.h"

namespace sieve::ui {

class MarshalledWindow : public Window {
 public:
  // `gui` lives on the thread of `context`; `progress` is called on the
  // command's thread, as the engine tells how far reading has got.
  MarshalledWindow(Window& gui, QObject* context, std::function<void(uint64_t, uint64_t)> progress)
      : gui_(gui), context_(context), progress_(std::move(progress)) {}

  void setFieldText(Field field, const std::string& text) override;
  void setOffsetValue(int value) override;
  void setEnabled(Control control, bool enabled) override;
  void clearView() override;
  void appendViewLine(std::string_view line) override { gui_.appendViewLine(line); }
  void appendViewPiece(std::string_view piece) override { gui_.appendViewPiece(piece); }
  void refreshView() override;
  void redrawView() override;
  void setTitle(const ShownText& title) override;
  void showReadProgress(uint64_t done, uint64_t total) override { progress_(done, total); }
  void showMessage(const ShownText& message) override;
  void showWarning(const ShownText& warning) override;
  void showNote(const ShownText& note) override;
  std::optional<std::string> askForFile(const std::string& initialDir) override;

 private:
  // Runs `call` on the window's thread and waits for it.
  void onWindowThread(const std::function<void()>& call);

  Window& gui_;
  QObject* context_;
  std::function<void(uint64_t, uint64_t)> progress_;
};

// Runs `work` on a new thread and the event loop until it ends; rethrows
// what it threw.
void runWhileEventsFlow(const std::function<void()>& work);

}  // namespace sieve::ui

namespace sieve::ui {

// While it lives, the user's input to `window` goes only to `open` and
// what lies in it (the Cancel): the other controls take no click, key or
// wheel while a command runs. Esc anywhere in the window calls `escape`.
class InputHold : public QObject {
 public:
  InputHold(QWidget* window, QWidget* open, std::function<void()> escape);
  ~InputHold() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QWidget* open_;
  std::function<void()> escape_;
};

}  // namespace sieve::ui
