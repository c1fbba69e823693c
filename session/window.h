// SPDX-License-Identifier: GPL-3.0-or-later
// What the commands need of the window: what it shows (the view, the
// numbers, the title, messages, progress, the enabled controls) and what it
// asks (the file dialog). What the user typed a command takes as values its
// front end passes (commands/commands.h). The Qt window implements it, and
// so do the command-line tool and the tests, without Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sieve {

// The window's text fields: those the commands write, and the delete text,
// which a front end reads for the cleaned copy.
enum class Field {
  kStartMark,      // the start mark: the one a file choice put in effect
  kEndMark,        // the end mark: the one a file choice put in effect
  kGoToNumber,     // the session number "Let's go !" goes to: cleared after it
  kDeleteText,     // the text whose lines the cleaned copy leaves out (read only by the front end)
  kSessionNumber,  // the number of the session shown (read-only)
  kSessionTotal,   // the number of sessions found (read-only)
};

// Controls whose enabled state the commands change.
enum class Control {
  kExportButton,
  kScanButton,
  kCleanButton,
  kFirstButton,
  kLastButton,
  kPreviousButton,
  kNextButton,
  kDeleteTextField,
  kDropEmptyBox,
  kDropBlankBox,
};

// The controls that need a file: disabled until the first confirmed choice
// of one, which enables them in this order; they stay enabled after it (but
// for the clean button, which follows its criteria too).
inline constexpr Control kControlsNeedingAFile[] = {
    Control::kExportButton, Control::kScanButton,      Control::kCleanButton,
    Control::kFirstButton,  Control::kLastButton,      Control::kPreviousButton,
    Control::kNextButton,   Control::kDeleteTextField, Control::kDropEmptyBox,
    Control::kDropBlankBox,
};

// The program's own refusals ("Please input START MARK first !!!" and the
// like): the command goes on or returns after one. A front end without a
// user tells them apart by this value, never by their wording, which a
// translation changes. Their texts are in commands/messages.h.
enum class Notice {
  kNone,             // no notice: a title, a closing message
  kNoStartMark,      // a scan without a start mark in effect
  kFirstSession,     // "-" on the first session
  kLastSession,      // "+" on the last session
  kNoSuchSession,    // "Let's go !" to a number outside the table
  kNothingToDelete,  // the cleaned copy without any criterion
};

// The closing messages a front end without a user words its own way.
enum class Closing {
  kNone,
  kCleanedCopy,   // the cleaned copy's: its values are the source's name, the
                  // delete text and the copy's name
  kExported,      // the export's: the source's name and the export's
  kExportedSome,  // a list's export: the source's name, the sessions written,
                  // those of the table and the export's name
};

// A text shown to the user (a title or a message), made of pieces of three
// kinds: the program's own wording (UTF-8), values set into it (UTF-8: a
// typed text, a number), and file names in the file system's encoding. The
// front end converts each piece by its kind; raw() is the bytes as the
// engine composed them. wording() is the wording pieces with %1, %2, ... in
// the places of the others, in their order: what a front end translates
// before it fills the values in again (fillIn).
class ShownText {
 public:
  enum class Kind { kWording, kValue, kFileName };
  struct Piece {
    std::string bytes;
    Kind kind;
    bool isFileName() const { return kind == Kind::kFileName; }
  };

  ShownText() = default;
  explicit ShownText(std::string text) { add(std::move(text)); }

  ShownText& add(std::string text) {
    pieces_.push_back({std::move(text), Kind::kWording});
    return *this;
  }
  ShownText& addValue(std::string text) {
    pieces_.push_back({std::move(text), Kind::kValue});
    return *this;
  }
  ShownText& addFileName(std::string name) {
    pieces_.push_back({std::move(name), Kind::kFileName});
    return *this;
  }

  // Marks the text as the notice `which`.
  ShownText& asNotice(Notice which) {
    notice_ = which;
    return *this;
  }
  Notice notice() const { return notice_; }
  // Marks the text as the closing message `which`.
  ShownText& asClosing(Closing which) {
    closing_ = which;
    return *this;
  }
  Closing closing() const { return closing_; }

