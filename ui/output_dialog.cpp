// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/output_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QVBoxLayout>

#include "presets/precedence.h"
#include "session/output_form.h"
#include "text/session_names.h"
#include "ui/app_title.h"
#include "ui/main_window.h"
#include "ui/settings_files.h"

namespace sieve::ui {
namespace {

// Keeps the choices for writing outputs in an INI file beside the user's presets, edits them in a
// dialog and hands them to the window's state. Loading starts from the defaults and replaces what
// the file gives; saving writes the same keys back. The window fills the dialog from its current
// choices, and when the dialog's run succeeds it takes the new ones, applies them and then saves
// them. A file's preset can still decide otherwise, so the dialog may carry a note of what is in
// effect.
constexpr LineEnds kEnds[] = {LineEnds::kCrLf, LineEnds::kLf, LineEnds::kSource};
// Indexed both by position in kEnds and, in outputInEffect(), by the numeric value of LineEnds, so
// its order must match both.
const char* const kEndsItems[] = {
    QT_TRANSLATE_NOOP("sieve::ui::OutputDialog", "CR LF"),
    QT_TRANSLATE_NOOP("sieve::ui::OutputDialog", "LF"),
    QT_TRANSLATE_NOOP("sieve::ui::OutputDialog", "as in the source"),
};

}  // namespace

QString outputSettingsPath() {
  const std::string presets = userPresetFile();
  if (presets.empty()) return {};
  return QFileInfo(QFile::decodeName(QByteArray::fromStdString(presets)))
      .dir()
      .filePath(QStringLiteral("output.conf"));
}

LoadedOutputSettings loadOutputSettings() {
  LoadedOutputSettings loaded;
  OutputSettings& s = loaded.settings;
  const QString path = outputSettingsPath();
  // A file that does not exist is no problem to report: the defaults stand and `problem` stays
  // empty.
  if (path.isEmpty() || !QFileInfo::exists(path)) return loaded;
  // QSettings opens the file to read it, and an open of a FIFO waits.
  loaded.problem = settingsFileProblem(path);
  if (!loaded.problem.isEmpty()) return loaded;
  QSettings file(path, QSettings::IniFormat);
  // A value that does not parse leaves the default line ends in place.
  if (const auto ends = parseLineEnds(file.value("line_ends").toString().toStdString())) {
    s.lineEnds = *ends;
  }
  s.encoding = findEncoding(file.value("output_encoding").toString().toStdString());
  s.eachFile = file.value("one_file_per_session", false).toBool();
  s.foundOnly = file.value("only_sessions_found", false).toBool();
  s.bookmarkedOnly = file.value("only_bookmarked_sessions", false).toBool();
  return loaded;
}

bool saveOutputSettings(const OutputSettings& s, const DiskSync& sync) {
  const QString path = outputSettingsPath();
  // Checked in this order so that no folder is made for a path already refused, and before
  // QSettings touches the file. mkpath also succeeds when the folder exists.
  if (path.isEmpty() || !settingsFileProblem(path).isEmpty() ||
      !QDir().mkpath(QFileInfo(path).path())) {
    return false;
  }
  QSettings file(path, QSettings::IniFormat);
  // Only the pointer is passed on, so the names must end in a NUL.
  file.setValue("line_ends", QString::fromLatin1(lineEndsName(s.lineEnds).data()));
  // No encoding is written as an empty value, which overwrites a name saved earlier.
  file.setValue("output_encoding",
                s.encoding ? QString::fromLatin1(encodingName(*s.encoding).data()) : QString());
  file.setValue("one_file_per_session", s.eachFile);
  file.setValue("only_sessions_found", s.foundOnly);
  file.setValue("only_bookmarked_sessions", s.bookmarkedOnly);
  // QSettings syncs the file it writes; its rename is on the disk once the
  // folder is.
  file.sync();
  // The status tells of a failed write only after the sync above; the folder is synced only if the
  // write succeeded.
  return file.status() == QSettings::NoError &&
         syncFolderOfFile(QFile::encodeName(path).toStdString(), sync) == 0;
}

OutputDialog::OutputDialog(const OutputSettings& settings, const QString& inEffect, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("outputDialog"));
  setWindowTitle(tr("Output"));
  ends_ = new QComboBox(this);
  ends_->setObjectName(QStringLiteral("lineEnds"));
  for (const char* item : kEndsItems) ends_->addItem(tr(item));
  // The bound is the size of kEnds; a new entry there needs it raised, and a label in kEndsItems.
  for (int i = 0; i < 3; ++i) {
    if (kEnds[i] == settings.lineEnds) ends_->setCurrentIndex(i);
  }
  encoding_ = new QComboBox(this);
  encoding_->setObjectName(QStringLiteral("outputEncoding"));
  // Index 0 stands for no fixed encoding, so kEncodings[i] sits at index i + 1; chosen() undoes
  // this shift.
  encoding_->addItem(tr("as the source"));
  for (const Encoding e : kEncodings) {
    encoding_->addItem(QString::fromLatin1(encodingName(e).data()));
    // An empty optional equals no encoding, so index 0 then stays current.
    if (settings.encoding == e) encoding_->setCurrentIndex(encoding_->count() - 1);
  }
  each_ = new QCheckBox(tr("One file per session"), this);
  each_->setObjectName(QStringLiteral("eachFile"));
  each_->setChecked(settings.eachFile);
  found_ = new QCheckBox(tr("Only the sessions found (Ctrl+F)"), this);
  found_->setObjectName(QStringLiteral("foundOnly"));
  found_->setChecked(settings.foundOnly);
  bookmarked_ = new QCheckBox(tr("Only the bookmarked sessions"), this);
  bookmarked_->setObjectName(QStringLiteral("bookmarkedOnly"));
  bookmarked_->setChecked(settings.bookmarkedOnly);

