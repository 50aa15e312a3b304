// The metafile readers and player on the public test files: the valid ones
// open and show what they hold, the broken ones fail with the metafile
// message or draw what comes before their fault, and nothing crashes.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <set>
#include <string>

#include "formats/metafile.h"
#include "raster/exceptions.h"
#include "tests/support/read_reason.h"

namespace {

QString CorpusDir() { return QStringLiteral(GRAFEDIT_CORPUS_DIR); }

#define SKIP_WITHOUT_CORPUS() \
  if (!QDir(CorpusDir() + QStringLiteral("/emf")).exists()) GTEST_SKIP() << "no corpus at " GRAFEDIT_CORPUS_DIR

struct Opened {
  std::unique_ptr<TMetafile> Picture;
  QString Message;
  std::string Reason;  // the check that refused the file
};

Opened Open(const QString& path) {
  QFile file(path);
  Opened opened;
  if (!file.open(QIODevice::ReadOnly)) {
    opened.Message = QStringLiteral("cannot read the test file");
    return opened;
  }
  const QByteArray bytes = file.readAll();
  try {
    opened.Picture = TMetafile::Read(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
  } catch (const EInvalidGraphic& e) {
    opened.Message = e.Message();
    opened.Reason = ReasonNameOf(e);
  }
  return opened;
}

QImage Shown(const TMetafile& picture, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  picture.Draw(image, image.rect(), width, height, true);
  return image;
}

bool DrawsSomething(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
    }
  }
  return false;
}

