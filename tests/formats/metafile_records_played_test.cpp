// Records of both metafile formats that other renderers draw and that are
// built here byte by byte: flood fills, objects selected while their slot
// changes, pattern brushes, PolyTextOut, FlattenPath and WidenPath, and the
// spacing of text at any area size. Pictures are in
// metafile_pictures_played_test.cpp.
#include <gtest/gtest.h>

#include <QImage>

#include "formats/metafile.h"
#include "formats/metafile/record_types.h"
#include "tests/formats/metafile_builders.h"
#include "tests/formats/metafile_played.h"
#include "tests/formats/metafile_recording.h"
#include "tests/support/bytes.h"

namespace {

using namespace metafile;

constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// A black frame, white inside and nothing around: a border fill from
// inside paints the inside up to the frame, a surface fill of white from
// outside paints what has not been drawn (shown white) and leaves the rest.
TEST(MetafileFloodFill, FillsWhatHasBeenDrawnWithTheBrush) {
  Emf emf;
  emf.Record(EMR_RECTANGLE, {5, 5, 25, 25});  // black pen, white brush
  emf.Record(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, kRed, 0});
  emf.Record(EMR_SELECTOBJECT, {1});
  emf.Record(EMR_EXTFLOODFILL, {10, 10, 0x000000, FLOODFILLBORDER});
  emf.Record(EMR_CREATEBRUSHINDIRECT, {2, BS_SOLID, kGreen, 0});
  emf.Record(EMR_SELECTOBJECT, {2});
  emf.Record(EMR_EXTFLOODFILL, {30, 10, 0xFFFFFF, FLOODFILLSURFACE});
  emf.Record(EMR_EXTFLOODFILL, {24, 24, 0x000000, FLOODFILLSURFACE});  // starts on the frame: the frame goes green
  const Document document = ::Read(emf.Build());
  const auto fills = Of(::Record(document, 40, 30), "FloodFill");
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0].Fill.At, QPoint(10, 10));
  EXPECT_TRUE(fills[0].Fill.Border);
  EXPECT_EQ(fills[0].Fill.Colour, QColor(0, 0, 0));
  EXPECT_EQ(fills[0].Fill.Brush.color(), QColor(255, 0, 0));
  EXPECT_FALSE(fills[1].Fill.Border);
  const QImage image = Shown(TMetafile(document), 40, 30);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool ring = x >= 5 && x <= 24 && y >= 5 && y <= 24 && (x == 5 || x == 24 || y == 5 || y == 24);
      const bool inside = x > 5 && x < 24 && y > 5 && y < 24;
      const QRgb expected = ring ? 0x00FF00 : inside ? 0xFF0000 : 0x00FF00;
      ASSERT_EQ(At(image, x, y), expected) << x << ", " << y;
    }
  }
}

