// Pictures in metafile records that other renderers draw, built here byte
// by byte: the old device-dependent bitmaps and pattern brushes, colour
// tables cut short or given as palette indices, large pictures sampled and
// turned, and PlgBlt.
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

}  // namespace
