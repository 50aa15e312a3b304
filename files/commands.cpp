#include "files/commands.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>

#include "files/picture_files.h"
#include "formats/bmp_codec.h"
#include "formats/bmp_preview.h"
#include "formats/ico_codec.h"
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

namespace {
// The lines the preview area shows where it shows no picture: captions of
// the editor's own, so in the words of the window's captions.
QString NoteTooLarge() { return QString::fromUtf8("Файл слишком велик для просмотра"); }
QString NoteCannotOpen() { return QString::fromUtf8("Файл не открывается"); }
QString NoteNotReadable() { return QString::fromUtf8("Картинка не читается"); }
QString NoteNotAPicture() { return QString::fromUtf8("Не файл картинки"); }
QString NoteEmpty() { return QString::fromUtf8("Пустая картинка"); }

// The graphic drawn into box, as the image area would draw it stretched to
// the size of the graphic's own scaled into box (an icon at its own size,
// then scaled).
QImage Drawn(const TGraphic& graphic, QSize box, QSize own) {
  const QSize shown = own.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (graphic.Kind() == GraphicKind::Icon) {
    QImage image(own, QImage::Format_RGB32);
    image.fill(Qt::white);
    graphic.Draw(image, image.rect(), image.width(), image.height(), true);
    return image.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  QImage image(shown, QImage::Format_RGB32);
  image.fill(Qt::white);
  graphic.Draw(image, QRect(QPoint(0, 0), shown), shown.width(), shown.height(), true);
  return image;
}

FilePreview Drawn(const TGraphic& graphic, QSize box) {
  if (graphic.Width() <= 0 || graphic.Height() <= 0) return {QImage(), NoteEmpty()};
  return {Drawn(graphic, box, QSize(graphic.Width(), graphic.Height())), QString()};
}

// A file too large to read whole while moving through the list: a bitmap
// of plain rows gives the rows the preview shows, nothing else does.
FilePreview LargeFilePreview(const FilePath& fileName, QSize box) {
  const PictureSource file = OpenPictureSource(fileName);
  const QString& extension = file.Format->Extension;
  if (extension == QLatin1String("ico")) {
    // An icon whose rows lie past its first bytes would be read whole.
    const std::unique_ptr<TIcon> icon = ReadIcoFile(*file.File, IconRows::NotRead);
    return icon ? Drawn(*icon, box) : FilePreview{QImage(), NoteTooLarge()};
  }
  if (extension != QLatin1String("bmp")) return Drawn(*file.Read(), box);
  QSize shown;
  TBitmap rows;
  const BmpPreview read = ReadBmpPreview(
      *file.File,
      [&](std::int32_t width, std::int32_t height) {
        shown = QSize(width, height).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        return shown.height();
      },
      rows);
  if (read == BmpPreview::Whole) return Drawn(rows, box);
  if (read == BmpPreview::TooLarge) return {QImage(), NoteTooLarge()};
  // The rows are the picture's as an area of the preview's height shows it.
  QImage image(shown, QImage::Format_RGB32);
  image.fill(Qt::white);
  rows.Draw(image, QRect(QPoint(0, 0), shown), shown.width(), shown.height(), true);
  return {image, QString()};
}

bool KnownExtension(const FilePath& fileName) {
  const QString extension = PictureFileExtension(fileName);
  const std::vector<PictureFileFormat>& formats = RegisteredPictureFormats();
  return std::any_of(formats.begin(), formats.end(), [&](const PictureFileFormat& format) {
    return format.Extension.compare(extension, Qt::CaseInsensitive) == 0;
  });
}
}  // namespace

FilePreview PicturePreview(const FilePath& fileName, QSize box, std::uint64_t largestReadWhole) {
  struct stat status {};
  if (box.isEmpty()) return {};
  if (::stat(fileName.Native(), &status) != 0) return {QImage(), NoteCannotOpen()};
  if (S_ISDIR(status.st_mode)) return {};  // a folder is entered, not previewed
  if (!S_ISREG(status.st_mode) || !KnownExtension(fileName)) return {QImage(), NoteNotAPicture()};
  PreviewedFile& previewed = LastPreviewed();
  const bool readWhole = static_cast<std::uint64_t>(status.st_size) <= largestReadWhole;
  if (readWhole && previewed.Is(fileName, status)) return Drawn(*previewed.Graphic, box);
  ForgetPreviewed();  // one picture at a time is held
  try {
    if (!readWhole) return LargeFilePreview(fileName, box);
    previewed.Graphic = LoadGraphicFromFile(fileName);
    previewed.Path = fileName.Absolute();
    previewed.Status = status;
    return Drawn(*previewed.Graphic, box);
  } catch (const EFOpenError&) {
    ForgetPreviewed();
    return {QImage(), NoteCannotOpen()};
  } catch (const EOutOfMemory&) {
    ForgetPreviewed();
    return {QImage(), NoteTooLarge()};
  } catch (const std::exception&) {
    // Not a picture of its kind: said in the area, no message while browsing.
    ForgetPreviewed();
    return {QImage(), NoteNotReadable()};
  }
}

namespace {
// The file the dialog's user chose: the bytes of one picked in the list, or
// what its shown name stands for.
ShownPathMatch ChosenFile(const TOpenPictureDialog& dialog) {
  if (!dialog.FileBytes.isEmpty()) return {FilePath(dialog.FileBytes), false};
  return FindShownPath(dialog.FileName);
}
}  // namespace

void OpenPicture(TOpenPictureDialog& dialog, TPicture& picture, TBitmap& snapshot) {
  const bool confirmed = dialog.Execute();
  PreviewedFile previewed = std::move(LastPreviewed());
  ForgetPreviewed();
  if (!confirmed) return;
  const WaitCursor busy;
  const ShownPathMatch chosen = ChosenFile(dialog);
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
  const ShownPathMatch chosen = ChosenFile(dialog);
  if (chosen.Ambiguous) {
    throw EFCreateError(message::CannotCreateFile(chosen.Path.Absolute().Shown(), message::AmbiguousName()));
  }
  SaveBitmapToFile(snapshot, chosen.Path);
}

void UndoPicture(TPicture& picture, const TBitmap& snapshot) { RestoreSnapshot(picture, snapshot); }