// The Windows format's two fill records, FloodFill as the format gives it
// (colour, point) and as some writers give it (with a mode first).
TEST(MetafileFloodFill, WindowsFillRecords) {
  struct Case {
    const char* name;
    std::uint16_t function;
    std::vector<std::int32_t> words;  // the fill's parameters
    QRgb inside;
  } const cases[] = {
      {"FloodFill", META_FLOODFILL, {0, 0, 30, 30}, 0xFF0000},
      {"FloodFill with a mode", META_FLOODFILL, {FLOODFILLBORDER, 0, 0, 30, 30}, 0xFF0000},
      {"ExtFloodFill of the border", META_EXTFLOODFILL, {FLOODFILLBORDER, 0, 0, 30, 30}, 0xFF0000},
      {"ExtFloodFill of the surface", META_EXTFLOODFILL, {FLOODFILLSURFACE, 0xFFFF, 0xFF, 30, 30}, 0xFF0000},
      {"ExtFloodFill of another colour", META_EXTFLOODFILL, {FLOODFILLSURFACE, 0xFF, 0, 30, 30}, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    Wmf wmf;
    wmf.Record(META_RECTANGLE, {60, 60, 20, 20});
    wmf.Record(META_CREATEBRUSHINDIRECT, {BS_SOLID, kRed & 0xFFFF, 0, 0});
    wmf.Record(META_SELECTOBJECT, {0});
    Bytes parameters;
    for (const std::int32_t w : c.words) append_u16(parameters, static_cast<std::uint16_t>(w));
    wmf.Record(c.function, {}, parameters);
    const QImage image = Shown(TMetafile(::Read(wmf.Build())), 100, 100);
    EXPECT_EQ(At(image, 30, 30), c.inside) << c.name;
    EXPECT_EQ(At(image, 20, 20), 0x000000u) << c.name;
    EXPECT_EQ(At(image, 70, 70), 0xFFFFFFu) << c.name;
  }
}

// A selected palette or pen is the object its record made: it stays in
// force when its slot is deleted or given another object, and a restored
// state brings back the one selected when it was saved.
TEST(MetafileSelectedObjects, StayAsSelectedWhateverBecomesOfTheirSlot) {
  constexpr std::uint32_t kWhite = 0xFFFFFF, kEntryOne = 0x01000001;  // the palette's entry 1
  using Records = std::vector<std::vector<std::uint32_t>>;            // each its type, then its words
  const struct {
    const char* name;
    Records between;          // after the palette and the pen are selected
    std::uint32_t fill, pen;  // the rectangle's brush and pen colours
  } cases[] = {
      {"selected", {}, kGreen, kRed},
      {"slots deleted", {{EMR_DELETEOBJECT, 1}, {EMR_DELETEOBJECT, 3}}, kGreen, kRed},
      {"slots given other objects",
       {{EMR_DELETEOBJECT, 1},
        {EMR_CREATEPALETTE, 1, Pair(0x300, 2), kBlue, kWhite},
        {EMR_DELETEOBJECT, 3},
        {EMR_CREATEPEN, 3, 0, 1, 0, kBlue}},
       kGreen,
       kRed},
      {"others selected, then the state restored",
       {{EMR_SAVEDC},
        {EMR_CREATEPALETTE, 2, Pair(0x300, 2), kBlue, kWhite},
        {EMR_SELECTPALETTE, 2},
        {EMR_SELECTOBJECT, 0x80000000 | WHITE_PEN},
        {EMR_RESTOREDC, Word(-1)}},
       kGreen,
       kRed},
      {"others selected",
       {{EMR_CREATEPALETTE, 2, Pair(0x300, 2), kBlue, kWhite},
        {EMR_SELECTPALETTE, 2},
        {EMR_SELECTOBJECT, 0x80000000 | WHITE_PEN}},
       kWhite,
       kWhite},
  };
  auto rgb = [](std::uint32_t ref) { return qRgb(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Records records = {{EMR_CREATEPALETTE, 1, Pair(0x300, 2), kRed, kGreen},
                       {EMR_SELECTPALETTE, 1},
                       {EMR_CREATEPEN, 3, 0, 1, 0, kRed},
                       {EMR_SELECTOBJECT, 3}};
    records.insert(records.end(), c.between.begin(), c.between.end());
    records.insert(
        records.end(),
        {{EMR_CREATEBRUSHINDIRECT, 2, BS_SOLID, kEntryOne, 0}, {EMR_SELECTOBJECT, 2}, {EMR_RECTANGLE, 2, 2, 20, 20}});
    Emf emf;
    for (const auto& record : records) {
      append_u32(emf.records, record[0]);
      append_u32(emf.records, static_cast<std::uint32_t>(4 * (record.size() + 1)));
      for (std::size_t i = 1; i < record.size(); ++i) append_u32(emf.records, record[i]);
      ++emf.count;
    }
    const std::vector<RecordedCall> calls = Of(::Record(::Read(emf.Build()), 40, 30), "Rectangle");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_TRUE(calls[0].Style.Brush && calls[0].Style.Pen);
    EXPECT_EQ(calls[0].Style.Brush->color().rgb(), rgb(c.fill));
    EXPECT_EQ(calls[0].Style.Pen->color().rgb(), rgb(c.pen));
  }
}

// A pattern brush record (CreateMonoBrush or CreateDIBPatternBrushPt) of
// a picture of width x height pixels, its rows from the top, of the bits
// per pixel, colour table and pixel values given.
Bytes PatternBrushRecord(std::uint32_t type, std::uint32_t slot, std::uint32_t usage, int width, int height, int bits,
                         const Bytes& table, int (*value)(int x, int y)) {
  const int stride = (width * bits + 31) / 32 * 4;
  Bytes info;
  for (const std::uint32_t v :
       {40u, Word(width), Word(-height), 1u | (Word(bits) << 16), 0u, Word(stride * height), 0u, 0u, 0u, 0u}) {
    append_u32(info, v);
  }
  info.insert(info.end(), table.begin(), table.end());
  info.resize((info.size() + 3) / 4 * 4, 0);
  Bytes pixels(static_cast<std::size_t>(stride * height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int at = y * stride * 8 + x * bits;
      pixels[static_cast<std::size_t>(at / 8)] |= static_cast<std::uint8_t>(value(x, y) << (8 - bits - at % 8));
    }
  }
  constexpr std::uint32_t kFields = 32;  // type, size and the six fields, to the picture
  Bytes record;
  for (const std::uint32_t v : {type, Word(static_cast<int>(kFields + info.size() + pixels.size())), slot, usage,
                                kFields, Word(static_cast<int>(info.size())),
                                Word(static_cast<int>(kFields + info.size())), Word(static_cast<int>(pixels.size()))}) {
    append_u32(record, v);
  }
  return Joined(Joined(record, info), pixels);
}

// Patterns larger than the area: what the area shows of them is their
// top-left corner, in the text and background colours, or the palette, in
// force when each shape is drawn.
TEST(MetafilePatternBrushes, ShowTheirCornerInTheColoursOfEachShape) {
  constexpr int kWidth = 40, kHeight = 30;  // the area; the patterns are 64 x 48
  auto stripes = [](int x, int y) { return (x / 3 + y) % 2; };
  auto thirds = [](int x, int y) { return (x / 4 + y) % 3; };
  Bytes indices;
  for (const std::uint16_t index : {0, 1, 2}) append_u16(indices, index);
  Emf emf;
  emf.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN});
  emf.Record(EMR_SETTEXTCOLOR, {kRed});
  emf.Record(EMR_SETBKCOLOR, {kGreen});
  emf.Raw(
      PatternBrushRecord(EMR_CREATEMONOBRUSH, 1, DIB_RGB_COLORS, 64, 48, 1, {0, 0, 0, 0, 255, 255, 255, 0}, stripes));
  emf.Record(EMR_SELECTOBJECT, {1});
  emf.Record(EMR_RECTANGLE, {0, 0, 21, 16});  // top left
  emf.Record(EMR_SETTEXTCOLOR, {kBlue});
  emf.Record(EMR_RECTANGLE, {20, 0, 41, 16});  // top right
  emf.Record(EMR_CREATEPALETTE, {2, Pair(0x300, 3), kRed, kGreen, kBlue});
  emf.Record(EMR_SELECTPALETTE, {2});
  emf.Raw(PatternBrushRecord(EMR_CREATEDIBPATTERNBRUSHPT, 3, DIB_PAL_COLORS, 64, 48, 8, indices, thirds));
  emf.Record(EMR_SELECTOBJECT, {3});
  emf.Record(EMR_RECTANGLE, {0, 15, 21, 31});  // bottom left
  emf.Record(EMR_CREATEPALETTE, {2, Pair(0x300, 3), kBlue, kRed, kGreen});
  emf.Record(EMR_SELECTPALETTE, {2});
  emf.Record(EMR_RECTANGLE, {20, 15, 41, 31});  // bottom right
  const QImage image = Shown(TMetafile(::Read(emf.Build())), kWidth, kHeight);
  const QRgb red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      QRgb expected;
      if (y < 15) {
        expected = stripes(x, y) ? green : x < 20 ? red : blue;
      } else {
        const QRgb first[] = {red, green, blue}, second[] = {blue, red, green};
        expected = (x < 20 ? first : second)[thirds(x, y)];
      }
      ASSERT_EQ(At(image, x, y), expected) << x << ", " << y;
    }
  }
}

