// Enhanced metafiles built byte by byte here: the header rule, the calls
// their records make, the pixels where they are exact, hostile sizes, and
// the kept pixels. Records that go wrong part-way are in
// metafile_broken_records_test.cpp, the Windows format's own records in
// metafile_windows_test.cpp.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "formats/metafile.h"
#include "formats/metafile/reader.h"
#include "formats/metafile/record_types.h"
#include "raster/exceptions.h"
#include "tests/formats/metafile_builders.h"
#include "tests/formats/metafile_recording.h"
#include "tests/support/bytes.h"
#include "tests/support/costly_metafiles.h"
#include "tests/support/read_reason.h"

namespace {

constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00;

// A rectangle with a red brush, a green polygon, a text and a bitmap.
Emf Drawing() {
  Emf emf;
  emf.Record(metafile::EMR_SETBKMODE, {metafile::TRANSPARENT});
  emf.Record(metafile::EMR_CREATEBRUSHINDIRECT, {1, 0, kRed, 0});  // brush 1: solid red
  emf.Record(metafile::EMR_SELECTOBJECT, {1});
  emf.Record(metafile::EMR_RECTANGLE, {10, 10, 20, 20});
  emf.Record(metafile::EMR_CREATEBRUSHINDIRECT, {2, 0, kGreen, 0});
  emf.Record(metafile::EMR_SELECTOBJECT, {2});
  emf.Record(metafile::EMR_SELECTOBJECT, {metafile::ENHMETA_STOCK_OBJECT | metafile::NULL_PEN});
  emf.Record(metafile::EMR_POLYGON16, {0, 0, 0, 0, 3, Pair(25, 2), Pair(35, 2), Pair(25, 12)});  // 16-bit polygon
  emf.Raw(ExtTextOutW(2, 22, u"Hi", {6, 7}));
  emf.Raw(StretchDIBits(30, 20));
  return emf;
}

// The message a read fails with and the check that refused it, as
// "message: reason".
std::string ReadFailure(const Bytes& bytes) {
  try {
    TMetafile::Read(bytes);
  } catch (const EInvalidGraphic& e) {
    return e.Message().toStdString() + ": " + ReasonNameOf(e);
  }
  return "read";
}

TEST(EnhancedMetafile, DrawsRectanglePolygonTextAndBitmapExactly) {
  const Emf emf = Drawing();
  const auto picture = TMetafile::Read(emf.Build());
  EXPECT_EQ(picture->Kind(), GraphicKind::Metafile);
  const QImage image = Shown(*picture, emf.width, emf.height);
  auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
  // The box leaves out its right and bottom edge: the ring is at 10 and 19.
  for (const int i : {10, 15, 19}) {
    EXPECT_EQ(at(i, 10), 0x000000u) << i;
    EXPECT_EQ(at(i, 19), 0x000000u) << i;
    EXPECT_EQ(at(10, i), 0x000000u) << i;
    EXPECT_EQ(at(19, i), 0x000000u) << i;
  }
  EXPECT_EQ(at(15, 15), 0xFF0000u);
  EXPECT_EQ(at(11, 18), 0xFF0000u);
  EXPECT_EQ(at(20, 15), 0xFFFFFFu);
  EXPECT_EQ(at(15, 20), 0xFFFFFFu);
  EXPECT_EQ(at(27, 4), 0x00FF00u);   // inside the polygon
  EXPECT_EQ(at(34, 11), 0xFFFFFFu);  // outside its slanted edge
  EXPECT_EQ(at(30, 20), 0x0000FFu);  // the bitmap's two pixels
  EXPECT_EQ(at(31, 20), 0x00FF00u);
  EXPECT_EQ(at(32, 20), 0xFFFFFFu);
  // The text leaves black pixels inside its box and none far from it.
  int black = 0;
  for (int y = 22; y < 30; ++y) {
    for (int x = 2; x < 16; ++x) black += at(x, y) != 0xFFFFFFu;
  }
  EXPECT_GT(black, 5);
}

TEST(EnhancedMetafile, RecordsTheCallsOfItsRecords) {
  const std::vector<RecordedCall> calls = Record(Read(Drawing().Build()), 40, 30);
  RecordingOutput all;
  all.Calls = calls;
  const auto rectangles = all.Of("Rectangle");
  ASSERT_EQ(rectangles.size(), 1u);
  EXPECT_EQ(rectangles[0].Path.boundingRect(), QRectF(10, 10, 9, 9));
  EXPECT_EQ(rectangles[0].Style.Brush->color(), QColor(255, 0, 0));
  EXPECT_EQ(rectangles[0].Style.Pen->color(), QColor(0, 0, 0));
  EXPECT_FALSE(rectangles[0].Style.Background);  // transparent background mode

  const auto polygons = all.Of("Polygon");
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_FALSE(polygons[0].Style.Pen);
  const QPolygonF points = polygons[0].Path.toFillPolygon();
  EXPECT_EQ(points.value(0), QPointF(25, 2));
  EXPECT_EQ(points.value(1), QPointF(35, 2));
  EXPECT_EQ(points.value(2), QPointF(25, 12));

  const auto texts = all.Of("Text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Run.Text, QStringLiteral("Hi"));
  ASSERT_EQ(texts[0].Run.Positions.size(), 2u);
  // Aligned at the top: the baseline lies one ascent below the reference point.
  const double baseline = texts[0].Run.Positions[0].y();
  EXPECT_GT(baseline, 22);
  EXPECT_EQ(texts[0].Run.Positions[0].x(), 2);
  EXPECT_EQ(texts[0].Run.Positions[1], QPointF(8, baseline));
  EXPECT_EQ(texts[0].Run.Colour, QColor(0, 0, 0));

  const auto images = all.Of("Image");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].Draw.Image->size(), QSize(2, 1));
  EXPECT_EQ(images[0].Draw.Transform.map(QPointF(0, 0)), QPointF(30, 20));
}

