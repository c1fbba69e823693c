// SPDX-License-Identifier: GPL-3.0-or-later
// "Output…": how the window writes its outputs (their line ends, their
// encoding, one file per session, only the sessions found), kept in the user's settings and applied
// to every file unless the file's preset sets line_ends or output_encoding.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "io/line_ends.h"
#include "io/replacing_file.h"
#include "text/encoding.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace sieve::ui {

struct OutputSettings {
  LineEnds lineEnds = LineEnds::kCrLf;
  std::optional<Encoding> encoding;  // none: the source's own
  bool eachFile = false;             // one file per session
  bool foundOnly = false;            // only the sessions the find bar found
  bool bookmarkedOnly = false;       // only the bookmarked sessions
  bool operator==(const OutputSettings&) const = default;
};

// $XDG_CONFIG_HOME/sieveline/output.conf (by default under ~/.config), or
// empty when no folder is known.
QString outputSettingsPath();
// What the file holds; the defaults for what it lacks or does not say right.
struct LoadedOutputSettings {
  OutputSettings settings;
  QString problem;  // why the file was not read; empty when it was, or there is none
};
// Never waits: a FIFO, a device or a folder at the path is not opened.
LoadedOutputSettings loadOutputSettings();
// Whether they could be written; never into anything but a regular file,
// or a new one.
bool saveOutputSettings(const OutputSettings& settings, const DiskSync& sync = DiskSync::system());

class OutputDialog : public QDialog {
  Q_OBJECT

 public:
  // `inEffect` says what holds for the file chosen, when its preset says
  // otherwise than the settings; empty when nothing does.
  OutputDialog(const OutputSettings& settings, const QString& inEffect, QWidget* parent);
  OutputSettings chosen() const;

  QComboBox* lineEndsBox() const { return ends_; }
  QComboBox* encodingBox() const { return encoding_; }
  QCheckBox* eachFileBox() const { return each_; }
  QCheckBox* foundOnlyBox() const { return found_; }
  QCheckBox* bookmarkedOnlyBox() const { return bookmarked_; }

 private:
  QComboBox* ends_;
  QComboBox* encoding_;
  QCheckBox* each_;
  QCheckBox* found_;
  QCheckBox* bookmarked_;
};

}  // namespace sieve::ui
