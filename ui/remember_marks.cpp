// "Remember marks": the marks, the offset and a fixed encoding saved as the
// preset of the chosen file's exact name in the user's presets file. Kept
// apart from the rest of the window, which only binds its key.
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "commands/preset_file.h"
#include "text/paths.h"
#include "ui/app_title.h"
#include "ui/codec.h"
#include "ui/main_window.h"
#include "ui/offset_field.h"

namespace sieve::ui {

void MainWindow::rememberMarks() {
  // Like a key whose button is disabled: nothing to remember before a file
  // is chosen, nor while a command runs.
  if (busy_ || state_.srcPath.empty()) return;
  RememberedPreset preset;
  preset.fileName = fileNamePart(state_.srcPath);
  preset.startMark = state_.startMark;
  preset.endMark = state_.endMark;
  preset.offset = SpinEdit1->value();
  if (state_.encodingChoice.kind == EncodingChoice::Kind::kFixed) {
    preset.encoding = state_.encodingChoice.encoding;
  }
  const std::string path = userPresetFile();

  // What will be saved, and where, before anything is.
  const QString text = QStringLiteral("Remember the marks for %1?\n\nThey are saved in %2 as:\n\n%3")
                           .arg(QFile::decodeName(QByteArray::fromStdString(preset.fileName)),
                                QFile::decodeName(QByteArray::fromStdString(path)),
                                fromUtf8(presetText(preset.entry())).trimmed());
  QMessageBox box(QMessageBox::Question, applicationTitle(), text,
                  QMessageBox::Save | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("rememberBox"));
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  modals_.runBox(box);
  if (box.clickedButton() != box.button(QMessageBox::Save)) return;

  runCommand([&path, &preset](WorkingState& st, Window&) {
    rememberPreset(path, preset);
    // The next choice applies the file as it is now. Its problems were told
    // when it was first read.
    st.presets = std::make_shared<const PresetBook>(loadPresets(PresetSources{}));
  });
}

}  // namespace sieve::ui