TEST(EnhancedMetafile, MappingModesWorldTransformAndSavedStates) {
  Emf emf;
  emf.width = emf.height = 100;
  emf.Record(metafile::EMR_SETMAPMODE, {metafile::MM_ANISOTROPIC});
  emf.Record(metafile::EMR_SETWINDOWEXTEX, {200, 200});
  emf.Record(metafile::EMR_SETVIEWPORTEXTEX, {100, 100});  // viewport extent: half size
  emf.Record(metafile::EMR_SAVEDC, {});
  emf.Record(metafile::EMR_SETWORLDTRANSFORM,
             {FloatBits(1), 0, 0, FloatBits(1), FloatBits(20), FloatBits(0)});  // world: 20 to the right
  emf.Record(metafile::EMR_RECTANGLE, {0, 0, 40, 40});
  emf.Record(metafile::EMR_RESTOREDC, {Word(-1)});  // restore: no world transform
  emf.Record(metafile::EMR_RECTANGLE, {0, 0, 40, 40});
  emf.Record(metafile::EMR_SETMAPMODE, {metafile::MM_TEXT});  // back to pixels
  emf.Record(metafile::EMR_RECTANGLE, {50, 50, 60, 60});
  RecordingOutput output;
  metafile::Play(Read(emf.Build()), output, 100, 100);
  const auto rectangles = output.Of("Rectangle");
  ASSERT_EQ(rectangles.size(), 3u);
  EXPECT_EQ(rectangles[0].Path.boundingRect(), QRectF(10, 0, 19, 19));
  EXPECT_EQ(rectangles[1].Path.boundingRect(), QRectF(0, 0, 19, 19));
  EXPECT_EQ(rectangles[2].Path.boundingRect(), QRectF(50, 50, 9, 9));
}

TEST(EnhancedMetafile, ObjectsStockObjectsAndDeletion) {
  Emf emf;
  emf.Record(metafile::EMR_CREATEPEN, {1, 1, 3, 0, kRed});  // pen 1: dashed, 3 wide, red
  emf.Record(metafile::EMR_SELECTOBJECT, {1});
  emf.Record(metafile::EMR_RECTANGLE, {0, 0, 10, 10});
  emf.Record(metafile::EMR_DELETEOBJECT, {1});  // deleting a selected pen keeps it selected
  emf.Record(metafile::EMR_RECTANGLE, {0, 0, 10, 10});
  emf.Record(metafile::EMR_SELECTOBJECT, {1});  // selecting the emptied slot changes nothing
  emf.Record(metafile::EMR_SELECTOBJECT, {metafile::ENHMETA_STOCK_OBJECT | metafile::NULL_BRUSH});
  emf.Record(metafile::EMR_RECTANGLE, {0, 0, 10, 10});
  RecordingOutput output;
  metafile::Play(Read(emf.Build()), output, 40, 30);
  const auto rectangles = output.Of("Rectangle");
  ASSERT_EQ(rectangles.size(), 3u);
  for (const auto& r : rectangles) {
    ASSERT_TRUE(r.Style.Pen);
    EXPECT_EQ(r.Style.Pen->color(), QColor(255, 0, 0));
    EXPECT_EQ(r.Style.Pen->widthF(), 3);
    EXPECT_FALSE(r.Style.Pen->dashPattern().isEmpty());
  }
  EXPECT_TRUE(rectangles[1].Style.Brush);
  EXPECT_FALSE(rectangles[2].Style.Brush);
}

