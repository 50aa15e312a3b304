// Open under hostile files: huge files are judged by their first bytes and
// not read through, and what is not a regular file is refused without
// waiting on it, by Open, by the dialogs' preview and by picture-tool.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "files/commands.h"
#include "files/picture_files.h"
#include "formats/metafile.h"
#include "formats/ico_codec.h"
#include "formats/bmp_codec.h"
#include "raster/picture.h"
#include "tests/files/files_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/read_reason.h"
#include "tests/support/spoilt_png.h"

namespace {

// Bytes this process has read from files so far, or -1 where the system
// does not tell.
qint64 BytesReadSoFar() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n')) {
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  }
  return -1;
}

// This process's peak resident memory in bytes, or -1 where the system
// does not tell.
qint64 PeakMemory() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return -1;
}

// Lowers the peak to what the process holds now; false where it cannot.
bool ResetPeakMemory() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// What a load ended with: a picture of some size, or a message and the
// check that refused the file.
struct LoadResult {
  QString Message;
  std::string Reason = "none";
  QSize Size;
};

LoadResult Load(const QString& path) {
  LoadResult result;
  try {
    TPicture picture;
    LoadPictureFromFile(picture, FilePath::FromText(path));
    result.Size = QSize(picture.Graphic()->Width(), picture.Graphic()->Height());
  } catch (const Exception& e) {
    result.Message = e.Message();
    result.Reason = ReasonNameOf(e);
  }
  return result;
}

// Runs action on a thread of its own and waits for it at most limit. A
// blocked read cannot be stopped, so a thread that is still running then is
// left to itself; what it reports goes into shared storage.
template <typename Result>
std::optional<Result> FinishedWithin(std::chrono::seconds limit, std::function<Result()> action) {
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> future = promise->get_future();
  std::thread([promise, action = std::move(action)] { promise->set_value(action()); }).detach();
  if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return future.get();
}

class HostileOpenTest : public PictureFilesTest {
 protected:
  // A file of size bytes that begins with start and holds nothing else: the
  // rest is a hole, so it takes no disk space.
  void MakeSparse(const QString& name, const QByteArray& start, qint64 size) {
    Write(name, start);
    ASSERT_TRUE(QFile::resize(Path(name), size)) << name.toStdString();
  }
};

// The first bytes of an icon file of fileSize bytes whose one image, a
// 16 x 16 one of 32 bits with the given header, claims the whole rest.
QByteArray IconStart(qint64 fileSize, QByteArray image) {
  QByteArray start("\0\0\1\0\1\0", 6);  // an icon directory of one entry
  start += QByteArray("\x10\x10\0\0\1\0\x20\0", 8);
  start += QByteArray(8, '\0');
  SetU32(start, 14, static_cast<std::uint32_t>(fileSize - 22));  // the image's size
  SetU32(start, 18, 22);                                         // and where it starts
  return start + image;
}

QByteArray DibHeader16By16(int bitsPerPixel) {
  QByteArray header(40, '\0');
  SetU32(header, 0, 40);
  SetU32(header, 4, 16);
  SetU32(header, 8, 32);  // the colour rows and the mask's
  header[12] = 1;         // planes
  header[14] = static_cast<char>(bitsPerPixel);
  return header;
}

// The start of an enhanced metafile: the header record's type and signature.
QByteArray EnhancedMetafileStart() {
  QByteArray start(108, '\0');
  SetU32(start, 0, 1);
  SetU32(start, 4, 108);
  SetU32(start, 40, 0x464D4520);  // " EMF"
  return start;
}

// The placeable header of a Windows metafile, its checksum matching.
QByteArray PlaceableMetafileStart() {
  QByteArray start(22, '\0');
  SetU32(start, 0, 0x9AC6CDD7);
  const std::uint16_t sum = 0xCDD7 ^ 0x9AC6;
  start[20] = static_cast<char>(sum & 0xFF);
  start[21] = static_cast<char>(sum >> 8);
  return start;
}