  auto* form = new QFormLayout;
  form->addRow(tr("Line ends:"), ends_);
  form->addRow(tr("Encoding:"), encoding_);
  form->addRow(each_);
  form->addRow(found_);
  form->addRow(bookmarked_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  if (!inEffect.isEmpty()) {
    auto* note = new QLabel(inEffect, this);
    note->setObjectName(QStringLiteral("inEffect"));
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  layout->addWidget(buttons);
}

OutputSettings OutputDialog::chosen() const {
  OutputSettings s;
  // A combo box without a current item reports -1, which counts here as the first entry.
  s.lineEnds = kEnds[std::max(0, ends_->currentIndex())];
  // Index 2, for example, gives kEncodings[1]; 0 and -1 both leave the encoding unset.
  if (encoding_->currentIndex() > 0)
    s.encoding = kEncodings[static_cast<size_t>(encoding_->currentIndex() - 1)];
  s.eachFile = each_->isChecked();
  s.foundOnly = found_->isChecked();
  s.bookmarkedOnly = bookmarked_->isChecked();
  return s;
}

void MainWindow::applyOutputSettings() {
  state_.settings.outputDefaults = {outputSettings_.lineEnds, outputSettings_.encoding};
  // The presence of a name is what switches to one file per session, so turning the choice off has
  // to clear it.
  if (outputSettings_.eachFile) {
    state_.outputs.sessionFiles = std::string(kDefaultSessionName);
  } else {
    state_.outputs.sessionFiles.reset();
  }
}

QString MainWindow::outputInEffect() const {
  const auto& preset = state_.settings.appliedPreset;
  if (!preset || (!preset->lineEnds && !preset->outputEncoding)) return {};
  const QString file = QFile::decodeName(QByteArray::fromStdString(preset->file));
  // The arguments go in by one call, so a "%2" inside the file name is not taken for a
  // placeholder, as it would be with chained calls.
  return tr("For this file its preset (%1) sets the line ends to %2 and the encoding to %3.")
      .arg(file,
           QCoreApplication::translate("sieve::ui::OutputDialog",
                                       kEndsItems[static_cast<int>(lineEndsInEffect(state_))]),
           QString::fromLatin1(encodingName(outputEncodingInEffect(state_)).data()));
}

void MainWindow::chooseOutputs() {
  if (busy_) return;
  OutputDialog dialog(outputSettings_, outputInEffect(), this);
  if (!modals_.runOutputs(dialog)) return;
  outputSettings_ = dialog.chosen();
  // Applied before the save, so the choices hold in this window even if the file cannot be
  // written.
  applyOutputSettings();
  if (!saveOutputSettings(outputSettings_)) {
    QMessageBox box(QMessageBox::Warning, applicationTitle(),
                    tr("The output choices could not be saved in %1; they hold until the "
                       "window closes.")
                        .arg(outputSettingsPath()),
                    QMessageBox::Ok, this);
    modals_.runBox(box);
  }
}

}  // namespace sieve::ui