  const std::vector<Piece>& pieces() const { return pieces_; }
  std::string raw() const {
    std::string all;
    for (const Piece& p : pieces_) all += p.bytes;
    return all;
  }
  std::string wording() const {
    std::string all;
    int values = 0;
    for (const Piece& p : pieces_) {
      all += p.kind == Kind::kWording ? p.bytes : "%" + std::to_string(++values);
    }
    return all;
  }
  friend bool operator==(const ShownText& a, const ShownText& b) { return a.raw() == b.raw(); }

 private:
  std::vector<Piece> pieces_;
  Notice notice_ = Notice::kNone;
  Closing closing_ = Closing::kNone;
};

class Window {
 public:
  virtual ~Window() = default;

  // Shows `text` (UTF-8) in a field. The view's lines (appendViewLine) are
  // the source's bytes, in its encoding, which CommandSettings::encoding
  // names.
  virtual void setFieldText(Field field, const std::string& text) = 0;

  // Shows the first line offset a file choice's preset applied.
  virtual void setOffsetValue(int value) = 0;

  virtual void setEnabled(Control control, bool enabled) = 0;

  // The session view: cleared, then filled a line at a time; the
  // refresh gives it the focus, puts the caret at the start of its text with
  // nothing selected, and scrolls the caret into view. A line too long to
  // hand over whole comes in pieces: appendViewPiece calls, then the
  // appendViewLine that carries its last part and ends it.
  virtual void clearView() = 0;
  virtual void appendViewLine(std::string_view line) = 0;
  virtual void appendViewPiece(std::string_view piece) = 0;
  virtual void refreshView() = 0;
  // Draws the view's lines again, as they came, decoded in the encoding now
  // in effect: the encoding changed, and what the view shows is the same
  // bytes read anew. A window that keeps no view (it wrote the lines out as
  // they came) has nothing to draw again.
  virtual void redrawView() {}

  virtual void setTitle(const ShownText& title) = 0;

  // How far a long command (the scan, the export, the cleaned copy) has
  // got: `done` of `total` bytes it reads in all (total 0 when the source's
  // size is not known). Told at most once per block read; a window may
  // draw it or not.
  virtual void showReadProgress(uint64_t done, uint64_t total) {
    (void)done;
    (void)total;
  }

  // The modal message box; returns when the user has closed it.
  virtual void showMessage(const ShownText& message) = 0;

  // A problem that does not stop the command (one in a presets file). A
  // window shows it as a message; a front end without a user may put it
  // where warnings go.
  virtual void showWarning(const ShownText& warning) { showMessage(warning); }

  // The notice line at the foot of the view: a word on what the command
  // found that is no fault and asks for no box (the scan found no session),
  // held until the next command. A window without one says nothing.
  virtual void showNote(const ShownText& note) { (void)note; }

  // The modal file open dialog, starting in `initialDir`. The chosen full
  // path (file system bytes), or nothing when the user cancels.
  virtual std::optional<std::string> askForFile(const std::string& initialDir) = 0;
};

// A window that passes everything on to another: a command that changes
// one thing a window does derives from it and overrides that alone.
class WindowWrapper : public Window {
 public:
  explicit WindowWrapper(Window& target) : target_(target) {}

  void setFieldText(Field f, const std::string& text) override { target_.setFieldText(f, text); }
  void setOffsetValue(int value) override { target_.setOffsetValue(value); }
  void setEnabled(Control c, bool enabled) override { target_.setEnabled(c, enabled); }
  void clearView() override { target_.clearView(); }
  void appendViewLine(std::string_view line) override { target_.appendViewLine(line); }
  void appendViewPiece(std::string_view piece) override { target_.appendViewPiece(piece); }
  void refreshView() override { target_.refreshView(); }
  void redrawView() override { target_.redrawView(); }
  void setTitle(const ShownText& title) override { target_.setTitle(title); }
  void showReadProgress(uint64_t done, uint64_t total) override {
    target_.showReadProgress(done, total);
  }
  void showMessage(const ShownText& message) override { target_.showMessage(message); }
  void showWarning(const ShownText& warning) override { target_.showWarning(warning); }
  void showNote(const ShownText& note) override { target_.showNote(note); }
  std::optional<std::string> askForFile(const std::string& dir) override {
    return target_.askForFile(dir);
  }

 private:
  Window& target_;
};

}  // namespace sieve
