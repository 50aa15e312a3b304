#include "platform/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileSystemModel>

namespace {
// Qt reads a label's parentheses as patterns; the labels keep their own
// text, so each entry is matched through its own pattern list.
QStringList NameFilters(const QList<TFileType>& types) {
  QStringList filters;
  for (const TFileType& type : types) filters << type.Label;
  return filters;
}
}  // namespace

bool TOpenPictureDialog::Run(bool save) {
  QFileDialog dialog(owner_);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // An open dialog also accepts the name of a file that does not exist.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters(FileTypes));
  // Qt takes the text in a label's parentheses as the patterns, split at
  // blanks only: "(*.bmp;*.ico)" would match nothing. So the file list is
  // given each entry's own patterns once the dialog has applied the label.
  auto* model = dialog.findChild<QFileSystemModel*>();
  auto usePatterns = [this, model](const QString& label) {
    for (const TFileType& type : FileTypes) {
      if (type.Label == label && model) model->setNameFilters(type.Patterns);
    }
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, usePatterns);
  if (!FileTypes.isEmpty()) {
    dialog.selectNameFilter(FileTypes.first().Label);
    usePatterns(FileTypes.first().Label);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().first();
  return true;
}

bool TOpenPictureDialog::Execute() { return Run(false); }
bool TSavePictureDialog::Execute() { return Run(true); }

bool TColorDialog::Execute() {
  QColorDialog dialog(owner_);
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  dialog.setCurrentColor(QColor(RedOf(Color), GreenOf(Color), BlueOf(Color)));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QColor chosen = dialog.selectedColor();
  Color = RGB(chosen.red(), chosen.green(), chosen.blue());
  return true;
}
