// SPDX-License-Identifier: GPL-3.0-or-later
// "Remember marks": the marks, the offset and a fixed encoding saved as the
// preset of the chosen file's exact name in the user's presets file. Kept
// apart from the rest of the window, which only binds its key.
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <optional>

#include "commands/commands.h"
#include "presets/precedence.h"
#include "presets/preset_edit.h"
#include "presets/preset_text.h"
#include "ui/app_title.h"
#include "ui/codec.h"
#include "ui/main_window.h"

namespace sieve::ui {

void MainWindow::rememberMarks() {
  // Like a key whose button is disabled: nothing to remember before a file
  // is chosen, nor while a command runs.
  if (busy_) return;
  const std::optional<RememberedPreset> preset = presetToRemember(state_);
  if (!preset) return;
  const std::string path = userPresetFile();

  // What will be saved, and where, before anything is: in the file, and
  // among its entries.
  QString text = tr("Remember the marks for %1?\n\nThey are saved in %2 as:\n\n%3")
                     .arg(QFile::decodeName(QByteArray::fromStdString(preset->fileName)),
                          QFile::decodeName(QByteArray::fromStdString(path)),
                          fromUtf8(presetText(preset->entry())).trimmed());
  const RememberedPlace place = rememberedPlaceIn(path, *preset);
  text += QStringLiteral("\n\n");
  switch (place.kind) {
    case RememberedPlace::Kind::kReplaces:
      text += tr("It replaces the entry at line %1.").arg(place.line);
      break;
    case RememberedPlace::Kind::kBefore:
      text += tr("It goes before the entry for \"%1\" at line %2, which would apply first "
                 "otherwise.")
                  .arg(fromUtf8(place.shadow))
                  .arg(place.line);
      break;
    case RememberedPlace::Kind::kAtTheEnd: text += tr("It is added at the end of the file."); break;
  }
  QMessageBox box(QMessageBox::Question, applicationTitle(), text,
                  QMessageBox::Save | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("rememberBox"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  modals_.runBox(box);
  if (box.clickedButton() != box.button(QMessageBox::Save)) return;

  runCommand([&preset](WorkingState& st, Window&) { sieve::rememberMarks(st, *preset); });
}

}  // namespace sieve::ui
