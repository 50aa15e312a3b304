#include "widgets/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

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
  // The preview of the selected picture, beside the file list.
  auto* preview = new QLabel(&dialog);
  preview->setObjectName(QStringLiteral("picturePreview"));
  preview->setFixedSize(160, 160);
  preview->setAlignment(Qt::AlignCenter);
  preview->setFrameShape(QFrame::StyledPanel);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
  }
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [this, preview](const QString& path) {
    const QImage image = Preview ? Preview(path, preview->size() - QSize(4, 4)) : QImage();
    preview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().first();
  return true;
}

bool TOpenPictureDialog::Execute() { return Run(false); }
bool TSavePictureDialog::Execute() { return Run(true); }

TColorDialog::TColorDialog(QWidget* owner) : owner_(owner), customColours_(kCustomColours, clWhite) {}

namespace {
QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Qt keeps custom colours for the whole process, reads them from the user's
// settings at first use and writes them there when a colour dialog is
// destroyed. A loan puts this dialog's own list in their place for the time
// it is open and gives Qt's back before the dialog goes, so nothing of this
// run is saved and nothing saved is ever shown.
class CustomColoursLoan {
 public:
  explicit CustomColoursLoan(const QList<TColor>& own) {
    for (int i = 0; i < TColorDialog::kCustomColours; ++i) {
      saved_[i] = QColorDialog::customColor(i);
      QColorDialog::setCustomColor(i, ToQColor(own[i]));
    }
  }
  ~CustomColoursLoan() {
    for (int i = 0; i < TColorDialog::kCustomColours; ++i) QColorDialog::setCustomColor(i, saved_[i]);
  }
  CustomColoursLoan(const CustomColoursLoan&) = delete;
  CustomColoursLoan& operator=(const CustomColoursLoan&) = delete;

  static QList<TColor> Current() {
    QList<TColor> colours;
    for (int i = 0; i < TColorDialog::kCustomColours; ++i) colours << FromQColor(QColorDialog::customColor(i));
    return colours;
  }

 private:
  QColor saved_[TColorDialog::kCustomColours];
};
}  // namespace

bool TColorDialog::Execute() {
  QColorDialog dialog(owner_);
  const CustomColoursLoan loan(customColours_);  // ends first, while the dialog still exists
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  dialog.setCurrentColor(ToQColor(Color));
  if (dialog.exec() != QDialog::Accepted) return false;
  Color = FromQColor(dialog.selectedColor());
  customColours_ = CustomColoursLoan::Current();
  return true;
}
