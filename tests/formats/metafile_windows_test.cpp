// Windows metafiles built byte by byte here: their bounding box, the
// object table's slots, regions, bitmaps, text and the Symbol typeface.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <vector>

#include "formats/metafile.h"
#include "formats/metafile/reader.h"
#include "formats/metafile/record_types.h"
#include "tests/formats/metafile_builders.h"
#include "tests/formats/metafile_recording.h"
#include "tests/support/bytes.h"

namespace {

constexpr std::uint32_t kRed = 0x0000FF;

TEST(WindowsMetafile, DrawsItsBoundingBoxIntoTheArea) {
  Wmf wmf;
  wmf.Record(metafile::META_CREATEBRUSHINDIRECT, {0, kRed & 0xFFFF, 0, 0});  // brush: solid red
  wmf.Record(metafile::META_SELECTOBJECT, {0});
  wmf.Record(metafile::META_RECTANGLE, {60, 60, 20, 20});  // rectangle, bottom-right first
  const auto picture = TMetafile::Read(wmf.Build());
  EXPECT_EQ(picture->Width(), 100);              // 100 units at 96 per inch
  const QImage image = Shown(*picture, 50, 50);  // at half size
  auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(10, 10), 0x000000u);
  EXPECT_EQ(at(29, 29), 0x000000u);
  EXPECT_EQ(at(20, 20), 0xFF0000u);
  EXPECT_EQ(at(30, 30), 0xFFFFFFu);
  EXPECT_EQ(at(9, 9), 0xFFFFFFu);
}

TEST(WindowsMetafile, ObjectsTakeTheLowestFreeSlot) {
  Wmf wmf;
  wmf.Record(metafile::META_CREATEBRUSHINDIRECT, {0, 0xFF, 0, 0});    // slot 0: red brush
  wmf.Record(metafile::META_CREATEBRUSHINDIRECT, {0, 0, 0xFF, 0});    // slot 1: blue brush (0x00FF0000)
  wmf.Record(metafile::META_DELETEOBJECT, {0});                       // slot 0 freed
  wmf.Record(metafile::META_CREATEBRUSHINDIRECT, {0, 0xFF00, 0, 0});  // slot 0 again: green
  wmf.Record(metafile::META_SELECTOBJECT, {0});
  wmf.Record(metafile::META_RECTANGLE, {20, 20, 0, 0});
  wmf.Record(metafile::META_SELECTOBJECT, {1});
  wmf.Record(metafile::META_RECTANGLE, {20, 20, 0, 0});
  wmf.Record(metafile::META_CREATEBRUSHINDIRECT, {0, 0, 0, 0});  // a third object: the table is full
  wmf.Record(metafile::META_RECTANGLE, {20, 20, 0, 0});
  const metafile::Document document = Read(wmf.Build());
  EXPECT_FALSE(document.EndsEarly);
  EXPECT_EQ(document.SkippedRecords, 1u);
  EXPECT_STREQ(document.SkipReason ? ReasonName(*document.SkipReason) : "none", "MetaObjectTableFull");
  RecordingOutput output;
  metafile::Play(document, output, 100, 100);
  const auto rectangles = output.Of("Rectangle");
  ASSERT_EQ(rectangles.size(), 3u);
  EXPECT_EQ(rectangles[0].Style.Brush->color(), QColor(0, 255, 0));
  EXPECT_EQ(rectangles[1].Style.Brush->color(), QColor(0, 0, 255));
  EXPECT_EQ(rectangles[2].Style.Brush->color(), QColor(0, 0, 255));
}

// A table of many objects, each deleted and made again: every create takes
// the lowest slot free then, so the last ones fill the slots in order.
TEST(WindowsMetafile, CreatesFillTheLowestFreeSlotsOfALargeTable) {
  Wmf wmf;
  wmf.objects = 1000;
  for (int i = 0; i < 1000; ++i) wmf.Record(metafile::META_CREATEBRUSHINDIRECT, {0, 0, 0, 0});
  for (const int slot : {700, 3, 999, 500}) wmf.Record(metafile::META_DELETEOBJECT, {slot});
  wmf.Record(metafile::META_DELETEOBJECT, {3});  // deleted twice: freed once
  for (const int red : {1, 2, 3, 4}) wmf.Record(metafile::META_CREATEBRUSHINDIRECT, {0, red, 0, 0});
  wmf.Record(metafile::META_CREATEBRUSHINDIRECT, {0, 5, 0, 0});  // no slot left
  for (const int slot : {3, 500, 700, 999}) {
    wmf.Record(metafile::META_SELECTOBJECT, {slot});
    wmf.Record(metafile::META_RECTANGLE, {20, 20, 0, 0});
  }
  const metafile::Document document = Read(wmf.Build());
  EXPECT_EQ(document.SkippedRecords, 1u);
  RecordingOutput output;
  metafile::Play(document, output, 100, 100);
  const auto rectangles = output.Of("Rectangle");
  ASSERT_EQ(rectangles.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rectangles[i].Style.Brush->color(), QColor(i + 1, 0, 0)) << i;
}