TEST_F(HostileOpenTest, HugeFilesAreJudgedByTheirFirstBytes) {
  constexpr qint64 kGigabyte = 1000 * 1000 * 1000;
  constexpr qint64 kMetafileCap = qint64{1} << 29;
  QByteArray hugeRows = WriteBmp(TBitmap(1, 1, PixelLayout::Rgb24()));
  SetU32(hugeRows, 18, 20000);  // width
  SetU32(hugeRows, 22, 20000);  // height: 1.2 GB of rows, past the size cap
  QByteArray runLength = WriteBmp(TBitmap(1, 1, PixelLayout::Indexed(8, {clBlack, clWhite})));
  SetU32(runLength, 30, 1);  // compression: a stream that runs to the end of the file
  SetU32(runLength, 34, 0);
  const struct {
    const char* name;
    QByteArray start;
    qint64 size;
    const char* message;  // empty: the picture opens
    const char* reason;
    QSize opened;
  } cases[] = {
      {"zeros.bmp", {}, 3 * kGigabyte, "Bitmap image is not valid", "BmpSignature", {}},
      {"photo.bmp",
       QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
       2 * kGigabyte,
       "Bitmap image is not valid",
       "BmpSignature",
       {}},
      {"huge-rows.bmp",
       hugeRows,
       3 * kGigabyte,
       "A picture of 20000 x 20000 pixels is larger than the editor's limit of 1 GiB",
       "DibBeyondSizeCap",
       {}},
      {"huge-stream.bmp",
       runLength,
       3 * kGigabyte,
       "The picture file is larger than the editor's limit of 2 GiB",
       "FileBeyondReadCap",
       {}},
      {"zeros.ico", {}, 2 * kGigabyte, "Icon image is not valid", "IconType", {}},
      // Of an icon's image only the header, and what the header says is used.
      {"huge-entry.ico", IconStart(2 * kGigabyte, DibHeader16By16(32)), 2 * kGigabyte, "", "none", QSize(16, 16)},
      {"huge-broken-entry.ico",
       IconStart(2 * kGigabyte, DibHeader16By16(48)),
       2 * kGigabyte,
       "Icon image is not valid",
       "DibDepth",
       {}},
      {"huge-png-entry.ico", IconStart(2 * kGigabyte, SmallPng()), 2 * kGigabyte, "", "none", QSize(4, 4)},
      {"photo.emf",
       QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
       2 * kGigabyte,
       "Metafile is not valid",
       "MetafileHeader",
       {}},
      {"zeros.wmf", {}, 2 * kGigabyte, "Metafile is not valid", "MetafileHeader", {}},
      // Larger than what a metafile's records may hold once read.
      {"huge.emf",
       EnhancedMetafileStart(),
       kMetafileCap + 1,
       "The picture file is larger than the editor's limit of 256 MiB",
       "MetafileBeyondRecordCap",
       {}},
      {"huge.wmf",
       PlaceableMetafileStart(),
       2 * kGigabyte,
       "The picture file is larger than the editor's limit of 256 MiB",
       "MetafileBeyondRecordCap",
       {}},
      // Whatever follows the rows is never read.
      {"small-first.bmp", SmallBitmapFile(), 3 * kGigabyte, "", "none", QSize(3, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSparse(c.name, c.start, c.size);
    const qint64 before = BytesReadSoFar();
    const bool peakKnown = ResetPeakMemory();
    const qint64 peakBefore = PeakMemory();
    const std::optional<LoadResult> result =
        FinishedWithin<LoadResult>(std::chrono::seconds(60), [path = Path(c.name)] { return Load(path); });
    ASSERT_TRUE(result) << "the load did not end within a minute";
    EXPECT_EQ(result->Message.toStdString(), c.message);
    EXPECT_EQ(result->Reason, c.reason);
    EXPECT_EQ(result->Size, c.opened);
    if (before >= 0) {
      EXPECT_LT(BytesReadSoFar() - before, 1 << 20) << "read more than the first bytes";
    }
    if (peakKnown && peakBefore >= 0) {
      EXPECT_LT(PeakMemory() - peakBefore, 64 << 20) << "held more than the first bytes";
    }
    QFile::remove(Path(c.name));
  }
}

TEST_F(HostileOpenTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.bmp")).constData(), 0600), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray socketPath = QFile::encodeName(Path("socket.bmp"));
  ASSERT_LT(static_cast<std::size_t>(socketPath.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.constData(), static_cast<std::size_t>(socketPath.size()));
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 1), 0);
  // Devices under a picture's name: the link is followed to what it names.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Path("zero.bmp")));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), Path("null.bmp")));

  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"pipe.bmp", "Is a named pipe, not a file"},
      {"socket.bmp", "Is a socket, not a file"},
      {"zero.bmp", "Is a device, not a file"},
      {"null.bmp", "Is a device, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(c.name);
    const std::optional<LoadResult> opened =
        FinishedWithin<LoadResult>(std::chrono::seconds(5), [path] { return Load(path); });
    ASSERT_TRUE(opened) << "Open still waits after 5 s";
    EXPECT_EQ(opened->Message, QStringLiteral("Cannot open file \"%1\". %2").arg(path, QString::fromUtf8(c.reason)));

    const std::optional<bool> previewed = FinishedWithin<bool>(std::chrono::seconds(5), [path] {
      return PicturePreview(FilePath::FromText(path), QSize(100, 100)).Picture.isNull();
    });
    ASSERT_TRUE(previewed) << "the preview still waits after 5 s";
    EXPECT_TRUE(*previewed) << "a preview was shown";

    QProcess tool;
    tool.start(QStringLiteral(GRAFEDIT_PICTURE_TOOL), {QStringLiteral("info"), path});
    const bool ended = tool.waitForFinished(5000);
    if (!ended) tool.kill();
    ASSERT_TRUE(ended) << "picture-tool still waits after 5 s";
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_EQ(tool.readAllStandardOutput().trimmed().toStdString(),
              QStringLiteral("{\"error\":\"Cannot open file \\\"%1\\\". %2.\"}")
                  .arg(path, QString::fromUtf8(c.reason))
                  .toStdString());
  }
  ::close(listening);
}

}  // namespace