TEST(EnhancedMetafile, PathsAndClipping) {
  Emf emf;
  emf.Record(metafile::EMR_INTERSECTCLIPRECT, {5, 5, 15, 15});  // intersect the clip
  emf.Record(metafile::EMR_BEGINPATH, {});
  emf.Record(metafile::EMR_MOVETOEX, {0, 0});
  emf.Record(metafile::EMR_LINETO, {10, 0});
  emf.Record(metafile::EMR_LINETO, {10, 10});
  emf.Record(metafile::EMR_CLOSEFIGURE, {});
  emf.Record(metafile::EMR_ENDPATH, {});
  emf.Record(metafile::EMR_FILLPATH, {0, 0, 0, 0});
  RecordingOutput output;
  metafile::Play(Read(emf.Build()), output, 40, 30);
  const auto clips = output.Of("Clip");
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].Clip->boundingRect(), QRect(5, 5, 10, 10));
  const auto paths = output.Of("Path");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].Path.boundingRect(), QRectF(0, 0, 10, 10));
  EXPECT_FALSE(paths[0].Style.Pen);
  EXPECT_TRUE(paths[0].Style.Brush);
  EXPECT_TRUE(output.Of("LineTo").empty());  // lines inside a path are not drawn
}

// A saved state keeps the open path as it was: lines added after the save
// are gone once it is restored, and those before it stay, however many
// states share them.
TEST(EnhancedMetafile, SavedStatesKeepTheOpenPathAsItWas) {
  Emf emf;
  emf.width = emf.height = 40;
  emf.Record(metafile::EMR_BEGINPATH, {});
  emf.Record(metafile::EMR_MOVETOEX, {0, 0});
  emf.Record(metafile::EMR_LINETO, {10, 0});
  for (int i = 0; i < 3; ++i) {
    emf.Record(metafile::EMR_SAVEDC, {});
    emf.Record(metafile::EMR_LINETO, {Word(20 + i), 20});
  }
  emf.Record(metafile::EMR_RESTOREDC, {Word(-2)});  // back to after the first line past the path's start
  emf.Record(metafile::EMR_LINETO, {0, 30});
  emf.Record(metafile::EMR_ENDPATH, {});
  emf.Record(metafile::EMR_STROKEPATH, {0, 0, 0, 0});
  RecordingOutput output;
  metafile::Play(Read(emf.Build()), output, 40, 40);
  const auto paths = output.Of("Path");
  ASSERT_EQ(paths.size(), 1u);
  const QPainterPath& path = paths[0].Path;
  ASSERT_EQ(path.elementCount(), 4);
  EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(10, 0));
  EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(20, 20));
  EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(0, 30));
}

// A frame of the right size put beside the drawing is moved onto it.
TEST(EnhancedMetafile, AFrameBesideItsDrawingIsMovedOntoIt) {
  Emf emf;
  emf.boundsTop = -30;
  emf.Record(metafile::EMR_RECTANGLE, {10, Word(-20), 20, Word(-10)});
  RecordingOutput output;
  metafile::Play(Read(emf.Build()), output, 40, 30);
  const auto rectangles = output.Of("Rectangle");
  ASSERT_EQ(rectangles.size(), 1u);
  EXPECT_EQ(rectangles[0].Path.boundingRect(), QRectF(10, 10, 9, 9));
}

TEST(EnhancedMetafile, UnknownAndCommentRecordsAreSkipped) {
  Emf emf;
  emf.Record(metafile::EMR_COMMENT, {8, 0x2B464D45, 0x12345678});  // a comment carrying drawing extensions
  emf.Record(250, {1, 2, 3});                                      // a record type nobody knows
  emf.Record(metafile::EMR_RECTANGLE, {10, 10, 20, 20});
  const metafile::Document document = Read(emf.Build());
  EXPECT_FALSE(document.EndsEarly);
  RecordingOutput output;
  metafile::Play(document, output, 40, 30);
  EXPECT_EQ(output.Calls.size(), 1u);
}

