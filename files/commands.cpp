#include "files/commands.h"

#include <memory>
#include <sys/stat.h>

#include "files/picture_files.h"
#include "picture/snapshot.h"
#include "raster/exceptions.h"
#include "raster/messages.h"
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
  FilePath Path;
  struct stat Status {};
  std::unique_ptr<TGraphic> Graphic;

  // The same file, of the same size and time to the millisecond (as file
  // managers and Qt set times).
  bool Is(const FilePath& path, const struct stat& status) const {
    return Graphic && path.Absolute() == Path && status.st_dev == Status.st_dev && status.st_ino == Status.st_ino &&
           status.st_size == Status.st_size && status.st_mtim.tv_sec == Status.st_mtim.tv_sec &&
           status.st_mtim.tv_nsec / 1000000 == Status.st_mtim.tv_nsec / 1000000;
  }
  bool Is(const FilePath& path) const {
    struct stat status {};
    return ::stat(path.Native(), &status) == 0 && Is(path, status);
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
  const ShownPathMatch match = FindShownPath(fileName);
  struct stat status {};
  if (match.Ambiguous || ::stat(match.Path.Native(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > kLargestPreviewedFile || box.isEmpty()) {
    return QImage();
  }
  PreviewedFile& previewed = LastPreviewed();
  if (!previewed.Is(match.Path, status)) {
    ForgetPreviewed();  // one picture at a time is held
    try {
      previewed.Graphic = LoadGraphicFromFile(match.Path);
    } catch (const std::exception&) {
      return QImage();  // not a picture: no preview, and no message while browsing
    }
    previewed.Path = match.Path.Absolute();
    previewed.Status = status;
  }
  const TGraphic* graphic = previewed.Graphic.get();
  if (!graphic || graphic->Width() <= 0 || graphic->Height() <= 0) return QImage();
  const QSize shown =
      QSize(graphic->Width(), graphic->Height()).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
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
  const ShownPathMatch chosen = FindShownPath(dialog.FileName);
  if (chosen.Ambiguous) {
    throw EFOpenError(message::CannotOpenFile(chosen.Path.Absolute().Shown(), message::AmbiguousName()));
  }
  if (previewed.Is(chosen.Path)) {
    picture.SetGraphic(std::move(previewed.Graphic));
    TakeSnapshot(snapshot, picture);
    return;
  }
  OpenPictureFile(chosen.Path, picture, snapshot);
}

void OpenPictureFile(const FilePath& fileName, TPicture& picture, TBitmap& snapshot) {
  LoadPictureFromFile(picture, fileName);
  TakeSnapshot(snapshot, picture);
}

void SavePicture(TSavePictureDialog& dialog, const TPicture& picture, TBitmap& snapshot) {
  const bool confirmed = dialog.Execute();
  ForgetPreviewed();
  if (!confirmed) return;
  const WaitCursor busy;
  TakeSnapshot(snapshot, picture);
  // The file picked in the list is found first; ".bmp" is added to its bytes.
  const ShownPathMatch chosen = FindShownPath(dialog.FileName);
  if (chosen.Ambiguous) {
    throw EFCreateError(message::CannotCreateFile(chosen.Path.Absolute().Shown(), message::AmbiguousName()));
  }
  SaveBitmapToFile(snapshot, chosen.Path);
}

void UndoPicture(TPicture& picture, const TBitmap& snapshot) { RestoreSnapshot(picture, snapshot); }
