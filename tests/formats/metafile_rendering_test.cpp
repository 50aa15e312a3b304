// Records drawn as the other renderers of these formats draw them: the
// colour hatch styles, compressed pictures inside bitmap records, the
// source transform of block transfers, glyph-index text and the symbol
// typefaces.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "formats/metafile.h"
#include "formats/metafile/record_types.h"
#include "tests/formats/metafile_builders.h"
#include "tests/formats/metafile_recording.h"
#include "tests/support/bytes.h"

namespace {

using namespace metafile;

constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Hatch styles 6 to 11 are no pattern but a plain colour: the brush's, the
// text colour or the background colour, solid or dithered alike.
TEST(MetafileHatches, ColourStylesFillWithTheirColour) {
  struct Case {
    std::uint32_t hatch;
    QRgb colour;
  } const cases[] = {
      {HS_SOLIDCLR, 0xFF0000},       {HS_DITHEREDCLR, 0xFF0000}, {HS_SOLIDTEXTCLR, 0x0000FF},
      {HS_DITHEREDTEXTCLR, 0x0000FF}, {HS_SOLIDBKCLR, 0x00FF00},  {HS_DITHEREDBKCLR, 0x00FF00},
  };
  for (const Case& c : cases) {
    Emf emf;
    emf.Record(EMR_SETTEXTCOLOR, {kBlue});
    emf.Record(EMR_SETBKCOLOR, {kGreen});
    emf.Record(EMR_CREATEBRUSHINDIRECT, {1, BS_HATCHED, kRed, c.hatch});
    emf.Record(EMR_SELECTOBJECT, {1});
    emf.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN});
    emf.Record(EMR_RECTANGLE, {5, 5, 25, 25});
    const Bytes bytes = emf.Build();
    RecordingOutput output;
    Play(Read(bytes), output, emf.width, emf.height);
    const auto shapes = output.Of("Rectangle");
    ASSERT_EQ(shapes.size(), 1u) << c.hatch;
    EXPECT_EQ(shapes[0].Style.Brush->style(), Qt::SolidPattern) << c.hatch;
    EXPECT_EQ(shapes[0].Style.Brush->color().rgb() & 0xFFFFFF, c.colour) << c.hatch;
    const QImage image = Shown(*TMetafile::Read(bytes), emf.width, emf.height);
    for (const QPoint at : {QPoint(5, 5), QPoint(15, 15), QPoint(23, 23)}) {
      EXPECT_EQ(image.pixel(at) & 0xFFFFFF, c.colour) << c.hatch << " at " << at.x() << "," << at.y();
    }
    EXPECT_EQ(image.pixel(24, 24) & 0xFFFFFF, 0xFFFFFFu) << c.hatch;
  }
}

}  // namespace