// A gradient rectangle from red at its left to blue at its right, and a
// transparent transfer that leaves out the bitmap's green pixel.
TEST(EnhancedMetafile, GradientsAndTransparentTransfers) {
  Emf emf;
  emf.Record(metafile::EMR_GRADIENTFILL,
             {0, 0, 0, 0, 2, 1, 0, 0, 0, Pair(0xFF00, 0), Pair(0, 0), 20, 10, Pair(0, 0), Pair(0xFF00, 0), 0, 1});
  Bytes blit = StretchDIBits(0, 0);  // the same picture, carried by a TransparentBlt
  const Bytes info(blit.begin() + 80, blit.end());
  Bytes transparent;
  append_u32(transparent, 116);
  append_u32(transparent, static_cast<std::uint32_t>(108 + info.size()));
  for (int i = 0; i < 4; ++i) append_u32(transparent, 0);
  for (const int v : {30, 20, 2, 1}) append_u32(transparent, Word(v));
  append_u32(transparent, kGreen);  // the colour left out
  append_u32(transparent, 0);
  append_u32(transparent, 0);
  for (const float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) append_u32(transparent, FloatBits(f));
  append_u32(transparent, 0);
  append_u32(transparent, 0);
  append_u32(transparent, 108);
  append_u32(transparent, 40);
  append_u32(transparent, 148);
  append_u32(transparent, 8);
  append_u32(transparent, 2);
  append_u32(transparent, 1);
  transparent.insert(transparent.end(), info.begin(), info.end());
  emf.Raw(transparent);
  const QImage image = Shown(*TMetafile::Read(emf.Build()), emf.width, emf.height);
  const QColor left = image.pixelColor(0, 5), right = image.pixelColor(19, 5);
  EXPECT_GT(left.red(), 230);
  EXPECT_LT(left.blue(), 25);
  EXPECT_GT(right.blue(), 230);
  EXPECT_LT(right.red(), 25);
  EXPECT_EQ(image.pixel(10, 12) & 0xFFFFFF, 0xFFFFFFu);  // below the rectangle
  EXPECT_EQ(image.pixel(30, 20) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(31, 20) & 0xFFFFFF, 0xFFFFFFu);
}

// A masked transfer draws the source where the mask's bits are set.
TEST(EnhancedMetafile, MaskedTransfersLeaveOutTheClearedBits) {
  const Bytes info = BitmapInfo(2);
  const Bytes bits = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};  // blue, green
  Bytes mask;                                         // 2 x 1, one bit a pixel, black and white: the first bit set
  append_u32(mask, 40);
  append_u32(mask, 2);
  append_u32(mask, 1);
  append_u16(mask, 1);
  append_u16(mask, 1);
  for (int i = 0; i < 6; ++i) append_u32(mask, 0);
  append_u32(mask, 0x000000);
  append_u32(mask, 0xFFFFFF);
  for (const std::uint8_t v : {0x80, 0, 0, 0}) mask.push_back(v);
  Bytes b;
  append_u32(b, metafile::EMR_MASKBLT);
  append_u32(b, static_cast<std::uint32_t>(128 + info.size() + bits.size() + mask.size()));
  for (int i = 0; i < 4; ++i) append_u32(b, 0);
  for (const int v : {30, 20, 2, 1}) append_u32(b, Word(v));
  append_u32(b, 0xAACC0020);  // copy where the mask is set, keep elsewhere
  append_u32(b, 0);
  append_u32(b, 0);
  for (const float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) append_u32(b, FloatBits(f));
  append_u32(b, 0);
  append_u32(b, 0);
  for (const std::size_t v : {std::size_t{128}, info.size(), 128 + info.size(), bits.size()}) {
    append_u32(b, static_cast<std::uint32_t>(v));
  }
  append_u32(b, 0);
  append_u32(b, 0);
  append_u32(b, 0);
  const std::size_t maskAt = 128 + info.size() + bits.size();
  for (const std::size_t v : {maskAt, std::size_t{48}, maskAt + 48, std::size_t{4}})
    append_u32(b, static_cast<std::uint32_t>(v));
  b.insert(b.end(), info.begin(), info.end());
  b.insert(b.end(), bits.begin(), bits.end());
  b.insert(b.end(), mask.begin(), mask.end());
  Emf emf;
  emf.Raw(b);
  const QImage image = Shown(*TMetafile::Read(emf.Build()), emf.width, emf.height);
  EXPECT_EQ(image.pixel(30, 20) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(31, 20) & 0xFFFFFF, 0xFFFFFFu);
}

