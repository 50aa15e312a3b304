#include "files/commands.h"

#include <QDateTime>
#include <QFileInfo>
#include <memory>

#include "files/picture_files.h"
#include "picture/snapshot.h"
#include "widgets/wait_cursor.h"

QList<FileType> PictureDialogFileTypes() {
  QList<FileType> types;
  for (const PictureFileType& type : PictureFileTypes()) {
    types.append(FileType{type.Label(), type.Pattern.split(u';')});
  }
  return types;
}

namespace {
// The picture the dialogs' preview read last, kept while the dialog is open:
// opening that same file, unchanged since, takes it instead of reading the
// file a second time.
struct PreviewedFile {
  QString Path;
  qint64 Size = -1;
  QDateTime Modified;
  std::unique_ptr<TGraphic> Graphic;

  bool Is(const QFileInfo& info) const {
    return Graphic && info.absoluteFilePath() == Path && info.size() == Size && info.lastModified() == Modified;
  }
};

PreviewedFile& LastPreviewed() {
  static PreviewedFile previewed;
  return previewed;
}

void ForgetPreviewed() { LastPreviewed() = PreviewedFile(); }
}  // namespace

QImage PicturePreview(const QString& fileName, QSize box) {
  // Large files would make moving through the list slow; they get none.
  constexpr qint64 kLargestPreviewedFile = 64 << 20;
  const QFileInfo info(fileName);
  if (!info.isFile() || info.size() > kLargestPreviewedFile || box.isEmpty()) return QImage();
  PreviewedFile& previewed = LastPreviewed();
  if (!previewed.Is(info)) {
    ForgetPreviewed();  // one picture at a time is held
    try {
      previewed.Graphic = LoadGraphicFromFile(fileName);
    } catch (const std::exception&) {
      return QImage();  // not a picture: no preview, and no message while browsing
    }
    previewed.Path = info.absoluteFilePath();
    previewed.Size = info.size();
    previewed.Modified = info.lastModified();
  }
  const TGraphic* graphic = previewed.Graphic.get();
  if (!graphic || graphic->Width() <= 0 || graphic->Height() <= 0) return QImage();
  const QSize shown = QSize(graphic->Width(), graphic->Height()).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (graphic->Kind() == GraphicKind::Icon) {
    // An icon is drawn at its own size only: drawn so, then scaled.
    QImage own(graphic->Width(), graphic->Height(), QImage::Format_RGB32);
    own.fill(Qt::white);
    graphic->Draw(own, own.rect(), own.width(), own.height(), true);
    return own.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  QImage image(shown, QImage::Format_RGB32);
  image.fill(Qt::white);
  graphic->Draw(image, QRect(QPoint(0, 0), shown), shown.width(), shown.height(), true);
  return image;
}

void OpenPicture(TOpenPictureDialog& dialog, TPicture& picture, TBitmap& snapshot) {
  const bool confirmed = dialog.Execute();
  PreviewedFile previewed = std::move(LastPreviewed());
  ForgetPreviewed();
  if (!confirmed) return;
  const WaitCursor busy;
  if (previewed.Is(QFileInfo(dialog.FileName))) {
    picture.SetGraphic(std::move(previewed.Graphic));
    TakeSnapshot(snapshot, picture);
    return;
  }
  OpenPictureFile(dialog.FileName, picture, snapshot);
}

void OpenPictureFile(const QString& fileName, TPicture& picture, TBitmap& snapshot) {
  LoadPictureFromFile(picture, fileName);
  TakeSnapshot(snapshot, picture);
}

void SavePicture(TSavePictureDialog& dialog, const TPicture& picture, TBitmap& snapshot) {
  const bool confirmed = dialog.Execute();
  ForgetPreviewed();
  if (!confirmed) return;
  const WaitCursor busy;
  TakeSnapshot(snapshot, picture);
  SaveBitmapToFile(snapshot, dialog.FileName);
}

void UndoPicture(TPicture& picture, const TBitmap& snapshot) { RestoreSnapshot(picture, snapshot); }