// PolyTextOut: each of its texts at its own reference point.
TEST(MetafilePolyTextOut, DrawsEachText) {
  Bytes b;
  append_u32(b, EMR_POLYTEXTOUTW);
  append_u32(b, 128);
  for (int i = 0; i < 4; ++i) append_u32(b, 0);  // bounds
  append_u32(b, 1);
  append_u32(b, FloatBits(1));
  append_u32(b, FloatBits(1));
  append_u32(b, 2);  // strings
  for (const auto& [x, y, offset] : {std::array{2, 5, 120}, std::array{20, 15, 124}}) {
    for (const int v : {x, y, 2, offset, 0, 0, 0, 0, 0, 0}) append_u32(b, Word(v));
  }
  for (const char16_t c : u"abcd") {
    if (c != 0) append_u16(b, c);
  }
  Emf emf;
  emf.Raw(b);
  const auto texts = Of(::Record(::Read(emf.Build()), 40, 30), "Text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].Run.Text, QStringLiteral("ab"));
  EXPECT_EQ(texts[1].Run.Text, QStringLiteral("cd"));
  EXPECT_EQ(texts[1].Run.Origin.x(), 20);
}

// FlattenPath makes the path's curves lines; WidenPath makes it the
// outline of the pen's stroke, which a fill then paints.
TEST(MetafilePaths, FlattenAndWidenChangeTheFinishedPath) {
  Emf flattened;
  flattened.Record(EMR_BEGINPATH, {});
  flattened.Record(EMR_ELLIPSE, {5, 5, 35, 25});
  flattened.Record(EMR_ENDPATH, {});
  flattened.Record(EMR_FLATTENPATH, {});
  flattened.Record(EMR_STROKEPATH, {0, 0, 0, 0});
  const auto strokes = Of(::Record(::Read(flattened.Build()), 40, 30), "Path");
  ASSERT_EQ(strokes.size(), 1u);
  const QPainterPath& path = strokes[0].Path;
  ASSERT_GT(path.elementCount(), 4);
  for (int i = 0; i < path.elementCount(); ++i) EXPECT_FALSE(path.elementAt(i).isCurveTo()) << i;

  Emf widened;
  widened.Record(EMR_CREATEPEN, {1, PS_SOLID, 6, 0, kRed});
  widened.Record(EMR_SELECTOBJECT, {1});
  widened.Record(EMR_CREATEBRUSHINDIRECT, {2, BS_SOLID, kBlue, 0});
  widened.Record(EMR_SELECTOBJECT, {2});
  widened.Record(EMR_BEGINPATH, {});
  widened.Record(EMR_MOVETOEX, {10, 15});
  widened.Record(EMR_LINETO, {30, 15});
  widened.Record(EMR_ENDPATH, {});
  widened.Record(EMR_WIDENPATH, {});
  widened.Record(EMR_FILLPATH, {0, 0, 0, 0});
  const QImage image = Shown(TMetafile(::Read(widened.Build())), 40, 30);
  EXPECT_EQ(At(image, 20, 13), 0x0000FFu);
  EXPECT_EQ(At(image, 20, 16), 0x0000FFu);
  EXPECT_EQ(At(image, 20, 20), 0xFFFFFFu);
  EXPECT_EQ(At(image, 35, 15), 0xFFFFFFu);
}

// A spacing array scaled to any area size places each character at the
// exact sum of the advances before it: no rounding of single steps lets
// the letters drift apart.
TEST(MetafileText, SpacingIsScaledWithoutRoundingEachStep) {
  const std::u16string text = u"Text8 from U_EMREXTTEXTOUTA";
  const std::vector<int> advances(text.size(), 180);
  for (const QSize area : {QSize(739, 538), QSize(722, 527)}) {
    Emf emf;
    emf.width = 4000;
    emf.height = 2900;
    emf.Raw(ExtTextOutW(100, 650, text, advances));
    const auto texts = Of(::Record(::Read(emf.Build()), area.width(), area.height()), "Text");
    ASSERT_EQ(texts.size(), 1u);
    const auto& positions = texts[0].Run.Positions;
    ASSERT_EQ(positions.size(), text.size());
    const double scale = area.width() / 4000.0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
      EXPECT_NEAR(positions[i].x() - positions[0].x(), 180.0 * scale * static_cast<double>(i), 1e-9) << i;
    }
  }
}

}  // namespace
