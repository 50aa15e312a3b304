// The bitmap reader on the public files kept in tests/data/: these checks
// run in every clone, with or without the full collection beside it.
#include <gtest/gtest.h>

#include <QFile>

#include "formats/bmp_codec.h"
#include "raster/bitmap.h"
#include "raster/exceptions.h"
#include "tests/formats/reference_picture.h"

namespace {

QString KeptFile(const char* name) { return QStringLiteral(GRAFEDIT_SOURCE_DIR "/tests/data/") + QString::fromUtf8(name); }

QByteArray Contents(const char* name) {
  QFile file(KeptFile(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

struct GoodFile {
  const char* File;
  const char* Reference;
  int BitsPerPixel;
};

TEST(KeptFiles, GoodFilesOpenWithTheReferencePixels) {
  const GoodFile cases[] = {
      {"bmpsuite/g/pal1.bmp", "bmpsuite/reference-png/pal1.png", 1},
      {"bmpsuite/g/pal4rle.bmp", "bmpsuite/reference-png/pal4.png", 4},
      {"bmpsuite/g/pal8os2.bmp", "bmpsuite/reference-png/pal8.png", 8},
      {"bmpsuite/g/rgb16-565.bmp", "bmpsuite/reference-png/rgb16-565.png", 16},
      {"bmpsuite/g/rgb24.bmp", "bmpsuite/reference-png/rgb24.png", 24},
  };
  for (const GoodFile& c : cases) {
    SCOPED_TRACE(c.File);
    TBitmap bitmap;
    ReadBmp(Contents(c.File), bitmap);
    EXPECT_EQ(bitmap.BitsPerPixel(), c.BitsPerPixel);
    EXPECT_EQ(Difference(bitmap, KeptFile(c.Reference)).toStdString(), "");
  }
}

struct BadFile {
  const char* File;
  const char* Message;
};

TEST(KeptFiles, BadFilesFailWithTheEditorsMessage) {
  const BadFile cases[] = {
      {"bmpsuite/b/badwidth.bmp", "Bitmap image is not valid"},      // a negative width
      {"bmpsuite/b/badrle4.bmp", "Bitmap image is not valid"},       // runs that leave the picture
      {"bmpsuite/b/pal8badindex.bmp", "Bitmap image is not valid"},  // indices past the colour table
      {"bmpsuite/b/shortfile.bmp", "Stream read error"},             // cut inside the rows
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.File);
    TBitmap bitmap;
    try {
      ReadBmp(Contents(c.File), bitmap);
      ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().toStdString(), c.Message);
    }
  }
}

}  // namespace
