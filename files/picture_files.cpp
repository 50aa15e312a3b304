#include "files/picture_files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <climits>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "files/descriptor.h"
#include "files/replace_file.h"
#include "files/system_reason.h"
#include "formats/bmp_codec.h"
#include "formats/bmp_rows.h"
#include "formats/ico_codec.h"
#include "formats/metafile.h"
#include "formats/read_failure.h"
#include "raster/exceptions.h"
#include "raster/messages.h"

namespace {

std::unique_ptr<TGraphic> ReadBitmapFile(const ByteSource& file) {
  auto bitmap = std::make_unique<TBitmap>();
  ReadBmpFile(file, *bitmap);
  return bitmap;
}

std::unique_ptr<TGraphic> ReadIconFile(const ByteSource& file) { return ReadIcoFile(file); }

// Both metafile extensions read either kind: the content decides.
std::unique_ptr<TGraphic> ReadMetafile(const ByteSource& file) { return TMetafile::Read(file); }

const PictureFileFormat* FindFormat(const QString& extension) {
  for (const PictureFileFormat& format : RegisteredPictureFormats()) {
    if (format.Extension.compare(extension, Qt::CaseInsensitive) == 0) return &format;
  }
  return nullptr;
}

// An open picture file as its reader pulls its bytes, read with as few
// calls as the system allows; several threads may read at once.
class FileSource final : public ByteSource {
 public:
  FileSource(Descriptor file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces) const override;
  using ByteSource::ReadAt;

 private:
  Descriptor file_;
  std::uint64_t size_;
};

std::size_t FileSource::ReadAt(std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces) const {
  const int fd = file_.Get();
  std::size_t got = 0;
  std::size_t piece = 0, into = 0;  // the piece and the byte in it to read next
  std::vector<iovec> vectors;
  while (piece < pieces.size()) {
    vectors.clear();
    std::size_t asked = 0;
    // At most IOV_MAX pieces and 1 GiB a call: the system refuses more.
    for (std::size_t p = piece; p < pieces.size() && vectors.size() < IOV_MAX && asked < (std::size_t{1} << 30); ++p) {
      const std::size_t skip = p == piece ? into : 0;
      const std::size_t length = std::min(pieces[p].size() - skip, (std::size_t{1} << 30) - asked);
      vectors.push_back(iovec{pieces[p].data() + skip, length});
      asked += length;
    }
    const ssize_t read =
        ::preadv(fd, vectors.data(), static_cast<int>(vectors.size()), static_cast<off_t>(offset + got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) throw ReasonedFailure<EReadError>(message::StreamReadError(), ReadReason::FileReadFailed);
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
    for (std::size_t left = static_cast<std::size_t>(read); left > 0;) {
      const std::size_t step = std::min(left, pieces[piece].size() - into);
      left -= step;
      into += step;
      if (into == pieces[piece].size()) {
        ++piece;
        into = 0;
      }
    }
    while (piece < pieces.size() && pieces[piece].empty()) ++piece;
  }
  return got;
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

QString PictureFileExtension(const FilePath& fileName) {
  const QByteArray name = fileName.Name();
  const qsizetype dot = name.lastIndexOf('.');
  return dot < 0 ? QString() : FilePath(name.mid(dot + 1)).Shown();
}

PictureSource OpenPictureSource(const FilePath& fileName) {
  const QString extension = PictureFileExtension(fileName);
  PictureSource picture;
  picture.Format = FindFormat(extension);
  if (!picture.Format) throw EInvalidGraphic(message::UnknownExtension(extension));
  auto cannotOpen = [&](const QString& reason) {
    return EFOpenError(message::CannotOpenFile(fileName.Absolute().Shown(), reason));
  };
  const char* path = fileName.Native();
  struct stat status {};
  // Looked at before it is opened, since opening a device can act on it.
  if (::stat(path, &status) != 0) throw cannotOpen(SystemReason(errno));
  // Waiting on a pipe, a socket or a device could last for ever.
  if (!S_ISREG(status.st_mode)) throw cannotOpen(NotARegularFile(status.st_mode));
  // Opened without waiting, and looked at again: the name may have been
  // given to a named pipe in between.
  Descriptor opened(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (opened.Get() < 0) throw cannotOpen(SystemReason(errno));
  if (::fstat(opened.Get(), &status) != 0) throw cannotOpen(SystemReason(errno));
  if (!S_ISREG(status.st_mode)) throw cannotOpen(NotARegularFile(status.st_mode));
  picture.File = std::make_shared<const FileSource>(std::move(opened), static_cast<std::uint64_t>(status.st_size));
  return picture;
}

std::unique_ptr<TGraphic> LoadGraphicFromFile(const FilePath& fileName) { return OpenPictureSource(fileName).Read(); }

void LoadPictureFromFile(TPicture& picture, const FilePath& fileName) {
  std::unique_ptr<TGraphic> graphic = LoadGraphicFromFile(fileName);
  picture.SetGraphic(std::move(graphic));
}

FilePath BitmapFileName(const FilePath& chosenName) {
  const QByteArray& bytes = chosenName.Bytes();
  if (bytes.size() >= 4 && bytes.right(4).toLower() == ".bmp") return chosenName;
  return chosenName + ".bmp";
}

FilePath SaveBitmapToFile(const TBitmap& bitmap, const FilePath& chosenName) {
  const FilePath fileName = BitmapFileName(chosenName);
  // Written in bands: Save holds the picture and one band, not the file.
  ReplaceFileContents(fileName, [&](const std::function<void(std::span<const std::uint8_t>)>& write) {
    WriteBmpInBands(bitmap, write);
  });
  return fileName;
}
