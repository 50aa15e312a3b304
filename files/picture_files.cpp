#include "files/picture_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "formats/bmp_codec.h"
#include "formats/ico_codec.h"
#include "formats/metafile.h"
#include "raster/exceptions.h"

namespace {

// A valid bitmap file under the size cap cannot be much larger than twice
// the cap (a run-length stream of single-pixel runs), so a larger file is
// refused before it is read into memory.
constexpr qint64 kMaxPictureFileBytes = 2 * kMaxBitmapBytes + (qint64{1} << 20);

std::unique_ptr<TGraphic> ReadBitmapFile(std::span<const std::uint8_t> bytes) {
  auto bitmap = std::make_unique<TBitmap>();
  ReadBmp(bytes, *bitmap);
  return bitmap;
}

std::unique_ptr<TGraphic> ReadIconFile(std::span<const std::uint8_t> bytes) { return ReadIco(bytes); }

// Both metafile extensions read either kind: the content decides.
std::unique_ptr<TGraphic> ReadMetafile(std::span<const std::uint8_t> bytes) { return TMetafile::Read(bytes); }

// The system's reason as the messages show it: no trailing period or blank.
QString Reason(QString text) {
  while (!text.isEmpty() && (text.back() == u'.' || text.back().isSpace())) text.chop(1);
  return text;
}
QString SystemReason(int error) { return Reason(QString::fromLocal8Bit(std::strerror(error))); }

const PictureFileFormat* FindFormat(const QString& extension) {
  for (const PictureFileFormat& format : RegisteredPictureFormats()) {
    if (format.Extension.compare(extension, Qt::CaseInsensitive) == 0) return &format;
  }
  return nullptr;
}

QByteArray ReadWholeFile(const QString& fileName) {
  const QFileInfo info(fileName);
  const QString fullPath = info.absoluteFilePath();
  auto cannotOpen = [&](const QString& reason) {
    return EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fullPath, reason));
  };
  // Opening a folder for reading would succeed; it is no file to read.
  if (info.isDir()) throw cannotOpen(SystemReason(EISDIR));
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) throw cannotOpen(Reason(file.errorString()));
  auto tooLarge = [] { return EOutOfMemory(QStringLiteral("Not enough memory to read the picture file")); };
  if (file.size() > kMaxPictureFileBytes) throw tooLarge();
  // Read in pieces up to the limit: a device file shows size 0 and may
  // never end.
  constexpr qint64 kPiece = qint64{1} << 20;
  QByteArray bytes;
  bytes.reserve(file.size());
  for (;;) {
    const qsizetype had = bytes.size();
    bytes.resize(had + kPiece);
    const qint64 got = file.read(bytes.data() + had, kPiece);
    if (got < 0) throw EReadError(QStringLiteral("Stream read error"));
    bytes.resize(had + got);
    if (got == 0) return bytes;
    if (bytes.size() > kMaxPictureFileBytes) throw tooLarge();
  }
}

}  // namespace

const std::vector<PictureFileFormat>& RegisteredPictureFormats() {
  static const std::vector<PictureFileFormat> formats = {
      {QStringLiteral("bmp"), QStringLiteral("Bitmaps"), ReadBitmapFile},
      {QStringLiteral("ico"), QStringLiteral("Icons"), ReadIconFile},
      {QStringLiteral("emf"), QStringLiteral("Enhanced Metafiles"), ReadMetafile},
      {QStringLiteral("wmf"), QStringLiteral("Metafiles"), ReadMetafile},
  };
  return formats;
}

std::vector<PictureFileType> PictureFileTypes() {
  std::vector<PictureFileType> types;
  QStringList all;
  for (const PictureFileFormat& format : RegisteredPictureFormats()) all << QStringLiteral("*.") + format.Extension;
  types.push_back({QStringLiteral("All"), all.join(u';')});
  for (const PictureFileFormat& format : RegisteredPictureFormats()) {
    types.push_back({format.Description, QStringLiteral("*.") + format.Extension});
  }
  return types;
}

QString PictureFileExtension(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1);
}

std::unique_ptr<TGraphic> LoadGraphicFromFile(const QString& fileName) {
  const QString extension = PictureFileExtension(fileName);
  const PictureFileFormat* format = FindFormat(extension);
  if (!format) throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
  const QByteArray bytes = ReadWholeFile(fileName);
  return format->Read(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

void LoadPictureFromFile(TPicture& picture, const QString& fileName) {
  std::unique_ptr<TGraphic> graphic = LoadGraphicFromFile(fileName);
  picture.SetGraphic(std::move(graphic));
}

QString BitmapFileName(const QString& chosenName) {
  if (chosenName.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) return chosenName;
  return chosenName + QStringLiteral(".bmp");
}

QString SaveBitmapToFile(const TBitmap& bitmap, const QString& chosenName) {
  const QString fileName = BitmapFileName(chosenName);
  const QFileInfo info(fileName);
  auto cannotCreate = [&](const QString& reason) {
    return EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(info.absoluteFilePath(), reason));
  };
  if (info.isDir()) throw cannotCreate(SystemReason(EISDIR));
  // Replacing the file by renaming would get past its write protection.
  if (info.exists() && !info.isWritable()) throw cannotCreate(SystemReason(EACCES));

  const QByteArray data = WriteBmp(bitmap);
  QSaveFile file(fileName);
  file.setDirectWriteFallback(false);  // never write into the old file itself
  if (!file.open(QIODevice::WriteOnly)) throw cannotCreate(Reason(file.errorString()));
  // The temporary file is removed when the save file is destroyed uncommitted.
  if (file.write(data) != data.size()) throw EWriteError(QStringLiteral("Stream write error"));
  // The file gets its name only now: a name the folder refuses (one too
  // long, say) is a file that cannot be created, not a write that stopped.
  if (!file.commit()) {
    if (file.error() == QFileDevice::RenameError) throw cannotCreate(Reason(file.errorString()));
    throw EWriteError(QStringLiteral("Stream write error"));
  }
  return fileName;
}