// Sizes and transforms that would make the work unbounded draw nothing or
// are capped.
TEST(EnhancedMetafile, HostileTransformsPensAndFontsAreBounded) {
  Emf emf;
  emf.Record(metafile::EMR_SETWORLDTRANSFORM, {FloatBits(1e30f), 0, 0, FloatBits(1e30f), 0, 0});
  emf.Record(metafile::EMR_ELLIPSE, {0, 0, 10, 10});
  emf.Record(metafile::EMR_SETWORLDTRANSFORM, {FloatBits(1), 0, 0, FloatBits(1), 0, 0});
  emf.Record(metafile::EMR_CREATEPEN, {1, 0, 2000000000, 0, 0});  // a pen two thousand million units wide
  emf.Record(metafile::EMR_SELECTOBJECT, {1});
  emf.Record(metafile::EMR_POLYLINE, {0, 0, 0, 0, 2, 0, 0, 10, 10});  // a polyline
  Bytes font;                                                         // ExtCreateFontIndirectW of the largest height
  for (const std::uint32_t v : {82u, 8u + 4u + 92u, 2u, 0x7FFFFFFFu, 0u, 0u, 0u, 400u}) append_u32(font, v);
  font.resize(8 + 4 + 92, 0);
  emf.Raw(font);
  emf.Record(metafile::EMR_SELECTOBJECT, {2});
  emf.Raw(ExtTextOutW(0, 0, u"x", {}));
  emf.Record(metafile::EMR_RECTANGLE, {Word(-10000000), Word(-10000000), 10000000, 10000000});
  RecordingOutput output;
  metafile::Play(Read(emf.Build()), output, 40, 30);
  EXPECT_TRUE(output.Of("Ellipse").empty());
  const auto lines = output.Of("Polyline");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LE(lines[0].Style.Pen->widthF(), metafile::kMaxPenWidth);
  const auto texts = output.Of("Text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_LE(texts[0].Run.Font.pixelSize(), metafile::kMaxFontPixels);
  // Within the limit the huge rectangle is drawn, clipped by the painter.
  EXPECT_EQ(output.Of("Rectangle").size(), 1u);
  const auto picture = TMetafile::Read(emf.Build());
  const QImage image = Shown(*picture, 40, 30);
  EXPECT_FALSE(image.isNull());
}

// The system makes user styles of at most 16 entries: a longer one, which
// it would not create, draws a solid line.
TEST(EnhancedMetafile, UserStylesOfMoreThanSixteenEntriesDrawSolid) {
  const struct {
    std::uint32_t entries;
    Qt::PenStyle style;
    qsizetype pattern;
  } cases[] = {{16, Qt::CustomDashLine, 16}, {17, Qt::SolidLine, 0}, {1000000, Qt::SolidLine, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    const QByteArray bytes = ManyDashLines(c.entries, 1);
    RecordingOutput output;
    metafile::Play(Read(Bytes(bytes.begin(), bytes.end())), output, 722, 527);
    const auto lines = output.Of("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(lines[0].Style.Pen);
    EXPECT_EQ(lines[0].Style.Pen->style(), c.style);
    EXPECT_EQ(lines[0].Style.Pen->dashPattern().size(), c.pattern);
  }
}

// A file of more records than a document keeps stops at the limit.
TEST(EnhancedMetafile, RecordsPastTheLimitAreDropped) {
  Emf emf;
  for (std::size_t i = 0; i <= metafile::kMaxRecords; ++i) emf.Record(metafile::EMR_SAVEDC, {});
  const metafile::Document document = Read(emf.Build());
  EXPECT_EQ(document.Records.size(), metafile::kMaxRecords);
  EXPECT_TRUE(document.EndsEarly);
  EXPECT_EQ(EndReasonOf(document), "MetaBeyondBudget");
}

// The memory a document takes is counted with its records: ellipses, whose
// places and points take more than the cap on memory allows before the cap
// on records is reached, stop where the memory does.
TEST(EnhancedMetafile, RecordsPastTheMemoryLimitAreDropped) {
  Emf emf;
  for (std::size_t i = 0; i < metafile::kMaxRecords; ++i) emf.Record(metafile::EMR_ELLIPSE, {0, 0, 10, 10});
  const Bytes bytes = emf.Build();
  const metafile::Document document = Read(bytes);
  EXPECT_TRUE(document.EndsEarly);
  EXPECT_EQ(EndReasonOf(document), "MetaBeyondBudget");
  // Each ellipse's place in the list and its two corners on the heap, with the file's bytes.
  const std::size_t perEllipse = sizeof(metafile::Record) + 2 * sizeof(QPointF);
  EXPECT_LT(document.Records.size(), metafile::kMaxRecords);
  EXPECT_LE(bytes.size() + document.Records.size() * perEllipse, metafile::kMaxDocumentBytes);
  EXPECT_GT(bytes.size() + document.Records.size() * perEllipse * 2, metafile::kMaxDocumentBytes);
}

// The records are kept in blocks that never move: a list that grows past
// several blocks and is cut back across a block's edge keeps its order,
// and the memory the next record takes is known before it is kept.
TEST(MetafileRecords, TheListKeepsItsOrderAcrossBlocks) {
  metafile::RecordStore store;
  EXPECT_EQ(store.GrowthBytes(), 64 * sizeof(metafile::Record));
  std::size_t made = 0;
  auto keep = [&](std::int64_t value) {
    made += store.GrowthBytes();
    store.emplace_back(metafile::StateRecord{metafile::StateOp::Rop2, value});
  };
  for (std::int64_t i = 0; i < 1000; ++i) keep(i);
  // Blocks of 64, 128, 256 and 512 records hold the first 960; the next holds 1,024.
  EXPECT_EQ(made, (64 + 128 + 256 + 512 + 1024) * sizeof(metafile::Record));
  store.Truncate(900);
  for (std::int64_t i = 900; i < 1200; ++i) keep(i);
  EXPECT_EQ(store.size(), 1200u);
  std::int64_t expected = 0;
  for (const metafile::Record& record : store) {
    ASSERT_EQ(std::get<metafile::StateRecord>(record).Value, expected);
    ++expected;
  }
  EXPECT_EQ(expected, 1200);
}

// The header rule alone decides that a file is no metafile.
TEST(Metafile, HeaderRuleDecidesWhatIsNotValid) {
  Wmf spoilt;
  spoilt.spoilChecksum = true;
  Bytes shortEmf = Emf().Build();
  shortEmf.resize(100);
  Bytes noSignature = Emf().Build();
  noSignature[40] = 'X';
  Bytes placeableOnly = Wmf().Build();
  placeableOnly.resize(22);
  Bytes cutHeader = Wmf().Build();
  cutHeader.resize(22 + 17);
  Bytes otherHeader = Wmf().Build();
  otherHeader[22] = 7;  // neither a memory nor a disk metafile
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;  // nothing: the file reads
  };
  // What is not an enhanced metafile is judged as a Windows one: its
  // placeable header is the check that refuses the enhanced lookalikes.
  const std::vector<Case> cases = {
      {"nothing", {}, "WmfPlaceableHeader"},
      {"a placeable header with a wrong checksum", spoilt.Build(), "WmfPlaceableHeader"},
      {"an enhanced header in a file of 100 bytes", shortEmf, "WmfPlaceableHeader"},
      {"an enhanced header without its signature", noSignature, "WmfPlaceableHeader"},
      {"a text", Bytes{'h', 'e', 'l', 'l', 'o'}, "WmfPlaceableHeader"},
      {"a placeable header alone", placeableOnly, "WmfHeaderCut"},
      {"a metafile header cut one byte short", cutHeader, "WmfHeaderCut"},
      {"a metafile header of another type", otherHeader, "WmfHeaderType"},
      {"an enhanced metafile", Emf().Build(), nullptr},
      {"a Windows metafile", Wmf().Build(), nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadFailure(c.bytes), c.reason ? std::string("Metafile is not valid: ") + c.reason : "read") << c.name;
  }
}

TEST(Metafile, PlaysOnlyWhenTheShownSizeChanges) {
  const auto picture = TMetafile::Read(Drawing().Build());
  const QImage first = Shown(*picture, 40, 30);
  EXPECT_EQ(picture->Plays(), 1);
  // A repaint of a part copies what was drawn.
  QImage part(10, 10, QImage::Format_RGB32);
  part.fill(Qt::white);
  picture->Draw(part, QRect(10, 10, 10, 10), 40, 30, true);
  EXPECT_EQ(picture->Plays(), 1);
  EXPECT_EQ(part, first.copy(10, 10, 10, 10));
  Shown(*picture, 80, 60);
  EXPECT_EQ(picture->Plays(), 2);
  // Without stretching, the picture keeps its own size.
  QImage own(200, 200, QImage::Format_RGB32);
  own.fill(Qt::white);
  picture->Draw(own, own.rect(), 200, 200, false);
  EXPECT_EQ(own.pixel(picture->Width() + 5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