namespace {

// A read's outcome as far as the picture kinds share it.
std::string Outcome(const std::function<std::unique_ptr<TGraphic>()>& read) {
  try {
    const std::unique_ptr<TGraphic> graphic = read();
    std::string outcome = std::to_string(static_cast<int>(graphic->Kind())) + " " + std::to_string(graphic->Width()) +
                          " x " + std::to_string(graphic->Height());
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic.get())) {
      for (std::int32_t y = 0; y < bitmap->Height(); ++y) {
        outcome += std::to_string(qHash(QByteArrayView(bitmap->Row(y), static_cast<qsizetype>(bitmap->Stride()))));
      }
    }
    return outcome;
  } catch (const Exception& e) {
    return e.what();
  }
}

TEST(HeaderFirstReading, EveryPublicFileOpensAsFromAllItsBytes) {
  const QDir corpus(QStringLiteral(GRAFEDIT_CORPUS_DIR));
  if (!corpus.exists()) GTEST_SKIP() << "no corpus at " GRAFEDIT_CORPUS_DIR;
  int compared = 0;
  QDirIterator files(corpus.path(), {"*.bmp", "*.ico", "*.emf", "*.wmf"}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    const QString extension = PictureFileExtension(FilePath::FromText(path)).toLower();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(all.constData()),
                                              static_cast<std::size_t>(all.size()));
    // Decoded from all its bytes at once, as a reader that holds the whole file.
    const std::string whole = Outcome([&]() -> std::unique_ptr<TGraphic> {
      if (extension == QLatin1String("ico")) return ReadIco(bytes);
      if (extension != QLatin1String("bmp")) return TMetafile::Read(bytes);
      auto bitmap = std::make_unique<TBitmap>();
      ReadBmp(bytes, *bitmap);
      return bitmap;
    });
    EXPECT_EQ(Outcome([&] { return LoadGraphicFromFile(FilePath::FromText(path)); }), whole) << path.toStdString();
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