QStringList Files(const QString& folder) {
  QStringList files;
  QDirIterator it(CorpusDir() + u'/' + folder, {QStringLiteral("*.emf"), QStringLiteral("*.wmf")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  return files;
}

TEST(MetafileCorpus, ValidFilesOpenAndDraw) {
  SKIP_WITHOUT_CORPUS();
  QStringList folders = {QStringLiteral("emf/libemf2svg/emf"), QStringLiteral("emf/libemf2svg/emf-ea"),
                         QStringLiteral("emf/libuemf"),        QStringLiteral("emf/pillow"),
                         QStringLiteral("emf/wmf2svg-java"),   QStringLiteral("emf/dtformats"),
                         QStringLiteral("wmf/libuemf"),        QStringLiteral("wmf/pillow"),
                         QStringLiteral("wmf/wmf2svg-java"),   QStringLiteral("wmf/imagemagick"),
                         QStringLiteral("wmf/dtformats")};
  int files = 0;
  QStringList blank;
  for (const QString& folder : folders) {
    for (const QString& path : Files(folder)) {
      ++files;
      const Opened opened = Open(path);
      ASSERT_TRUE(opened.Picture) << qPrintable(path) << ": " << qPrintable(opened.Message);
      EXPECT_FALSE(opened.Picture->Document().EndsEarly) << qPrintable(path);
      EXPECT_GT(opened.Picture->Width(), 0) << qPrintable(path);
      if (!DrawsSomething(Shown(*opened.Picture, 200, 150))) blank << path;
    }
  }
  EXPECT_GT(files, 150);
  // A few draw nothing on purpose: selections alone, drawing extensions
  // alone (their plain records are absent), a drawing outside its frame.
  EXPECT_LE(blank.size(), 5) << qPrintable(blank.join(u' '));
}

// Files of the Windows metafile tools without the placeable header are no
// .wmf for the editor; those with it draw.
TEST(MetafileCorpus, WindowsMetafilesWithoutThePlaceableHeaderAreNotValid) {
  SKIP_WITHOUT_CORPUS();
  for (const QString& path : Files(QStringLiteral("wmf/libwmf")) + Files(QStringLiteral("wmf/libwmf-vuln-poc"))) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(4);
    const bool placeable = head == QByteArray("\xD7\xCD\xC6\x9A", 4);
    const Opened opened = Open(path);
    if (!placeable) {
      EXPECT_EQ(opened.Message, QStringLiteral("Metafile is not valid")) << qPrintable(path);
      EXPECT_EQ(opened.Reason, "WmfPlaceableHeader") << qPrintable(path);
    } else if (opened.Picture) {
      Shown(*opened.Picture, 200, 150);
    }
  }
}

TEST(MetafileCorpus, BrokenFilesFailOrDrawWhatComesBeforeTheirFault) {
  SKIP_WITHOUT_CORPUS();
  int failed = 0, partial = 0;
  for (const QString& path : Files(QStringLiteral("emf/libemf2svg/emf-corrupted"))) {
    const Opened opened = Open(path);
    if (!opened.Picture) {
      EXPECT_EQ(opened.Message, QStringLiteral("Metafile is not valid")) << qPrintable(path);
      ++failed;
      continue;
    }
    const metafile::Document& document = opened.Picture->Document();
    partial += document.EndsEarly || document.SkippedRecords > 0;
    Shown(*opened.Picture, 200, 150);
    Shown(*opened.Picture, 722, 527);
  }
  EXPECT_GT(failed + partial, 10);
}

// Broken files whose records' sizes are sound all the way: the record with
// the broken field is passed over, and the walk reads on to the end.
TEST(MetafileCorpus, BrokenFieldsSpoilOnlyTheirRecord) {
  SKIP_WITHOUT_CORPUS();
  const struct {
    const char* file;
    const char* reason;  // the first record's
    std::size_t skipped = 1;
  } cases[] = {
      {"bad_corrupted_2017-05-12-074000.emf", "BytesEnd"},  // a spacing array past its text record
      {"bad_corrupted_2014-12-13-133727.emf", "MetaObjectSlot"},
      // A PNG picture libpng refuses, then a field past its record.
      {"bad_corrupted_2014-12-13-105759.emf", "MetaPictureUndecodable", 2},
      {"bad_corrupted_2014-12-09-002112.emf", "BytesEnd"},
      {"bad_corrupted_2014-12-02-215358.emf", "MetaStringOutsideRecord"},
      {"bad_corrupted_2014-12-07-235709.emf", "MetaCountPastRecord"},
      {"bad_corrupted_2014-12-02-215425.emf", "MetaCountPastRecord"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Opened opened = Open(CorpusDir() + QStringLiteral("/emf/libemf2svg/emf-corrupted/") + c.file);
    ASSERT_TRUE(opened.Picture);
    const metafile::Document& document = opened.Picture->Document();
    EXPECT_FALSE(document.EndsEarly);
    EXPECT_EQ(document.SkippedRecords, c.skipped);
    EXPECT_STREQ(document.SkipReason ? ReasonName(*document.SkipReason) : "none", c.reason);
  }
}

// The drawings with renderings made on the format's home system: the same
// picture at a few places, the red disc, its black ring and the paper.
TEST(MetafileCorpus, PillowDrawingsLookLikeTheirReferences) {
  SKIP_WITHOUT_CORPUS();
  // The Windows metafile's rendering was cut to its drawing, which reaches
  // past the bounding box the file declares; the box fills the area here,
  // so only the disc's centre and the paper are compared for it.
  struct Pair {
    QString file, reference;
    bool wholePicture;
  };
  const std::vector<Pair> pairs = {
      {QStringLiteral("emf/pillow/drawing.emf"), QStringLiteral("emf/pillow/drawing_emf_ref.png"), true},
      {QStringLiteral("wmf/pillow/drawing.wmf"), QStringLiteral("wmf/pillow/drawing_wmf_ref.png"), false},
  };
  for (const auto& [file, referenceFile, wholePicture] : pairs) {
    const Opened opened = Open(CorpusDir() + u'/' + file);
    ASSERT_TRUE(opened.Picture) << qPrintable(file);
    EXPECT_EQ(opened.Picture->Width(), 110);
    EXPECT_EQ(opened.Picture->Height(), 110);
    const QImage reference = QImage(CorpusDir() + u'/' + referenceFile).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull());
    const QImage shown = Shown(*opened.Picture, reference.width(), reference.height());
    int agree = 0, samples = 0;
    for (int y = 8; y < reference.height(); y += reference.height() / 16) {
      for (int x = 8; x < reference.width(); x += reference.width() / 16) {
        const QColor a = shown.pixelColor(x, y), b = reference.pixelColor(x, y);
        agree += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 90;
        ++samples;
      }
    }
    if (wholePicture) {
      EXPECT_GT(agree, samples * 95 / 100) << qPrintable(file) << ": " << agree << " of " << samples;
    }
    const QPoint centre(reference.width() / 2, reference.height() / 2);
    EXPECT_EQ(shown.pixel(centre) & 0xFFFFFF, 0xFF0000u) << qPrintable(file);
    EXPECT_EQ(shown.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << qPrintable(file);
  }
}

// The overview drawings of a converter's tests: four colour swatches and a
// bitmap block at known places of the picture's own size.
TEST(MetafileCorpus, OverviewDrawingsHoldTheirSwatchesAndBitmaps) {
  SKIP_WITHOUT_CORPUS();
  const Opened opened = Open(CorpusDir() + QStringLiteral("/emf/wmf2svg-java/fulltest.emf"));
  ASSERT_TRUE(opened.Picture);
  const int width = opened.Picture->Width(), height = opened.Picture->Height();
  EXPECT_EQ(width, 1056);
  EXPECT_EQ(height, 792);
  const QImage shown = Shown(*opened.Picture, width, height);
  auto at = [&](int x, int y) { return shown.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(296, 444), 0xFF0000u);
  EXPECT_EQ(at(342, 444), 0x00A000u);
  EXPECT_EQ(at(388, 444), 0x0000FFu);
  EXPECT_EQ(at(434, 444), 0xFFFF00u);
  EXPECT_EQ(at(60, 118), 0xBEDCF0u);  // the filled rectangle of the first panel
  // The raster panel holds bitmap pixels of many colours.
  std::set<QRgb> colours;
  for (int x = 276; x < 320; ++x) colours.insert(at(x, 260));
  EXPECT_GT(colours.size(), 5u);
}

}  // namespace
