// Records of both metafile formats that other renderers draw and that are
// built here byte by byte: the old device-dependent bitmaps and pattern
// brushes, flood fills, colour tables cut short or given as palette
// indices, PlgBlt, PolyTextOut, FlattenPath and WidenPath, and the spacing
// of text at any area size.
#include <gtest/gtest.h>

#include <QImage>

#include "formats/metafile.h"
#include "formats/metafile/record_types.h"
#include "tests/formats/metafile_builders.h"
#include "tests/formats/metafile_recording.h"
#include "tests/support/bytes.h"

namespace {

using namespace metafile;

constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

std::vector<RecordedCall> Of(const std::vector<RecordedCall>& calls, const std::string& what) {
  std::vector<RecordedCall> found;
  for (const RecordedCall& call : calls) {
    if (call.What == what) found.push_back(call);
  }
  return found;
}

// The old header of a device-dependent bitmap: type, width, height, row
// bytes, planes, bits per pixel.
Bytes DeviceBitmapHeader(int width, int height, int rowBytes, int bitsPerPixel) {
  Bytes b;
  append_u16(b, 0);
  append_u16(b, static_cast<std::uint16_t>(width));
  append_u16(b, static_cast<std::uint16_t>(height));
  append_u16(b, static_cast<std::uint16_t>(rowBytes));
  b.push_back(1);
  b.push_back(static_cast<std::uint8_t>(bitsPerPixel));
  return b;
}

Bytes Joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An 8-bit information header for width x 1 pixels declaring `used` colours.
Bytes EightBitInfo(int width, std::uint32_t used) {
  Bytes b;
  append_u32(b, 40);
  append_u32(b, Word(width));
  append_u32(b, 1);
  append_u16(b, 1);
  append_u16(b, 8);
  for (const std::uint32_t v : {0u, 0u, 0u, 0u, used, 0u}) append_u32(b, v);
  return b;
}

// StretchDIBits of a width x 1 picture (info with its table, then bits)
// stretched 5 times across at (0, 0), its table of colours or of palette indices.
Bytes StretchDIBitsOf(const Bytes& info, const Bytes& bits, int width, std::uint32_t usage) {
  Bytes b;
  append_u32(b, EMR_STRETCHDIBITS);
  append_u32(b, static_cast<std::uint32_t>(80 + info.size() + bits.size()));
  for (int i = 0; i < 4; ++i) append_u32(b, 0);  // bounds
  for (const int v : {0, 0, 0, 0, width, 1}) append_u32(b, Word(v));
  append_u32(b, 80);
  append_u32(b, static_cast<std::uint32_t>(info.size()));
  append_u32(b, static_cast<std::uint32_t>(80 + info.size()));
  append_u32(b, static_cast<std::uint32_t>(bits.size()));
  append_u32(b, usage);
  append_u32(b, SRCCOPY);
  append_u32(b, Word(5 * width));
  append_u32(b, 5);
  return Joined(Joined(b, info), bits);
}

// BitBlt and StretchBlt of the old format carry a device-dependent bitmap:
// true colours as they are, 4 bits in the display's sixteen colours, a
// two-colour picture in the text colour (0 bits) and background colour.
TEST(WindowsMetafileBitmaps, DeviceDependentBlocksAreDrawn) {
  struct Case {
    const char* name;
    Bytes bitmap;
    QRgb left, right;
  } const cases[] = {
      {"24 bits", Joined(DeviceBitmapHeader(2, 1, 6, 24), {0xFF, 0, 0, 0, 0xFF, 0}), 0x0000FF, 0x00FF00},
      {"4 bits", Joined(DeviceBitmapHeader(2, 1, 2, 4), {0x9C, 0}), 0xFF0000, 0x0000FF},
      {"1 bit", Joined(DeviceBitmapHeader(2, 1, 2, 1), {0x40, 0}), 0xFF0000, 0x00FF00},
  };
  for (const Case& c : cases) {
    Wmf wmf;
    wmf.Record(META_SETTEXTCOLOR, {kRed & 0xFFFF, 0});
    wmf.Record(META_SETBKCOLOR, {kGreen & 0xFFFF, 0});
    // StretchBlt: source 2 x 1 at (0, 0) onto 20 x 10 at (40, 40); BitBlt: 2 x 1 at (10, 80).
    wmf.Record(META_STRETCHBLT, {SRCCOPY & 0xFFFF, SRCCOPY >> 16, 1, 2, 0, 0, 10, 20, 40, 40}, c.bitmap);
    wmf.Record(META_BITBLT, {SRCCOPY & 0xFFFF, SRCCOPY >> 16, 0, 0, 1, 2, 80, 10}, c.bitmap);
    const Document document = ::Read(wmf.Build());
    ASSERT_EQ(::Record(document, 100, 100).size(), 2u) << c.name;
    const QImage image = Shown(TMetafile(document), 100, 100);
    EXPECT_EQ(At(image, 45, 45), c.left) << c.name;
    EXPECT_EQ(At(image, 55, 45), c.right) << c.name;
    EXPECT_EQ(At(image, 61, 45), 0xFFFFFFu) << c.name;
    EXPECT_EQ(At(image, 10, 80), c.left) << c.name;
    EXPECT_EQ(At(image, 11, 80), c.right) << c.name;
    EXPECT_EQ(At(image, 12, 80), 0xFFFFFFu) << c.name;
  }
}

// The device-dependent pattern brush, and the pattern style of the other
// pattern record holding such a bitmap as some writers store it, fill
// with their pattern; a two-colour one in the text and background colours.
TEST(WindowsMetafileBitmaps, DeviceDependentPatternBrushesFill) {
  // A 2 x 2 checkerboard (0 1 / 1 0) after the header, the pointer's room and the reserved bytes.
  const Bytes oldPattern = Joined(Joined(DeviceBitmapHeader(2, 2, 2, 1), Bytes(4 + 18, 0)), {0x40, 0, 0x80, 0});
  Wmf wmf;
  wmf.Record(META_SETTEXTCOLOR, {kRed & 0xFFFF, 0});
  wmf.Record(META_SETBKCOLOR, {kGreen & 0xFFFF, 0});
  wmf.Record(META_CREATEPATTERNBRUSH, {}, oldPattern);  // slot 0
  wmf.Record(META_SELECTOBJECT, {0});
  wmf.Record(META_RECTANGLE, {40, 40, 0, 0});
  // Slot 1: the pattern style with a 1 x 1 true-colour bitmap of blue.
  wmf.Record(META_DIBCREATEPATTERNBRUSH, {BS_PATTERN, DIB_RGB_COLORS},
             Joined(DeviceBitmapHeader(1, 1, 4, 24), {0xFF, 0, 0, 0}));
  wmf.Record(META_SELECTOBJECT, {1});
  wmf.Record(META_RECTANGLE, {90, 90, 50, 50});
  const QImage image = Shown(TMetafile(::Read(wmf.Build())), 100, 100);
  EXPECT_EQ(At(image, 10, 10), 0xFF0000u);
  EXPECT_EQ(At(image, 11, 10), 0x00FF00u);
  EXPECT_EQ(At(image, 10, 11), 0x00FF00u);
  EXPECT_EQ(At(image, 11, 11), 0xFF0000u);
  EXPECT_EQ(At(image, 70, 70), 0x0000FFu);
}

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

// Pixel values past a short colour table show black and the rest of the
// picture is drawn: an 8-bit table of 28 entries with values up to 249,
// and a packed bitmap of the Windows format that declares no count and
// holds a table of 3 entries.
TEST(MetafileColourTables, ValuesPastTheTableShowBlack) {
  Bytes table;
  for (int i = 0; i < 28; ++i) append_u32(table, i == 27 ? 0x00FF00 : 0x0000FF);  // blue, entry 27 green
  const Bytes emfBits = {27, 28, 249, 0};
  Emf emf;
  emf.width = 40;
  emf.Raw(StretchDIBitsOf(Joined(EightBitInfo(4, 28), table), emfBits, 4, DIB_RGB_COLORS));
  const QImage fromEnhanced = Shown(TMetafile(::Read(emf.Build())), 40, 30);
  EXPECT_EQ(At(fromEnhanced, 2, 2), 0x00FF00u);
  EXPECT_EQ(At(fromEnhanced, 7, 2), 0x000000u);
  EXPECT_EQ(At(fromEnhanced, 12, 2), 0x000000u);
  EXPECT_EQ(At(fromEnhanced, 17, 2), 0x0000FFu);

  Bytes packed = EightBitInfo(4, 0);
  for (const std::uint32_t entry : {0x0000FFu, 0x00FF00u, 0xFF0000u}) append_u32(packed, entry);  // blue, green, red
  packed = Joined(packed, {2, 1, 0, 200});
  Wmf wmf;
  // StretchDIB: copy, RGB colours, source 4 x 1 at (0, 0), destination 40 x 10 at (0, 0).
  wmf.Record(META_STRETCHDIB, {SRCCOPY & 0xFFFF, SRCCOPY >> 16, DIB_RGB_COLORS, 1, 4, 0, 0, 10, 40, 0, 0}, packed);
  const QImage fromWindows = Shown(TMetafile(::Read(wmf.Build())), 100, 100);
  EXPECT_EQ(At(fromWindows, 5, 5), 0xFF0000u);
  EXPECT_EQ(At(fromWindows, 15, 5), 0x00FF00u);
  EXPECT_EQ(At(fromWindows, 25, 5), 0x0000FFu);
  EXPECT_EQ(At(fromWindows, 35, 5), 0x000000u);
}

// A colour table of palette indices takes the colours of the selected
// logical palette, or of the default palette while none is selected; an
// index past the palette shows black.
TEST(MetafileColourTables, PaletteIndicesNameTheSelectedPalette) {
  Bytes indices;
  for (const std::uint16_t index : {2, 0, 13, 7}) append_u16(indices, index);
  const Bytes info = Joined(EightBitInfo(4, 4), indices);
  const Bytes bits = {0, 1, 2, 3};
  Emf withPalette;
  withPalette.width = 40;
  withPalette.Record(EMR_CREATEPALETTE, {1, Pair(0x300, 3), kRed, kGreen, kBlue});
  withPalette.Record(EMR_SELECTPALETTE, {1});
  withPalette.Raw(StretchDIBitsOf(info, bits, 4, DIB_PAL_COLORS));
  const QImage selected = Shown(TMetafile(::Read(withPalette.Build())), 40, 30);
  EXPECT_EQ(At(selected, 2, 2), 0x0000FFu);   // entry 2: blue
  EXPECT_EQ(At(selected, 7, 2), 0xFF0000u);   // entry 0: red
  EXPECT_EQ(At(selected, 12, 2), 0x000000u);  // past the palette
  Emf withoutPalette;
  withoutPalette.width = 40;
  withoutPalette.Raw(StretchDIBitsOf(info, bits, 4, DIB_PAL_COLORS));
  const QImage byDefault = Shown(TMetafile(::Read(withoutPalette.Build())), 40, 30);
  EXPECT_EQ(At(byDefault, 2, 2), 0x008000u);  // the default palette's dark green
  EXPECT_EQ(At(byDefault, 7, 2), 0x000000u);
  EXPECT_EQ(At(byDefault, 12, 2), 0xFF0000u);
  EXPECT_EQ(At(byDefault, 17, 2), 0xC0C0C0u);
}

// A 160 x 120 picture of 8-bit indices, (x * 7 + y * 13) & 0xFF, drawn
// onto a 40 x 30 frame (mirrored left to right, after the records given),
// its table naming entries of a selected palette of 256 colours or holding
// those colours: colour k is red k, green 255 - k, blue 3k.
constexpr int kLargeWidth = 160, kLargeHeight = 120;
int LargeIndex(int x, int y) { return (x * 7 + y * 13) & 0xFF; }
QRgb LargeColour(int k) { return qRgb(k, 255 - k, k * 3 & 0xFF) & 0xFFFFFF; }

Bytes LargeIndexedPicture(bool mirrored, std::uint32_t usage, const Bytes& before = {}) {
  Emf emf;
  Bytes palette;
  for (const std::uint32_t v : {std::uint32_t{EMR_CREATEPALETTE}, 8u + 8u + 4u * 256u, 1u, Pair(0x300, 256)}) {
    append_u32(palette, v);
  }
  for (int k = 0; k < 256; ++k) append_u32(palette, Word(k | (255 - k) << 8 | (k * 3 & 0xFF) << 16));
  emf.Raw(palette);
  emf.Record(EMR_SELECTPALETTE, {1});
  if (!before.empty()) emf.Raw(before);
  Bytes info;
  for (const std::uint32_t v : {40u, Word(kLargeWidth), Word(kLargeHeight), Pair(1, 8), 0u, 0u, 0u, 0u, 256u, 0u}) {
    append_u32(info, v);
  }
  for (int k = 0; k < 256; ++k) {
    if (usage == DIB_PAL_COLORS) {
      append_u16(info, static_cast<std::uint16_t>(k));
    } else {
      append_u32(info, Word((k * 3 & 0xFF) | (255 - k) << 8 | k << 16));  // blue, green, red
    }
  }
  Bytes bits;
  for (int row = kLargeHeight - 1; row >= 0; --row) {  // from the bottom
    for (int x = 0; x < kLargeWidth; ++x) bits.push_back(static_cast<std::uint8_t>(LargeIndex(x, row)));
  }
  Bytes record;
  append_u32(record, EMR_STRETCHDIBITS);
  append_u32(record, static_cast<std::uint32_t>(80 + info.size() + bits.size()));
  for (int i = 0; i < 4; ++i) append_u32(record, 0);  // bounds
  for (const int v : {mirrored ? 40 : 0, 0, 0, 0, kLargeWidth, kLargeHeight}) append_u32(record, Word(v));
  for (const std::size_t v : {std::size_t{80}, info.size(), 80 + info.size(), bits.size()}) {
    append_u32(record, static_cast<std::uint32_t>(v));
  }
  for (const int v : {static_cast<int>(usage), static_cast<int>(SRCCOPY), mirrored ? -40 : 40, 30}) {
    append_u32(record, Word(v));
  }
  emf.Raw(Joined(Joined(record, info), bits));
  return emf.Build();
}

// A picture with more pixels than the target that is drawn mirrored or in
// the palette's colours is made only where it shows, at the target's
// pixels: each target pixel shows the source pixel the painter's nearest
// sampling picks for a picture drawn as it is, in the same colours.
TEST(MetafileLargePictures, ShowThePixelsNearestSamplingPicks) {
  const struct {
    const char* name;
    bool mirrored;
    std::uint32_t usage;
  } cases[] = {
      {"mirrored, palette indices", true, DIB_PAL_COLORS},
      {"mirrored, colours", true, DIB_RGB_COLORS},
      {"palette indices", false, DIB_PAL_COLORS},
      {"colours, drawn as it is", false, DIB_RGB_COLORS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage shown = Shown(TMetafile(::Read(LargeIndexedPicture(c.mirrored, c.usage))), 40, 30);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        // Centres fall on the edges between source pixels: the one before it,
        // or after it where the picture is turned round.
        const int column = c.mirrored ? kLargeWidth - 2 - 4 * x : 4 * x + 1;
        ASSERT_EQ(At(shown, x, y), LargeColour(LargeIndex(column, 4 * y + 1))) << x << ", " << y;
      }
    }
  }
}