// A region object's clip is made once and kept for its selects: it still
// follows the mapping, and a new region in its slot.
TEST(WindowsMetafile, ARegionsClipFollowsTheMappingAndItsSlot) {
  Wmf wmf;
  wmf.Record(metafile::META_CREATEREGION, {20, 20, 10, 10});  // slot 0: (10, 10) to (20, 20), bottom-right first
  wmf.Record(metafile::META_SELECTCLIPREGION, {0});
  wmf.Record(metafile::META_SELECTCLIPREGION, {0});
  wmf.Record(metafile::META_SETWINDOWORG, {0, 5});  // y, x: the picture moves 5 to the left
  wmf.Record(metafile::META_SELECTCLIPREGION, {0});
  wmf.Record(metafile::META_DELETEOBJECT, {0});
  wmf.Record(metafile::META_CREATEREGION, {40, 40, 30, 30});  // slot 0 again
  wmf.Record(metafile::META_SELECTCLIPREGION, {0});
  RecordingOutput output;
  metafile::Play(Read(wmf.Build()), output, 100, 100);
  const std::vector<RecordedCall> clips = output.Of("Clip");
  ASSERT_EQ(clips.size(), 4u);
  EXPECT_EQ(clips[0].Clip, QRegion(10, 10, 10, 10));
  EXPECT_EQ(clips[1].Clip, QRegion(10, 10, 10, 10));
  EXPECT_EQ(clips[2].Clip, QRegion(5, 10, 10, 10));
  EXPECT_EQ(clips[3].Clip, QRegion(25, 30, 10, 10));
}

// StretchDIB with a packed bitmap, and text with its spacing array.
TEST(WindowsMetafile, BitmapsAndTextWithSpacing) {
  Bytes dib = BitmapInfo(2);
  for (const std::uint8_t v : {0xFF, 0, 0, 0, 0xFF, 0, 0, 0}) dib.push_back(v);  // blue, green
  Wmf wmf;
  // Copy, RGB colours, source 1 x 2 at (0, 0), destination 20 x 10 at (40, 40).
  wmf.Record(metafile::META_STRETCHDIB,
             {metafile::SRCCOPY & 0xFFFF, metafile::SRCCOPY >> 16, 0, 1, 2, 0, 0, 10, 20, 40, 40}, dib);
  // ExtTextOut at (5, 70): "ab", no options, advances 10 and 12.
  wmf.Record(metafile::META_EXTTEXTOUT, {70, 5, 2, 0, 'a' | ('b' << 8), 10, 12});
  // TextOut of "a b" at (5, 80) with 9 units spread over its one space.
  wmf.Record(metafile::META_SETTEXTJUSTIFICATION, {1, 9});
  wmf.Record(metafile::META_TEXTOUT, {3, 'a' | (' ' << 8), 'b', 80, 5});
  const metafile::Document document = Read(wmf.Build());
  EXPECT_FALSE(document.EndsEarly);
  const QImage image = Shown(TMetafile(document), 100, 100);
  EXPECT_EQ(image.pixel(45, 45) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(55, 45) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(image.pixel(61, 45) & 0xFFFFFF, 0xFFFFFFu);
  RecordingOutput output;
  metafile::Play(document, output, 100, 100);
  const auto texts = output.Of("Text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].Run.Text, QStringLiteral("ab"));
  ASSERT_EQ(texts[0].Run.Positions.size(), 2u);
  EXPECT_EQ(texts[0].Run.Positions[1].x() - texts[0].Run.Positions[0].x(), 10);
  EXPECT_EQ(texts[1].Run.Text, QStringLiteral("a b"));
  ASSERT_EQ(texts[1].Run.Positions.size(), 3u);
  const QFontMetricsF metrics(texts[1].Run.Font);
  EXPECT_NEAR(texts[1].Run.Positions[2].x() - texts[1].Run.Positions[1].x(), metrics.horizontalAdvance(u' ') + 9, 1e-6);
}

// Letters of the Symbol typeface are shown as the Greek letters they stand for.
TEST(WindowsMetafile, SymbolTypefaceLettersBecomeGreek) {
  Wmf wmf;
  wmf.Record(metafile::META_CREATEFONTINDIRECT,
             {-20, 0, 0, 0, 400, 0, 2 << 8, 0, 0, 'S' | ('y' << 8), 'm' | ('b' << 8), 'o' | ('l' << 8), 0});
  wmf.Record(metafile::META_SELECTOBJECT, {0});
  wmf.Record(metafile::META_TEXTOUT, {3, 'a' | ('D' << 8), '+', 10, 5});
  RecordingOutput output;
  metafile::Play(Read(wmf.Build()), output, 100, 100);
  const auto texts = output.Of("Text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Run.Text, QString::fromUtf16(u"\u03B1\u0394+"));
}

}  // namespace
