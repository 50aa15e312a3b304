// The icon reader on the public test files: icons with expected pictures
// match them at the image the editor shows, broken ones fail with the
// editor's messages, and nothing crashes.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <string>

#include "formats/ico_codec.h"
#include "raster/exceptions.h"
#include "tests/support/read_reason.h"

namespace {

QString CorpusDir() { return QStringLiteral(GRAFEDIT_CORPUS_DIR "/ico"); }

#define SKIP_WITHOUT_CORPUS() \
  if (!QDir(CorpusDir()).exists()) GTEST_SKIP() << "no corpus at " GRAFEDIT_CORPUS_DIR

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads an icon as Open does: the picture, or the failure's message and
// the check that refused it. Any exception that is not the editor's own
// escapes and fails the test.
std::unique_ptr<TIcon> Read(const QString& path, QString& message, std::string* reason = nullptr) {
  const QByteArray bytes = Contents(path);
  try {
    return ReadIco(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
  } catch (const Exception& e) {
    message = e.Message();
    if (reason) *reason = ReasonNameOf(e);
  }
  return nullptr;
}

// The first pixel that differs, or an empty text: fully transparent pixels
// must be so in both; the others must have the reference's colour and
// alpha, give or take the rounding of a premultiplied reference.
QString Difference(const TIcon& icon, const QString& referencePath) {
  const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_ARGB32);
  if (reference.isNull()) return QStringLiteral("no reference ") + referencePath;
  const QImage& image = icon.Image();
  if (reference.size() != image.size()) {
    return QStringLiteral("size %1 x %2, reference %3 x %4")
        .arg(image.width())
        .arg(image.height())
        .arg(reference.width())
        .arg(reference.height());
  }
  for (int y = 0; y < reference.height(); ++y) {
    for (int x = 0; x < reference.width(); ++x) {
      const QRgb want = reference.pixel(x, y), got = image.pixel(x, y);
      const bool same = qAlpha(want) == 0
                            ? qAlpha(got) == 0
                            : std::abs(qAlpha(got) - qAlpha(want)) <= 1 && std::abs(qRed(got) - qRed(want)) <= 2 &&
                                  std::abs(qGreen(got) - qGreen(want)) <= 2 && std::abs(qBlue(got) - qBlue(want)) <= 2;
      if (!same) {
        return QStringLiteral("pixel (%1, %2) is %3, reference %4")
            .arg(x)
            .arg(y)
            .arg(got, 8, 16, QChar(u'0'))
            .arg(want, 8, 16, QChar(u'0'));
      }
    }
  }
  return {};
}

// Every icon file under a folder of the corpus.
QStringList Icons(const QString& folder) {
  QStringList files;
  QDirIterator it(CorpusDir() + u'/' + folder, {QStringLiteral("*.ico")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  return files;
}

TEST(IcoCorpus, BrowserReftestsMatchTheirPicturesAtTheChosenImage) {
  SKIP_WITHOUT_CORPUS();
  const QStringList files = Icons(QStringLiteral("mejico-reftest"));
  ASSERT_FALSE(files.isEmpty());
  int compared = 0;
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    QString message;
    const auto icon = Read(path, message);
    if (path.contains(QStringLiteral("/ico-bmp-corrupted/"))) {
      EXPECT_EQ(icon, nullptr);
      EXPECT_EQ(message.toStdString(), "Icon image is not valid");
      continue;
    }
    ASSERT_NE(icon, nullptr) << message.toStdString();
    // The expected pictures are named after the icon, with the size of the
    // image meant where the icon holds several ("mixed-bmp-png32.png").
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    QString reference = info.dir().filePath(base + QStringLiteral(".png"));
    const QString sized = info.dir().filePath(base + QString::number(icon->Width()) + QStringLiteral(".png"));
    if (QFile::exists(sized)) reference = sized;
    if (!QFile::exists(reference)) continue;
    EXPECT_EQ(Difference(*icon, reference).toStdString(), "") << reference.toStdString();
    ++compared;
  }
  EXPECT_GE(compared, 100);
}

TEST(IcoCorpus, IconsOfEqualSizeShowTheFirstImageOfTheDirectory) {
  SKIP_WITHOUT_CORPUS();
  const QString order = CorpusDir() + QStringLiteral("/mejico-reftest/order/");
  const QString png = CorpusDir() + QStringLiteral("/mejico-reftest/png/");
  const struct {
    QString icon, reference;
  } cases[] = {
      // icon-2.png is the picture of the image stored first.
      {order + "icon.ico", order + "icon-2.png"},
      {order + "icon_gap.ico", order + "icon-2.png"},
      {order + "icon_reorder.ico", order + "icon-1.png"},  // its first entry points at the image stored second
      {png + "2png.ico", png + "2png1.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icon.toStdString());
    QString message;
    const auto icon = Read(c.icon, message);
    ASSERT_NE(icon, nullptr) << message.toStdString();
    EXPECT_EQ(Difference(*icon, c.reference).toStdString(), "");
  }
}

TEST(IcoCorpus, ImageLibraryFilesOpenAsTheirFoldersSay) {
  SKIP_WITHOUT_CORPUS();
  const QString root = CorpusDir() + QStringLiteral("/image-rs/");
  for (const QString& path : Icons(QStringLiteral("image-rs/good"))) {
    SCOPED_TRACE(path.toStdString());
    QString message;
    const auto icon = Read(path, message);
    ASSERT_NE(icon, nullptr) << message.toStdString();
    const QString reference = root + QStringLiteral("reference/") + QFileInfo(path).fileName() + QStringLiteral(".png");
    // The library shows the largest image, the editor the one nearest 32 x 32.
    if (!QFile::exists(reference) || QImage(reference).size() != icon->Image().size()) continue;
    EXPECT_EQ(Difference(*icon, reference).toStdString(), "");
  }
  for (const QString& path : Icons(QStringLiteral("image-rs/bad")) + Icons(QStringLiteral("image-rs/regression"))) {
    SCOPED_TRACE(path.toStdString());
    QString message;
    EXPECT_EQ(Read(path, message), nullptr);
    EXPECT_FALSE(message.isEmpty());
  }
}

TEST(IcoCorpus, OtherFilesOpenOrFailWithTheIconMessages) {
  SKIP_WITHOUT_CORPUS();
  // Another system's icons under the icon extension are not icons at all.
  for (const QString& path : Icons(QStringLiteral("bmplibtest-os2"))) {
    SCOPED_TRACE(path.toStdString());
    QString message;
    std::string reason;
    EXPECT_EQ(Read(path, message, &reason), nullptr);
    EXPECT_EQ(message.toStdString(), "Icon image is not valid");
    EXPECT_EQ(reason, "IconReserved");
  }
  const QString pillow = CorpusDir() + QStringLiteral("/pillow/");
  // Cursors are no icons either.
  for (const char* name : {"deerstalker.cur", "mask_1.cur", "mask_L.cur", "no_cursors.cur"}) {
    SCOPED_TRACE(name);
    QString message;
    std::string reason;
    EXPECT_EQ(Read(pillow + QString::fromLatin1(name), message, &reason), nullptr);
    EXPECT_EQ(message.toStdString(), "Icon image is not valid");
    EXPECT_EQ(reason, "IconType");
  }
  for (const char* name : {"hopper.ico", "hopper_256x256.ico", "hopper_draw.ico", "hopper_mask.ico",
                           "hopper_unexpected.ico", "black_and_white.ico", "pillow.ico", "python.ico"}) {
    SCOPED_TRACE(name);
    QString message;
    EXPECT_NE(Read(pillow + QString::fromLatin1(name), message), nullptr) << message.toStdString();
  }
  // A bomb's header claims rows its few bytes do not hold; the others are
  // Windows 1.0 icons, whose first word is no reserved 0.
  const struct {
    const char* name;
    const char* reason;
  } broken[] = {
      {"decompression_bomb.ico", "DibRowsCut"},
      {"ico1both.ico", "IconReserved"},
      {"ico1device_dependent.ico", "IconReserved"},
      {"ico1device_independent.ico", "IconReserved"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.name);
    QString message;
    std::string reason;
    EXPECT_EQ(Read(pillow + QString::fromLatin1(c.name), message, &reason), nullptr);
    EXPECT_EQ(message.toStdString(), "Icon image is not valid");
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(IcoCorpus, EveryFileOpensOrFailsWithAMessage) {
  SKIP_WITHOUT_CORPUS();
  QDirIterator it(CorpusDir(), QDir::Files, QDirIterator::Subdirectories);
  qint64 slowest = 0;
  QString slowestFile;
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    QElapsedTimer timer;
    timer.start();
    QString message;
    if (!Read(path, message)) {
      EXPECT_FALSE(message.isEmpty());
    }
    if (timer.elapsed() >= slowest) {
      slowest = timer.elapsed();
      slowestFile = path;
    }
    ++files;
  }
  // Reported, not asserted: timings belong to the benchmarks.
  RecordProperty("files", files);
  RecordProperty("slowest_ms", static_cast<int>(slowest));
  RecordProperty("slowest_file", slowestFile.toStdString());
}

}  // namespace