// Turned, such a picture in the palette's colours is coloured only where
// it lies under the target, and shows as the same picture given in its
// colours, which is drawn whole.
TEST(MetafileLargePictures, TurnedShowAsInTheirOwnColours) {
  Bytes turn;
  append_u32(turn, EMR_SETWORLDTRANSFORM);
  append_u32(turn, 32);
  for (const float f : {0.8f, 0.6f, -0.6f, 0.8f, 12.0f, -4.0f}) append_u32(turn, FloatBits(f));
  const QImage inPalette = Shown(TMetafile(::Read(LargeIndexedPicture(false, DIB_PAL_COLORS, turn))), 40, 30);
  const QImage inColours = Shown(TMetafile(::Read(LargeIndexedPicture(false, DIB_RGB_COLORS, turn))), 40, 30);
  EXPECT_EQ(inPalette, inColours);
  EXPECT_NE(At(inColours, 20, 15), At(inColours, 2, 28));  // the picture shows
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

// PlgBlt of a 2 x 1 picture (blue, green) onto a parallelogram turned
// over left to right: the corners go where the record says.
TEST(MetafilePlgBlt, DrawsTheSourceOntoTheParallelogram) {
  const Bytes info = BitmapInfo(2);
  const Bytes bits = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
  Bytes b;
  append_u32(b, EMR_PLGBLT);
  append_u32(b, static_cast<std::uint32_t>(140 + info.size() + bits.size()));
  for (int i = 0; i < 4; ++i) append_u32(b, 0);                         // bounds
  for (const int v : {30, 10, 10, 10, 30, 20}) append_u32(b, Word(v));  // top-left, top-right, bottom-left
  for (const int v : {0, 0, 2, 1}) append_u32(b, Word(v));              // the source
  for (const float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) append_u32(b, FloatBits(f));
  append_u32(b, 0);  // background colour
  append_u32(b, DIB_RGB_COLORS);
  append_u32(b, 140);
  append_u32(b, static_cast<std::uint32_t>(info.size()));
  append_u32(b, static_cast<std::uint32_t>(140 + info.size()));
  append_u32(b, static_cast<std::uint32_t>(bits.size()));
  for (int i = 0; i < 7; ++i) append_u32(b, 0);  // no mask
  Emf emf;
  emf.Raw(Joined(Joined(b, info), bits));
  const Document document = ::Read(emf.Build());
  const auto images = Of(::Record(document, 40, 30), "Image");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].Draw.Transform.map(QPointF(0, 0)), QPointF(30, 10));
  EXPECT_EQ(images[0].Draw.Transform.map(QPointF(2, 0)), QPointF(10, 10));
  EXPECT_EQ(images[0].Draw.Transform.map(QPointF(0, 1)), QPointF(30, 20));
  const QImage image = Shown(TMetafile(document), 40, 30);
  EXPECT_EQ(At(image, 25, 15), 0x0000FFu);
  EXPECT_EQ(At(image, 15, 15), 0x00FF00u);
  EXPECT_EQ(At(image, 5, 15), 0xFFFFFFu);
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
