#include "files/picture_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <climits>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "files/descriptor.h"
#include "files/replace_file.h"
#include "files/system_reason.h"
#include "formats/bmp_codec.h"
#include "formats/ico_codec.h"
#include "formats/metafile.h"
#include "formats/metafile/reader.h"
#include "formats/read_failure.h"
#include "raster/exceptions.h"
#include "raster/messages.h"

namespace {

// A valid bitmap file under the size cap cannot be much larger than twice
// the cap (a run-length stream of single-pixel runs), so no reader is given
// more than this.
constexpr std::uint64_t kMaxPictureFileBytes = 2 * kMaxBitmapBytes + (std::uint64_t{1} << 20);
static_assert(kPictureStartBytes >= kBmpStartBytes, "the bitmap reader judges its first bytes");

std::unique_ptr<TGraphic> ReadBitmapFile(std::span<const std::uint8_t> bytes, std::uint64_t) {
  auto bitmap = std::make_unique<TBitmap>();
  ReadBmp(bytes, *bitmap);
  return bitmap;
}

std::unique_ptr<TGraphic> ReadIconFile(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
  return ReadIco(bytes, fileSize);
}

std::unique_ptr<TGraphic> ReadBitmapRest(std::span<const std::uint8_t> start, std::uint64_t needed, std::uint64_t,
                                         const FileBytesAt& rest) {
  auto bitmap = std::make_unique<TBitmap>();
  ReadBmpFrom(start, needed, rest, *bitmap);
  return bitmap;
}

// Both metafile extensions read either kind: the content decides.
std::unique_ptr<TGraphic> ReadMetafile(std::span<const std::uint8_t> bytes, std::uint64_t) {
  return TMetafile::Read(bytes);
}

ReasonedFailure<EOutOfMemory> TooLargeToRead(ReadReason reason) { return {message::FileTooLargeToRead(), reason}; }
// A file the editor's limit refuses, whatever memory is free.
ReasonedFailure<EOutOfMemory> BeyondReadCap(ReadReason reason, std::uint64_t capBytes) {
  return {message::FileBeyondReadCap(static_cast<std::int64_t>(capBytes)), reason};
}

// A metafile's kind shows in its first bytes; its records run to the end.
// A file larger than the cap on what its records may hold once read is
// refused before it is read.
std::uint64_t MetafileBytesNeeded(std::span<const std::uint8_t> start, std::uint64_t fileSize) {
  static_assert(kPictureStartBytes >= metafile::kMetafileStartBytes, "the kind shows in the first bytes");
  if (!metafile::HasMetafileHeader(start)) ThrowEditorFailure(ReadReason::MetafileHeader, PictureKind::Metafile);
  if (fileSize > metafile::kMaxDocumentBytes) {
    throw BeyondReadCap(ReadReason::MetafileBeyondRecordCap, metafile::kMaxDocumentBytes);
  }
  return fileSize;
}

const PictureFileFormat* FindFormat(const QString& extension) {
  for (const PictureFileFormat& format : RegisteredPictureFormats()) {
    if (format.Extension.compare(extension, Qt::CaseInsensitive) == 0) return &format;
  }
  return nullptr;
}

// Appends up to count bytes from the file's current position; fewer only at
// the end of the file (which may have shrunk since it was looked at).
void ReadMore(int fd, QByteArray& bytes, std::uint64_t count) {
  const qsizetype had = bytes.size();
  try {
    bytes.resize(had + static_cast<qsizetype>(count));
  } catch (const std::bad_alloc&) {
    throw TooLargeToRead(ReadReason::FileNoMemory);
  }
  const std::optional<std::size_t> got =
      ReadFromFile(fd, std::span(bytes.data() + had, static_cast<std::size_t>(count)));
  if (!got) throw ReasonedFailure<EReadError>(message::StreamReadError(), ReadReason::FileReadFailed);
  bytes.resize(had + static_cast<qsizetype>(*got));
}

// Reads the file's bytes from offset on into pieces, as FileBytesAt does,
// with as few calls as the system allows; several threads may read at once.
std::size_t ReadAt(int fd, std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces) {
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
      {QStringLiteral("bmp"), QStringLiteral("Bitmaps"), ReadBitmapFile, BmpFileBytesNeeded, ReadBitmapRest, {}},
      {QStringLiteral("ico"), QStringLiteral("Icons"), ReadIconFile, IcoFileBytesNeeded, ReadIcoFrom,
       IcoHeldBytesNeeded},
      {QStringLiteral("emf"), QStringLiteral("Enhanced Metafiles"), ReadMetafile, MetafileBytesNeeded, {}, {}},
      {QStringLiteral("wmf"), QStringLiteral("Metafiles"), ReadMetafile, MetafileBytesNeeded, {}, {}},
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

PictureFileContent ReadPictureFile(const FilePath& fileName) {
  const QString extension = PictureFileExtension(fileName);
  PictureFileContent content;
  content.Format = FindFormat(extension);
  if (!content.Format) throw EInvalidGraphic(message::UnknownExtension(extension));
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
  // Shared with the content's reader, which may read the rest later.
  const auto file = std::make_shared<const Descriptor>(std::move(opened));
  if (::fstat(file->Get(), &status) != 0) throw cannotOpen(SystemReason(errno));
  if (!S_ISREG(status.st_mode)) throw cannotOpen(NotARegularFile(status.st_mode));

  // The first bytes, then as many as the reader asks for, until what it has
  // is enough: a reader may need to see more before it knows (the images
  // an icon's directory lists, say).
  std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
  content.FileSize = size;
  std::uint64_t wanted = std::min<std::uint64_t>(size, kPictureStartBytes);
  for (;;) {
    ReadMore(file->Get(), content.Bytes, wanted - static_cast<std::uint64_t>(content.Bytes.size()));
    const std::uint64_t have = static_cast<std::uint64_t>(content.Bytes.size());
    // A file that shrank since it was looked at is judged by what it has.
    if (have < wanted) content.FileSize = size = have;
    const PictureBytesNeeded& needs = content.Format->BytesNeeded;
    const std::uint64_t needed = std::min(size, needs ? needs(content.Span(), size) : size);
    if (needed > kMaxPictureFileBytes) throw BeyondReadCap(ReadReason::FileBeyondReadCap, kMaxPictureFileBytes);
    if (needed <= have) {
      content.Bytes.truncate(static_cast<qsizetype>(needed));
      return content;
    }
    // The rest is read by the reader, straight into the picture, once the
    // first bytes hold what it wants in memory.
    if (content.Format->ReadRest) {
      const PictureBytesNeeded& holds = content.Format->HeldBytesNeeded;
      const std::uint64_t held = holds ? std::min(needed, holds(content.Span(), size)) : have;
      if (held > have) {
        wanted = held;
        continue;
      }
      content.Needed = needed;
      content.Rest = [file](std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces) {
        return ReadAt(file->Get(), offset, pieces);
      };
      return content;
    }
    wanted = needed;
  }
}

std::unique_ptr<TGraphic> LoadGraphicFromFile(const FilePath& fileName) {
  const PictureFileContent content = ReadPictureFile(fileName);
  return content.Read();
}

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
