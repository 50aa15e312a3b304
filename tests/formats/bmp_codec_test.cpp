// The bitmap file reader and writer, on files built byte by byte here;
// the files they refuse are in bmp_failures_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "raster/bitmap.h"
#include "tests/formats/bmp_builder.h"
#include "tests/support/bytes.h"
#include "tests/support/read_reason.h"
#include "formats/bmp_codec.h"
#include "raster/exceptions.h"

namespace {

// Each primary sets one channel to its maximum, so a reader that swaps channels, pixels or rows
// turns one of these into another and the comparison shows it.
constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// Pixels top-down, row by row.
std::vector<TColor> PixelsOf(const TBitmap& bitmap) {
  std::vector<TColor> out;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) out.push_back(bitmap.GetPixel(x, y));
  }
  return out;
}

// Turns colours into text, so a failed comparison prints readable values. Both sides go through
// it, so the order of the channels in the digits does not matter.
std::string Hex(const std::vector<TColor>& colours) {
  std::string s;
  // %06X sets a minimum width, not a maximum: a 32-bit value may take eight digits, and with the
  // space and the terminator that is ten characters.
  char buffer[16];
  for (TColor c : colours) {
    std::snprintf(buffer, sizeof buffer, "%06X ", c);
    s += buffer;
  }
  return s;
}

// Gives the writer's result the type the files are built in here, so it can be indexed and
// compared byte by byte.
Bytes ToBytes(const QByteArray& a) { return Bytes(a.begin(), a.end()); }

TEST(BmpRead, TwoByOneWithANamedPaletteReadsEachPixelFromTheTable) {
  // 1 bit per pixel, table {red, blue}: the first pixel index 0, the second 1.
  BmpBuilder b;
  b.bits = 1;
  b.palette = {kRed, kBlue};
  // The leftmost pixel is the highest bit: 0 picks red, 1 picks blue. The two pixels need one
  // byte, and the three zeros pad the row to a multiple of four.
  b.pixels = {0b01000000, 0, 0, 0};
  TBitmap bitmap;
  ReadBmp(b.Build(), bitmap);
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.Height(), 1);
  EXPECT_EQ(bitmap.Layout(), PixelLayout::Indexed(1, {kRed, kBlue}));
  EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{kRed, kBlue}));
}

struct FamilyCase {
  const char* name;
  // Called anew by each test, so changes made to one builder cannot reach the next use.
  std::function<BmpBuilder()> make;
  int bits;
  std::vector<TColor> expected;  // 2 x 2, top-down
};

// Joins the rows in file order. A positive height stores the bottom row first, so the row bytes
// read in the opposite order to the expected colours. Each row must come with its own padding,
// since nothing is added here.
BmpBuilder TwoByTwo(std::uint16_t bits, Bytes bottomRow, Bytes topRow) {
  BmpBuilder b;
  b.bits = bits;
  b.height = 2;
  b.pixels = bottomRow;
  b.pixels.insert(b.pixels.end(), topRow.begin(), topRow.end());
  return b;
}

// The read test and the write test both walk this table. Other tests pick cases by position: 4 is
// the core header, 8 the plain 5-5-5 and 10 the 4-4-4-4. Inserting or moving a case before those
// means changing the indices there too.
const std::vector<FamilyCase>& FamilyCases() {
  static const std::vector<FamilyCase> cases = {
      {"1 bit",
       [] {
         // 0x80 starts with bits 1, 0 and gives green, red at the bottom; 0x40 starts with 0, 1
         // and gives red, green on top.
         auto b = TwoByTwo(1, {0x80, 0, 0, 0}, {0x40, 0, 0, 0});
         b.palette = {kRed, kGreen};
         return b;
       },
       1,
       {kRed, kGreen, kGreen, kRed}},
      {"2 bits",
       [] {
         // Two bits per pixel, highest first: 0x1B begins 00 01, so the bottom row is entries 0
         // and 1; 0xE4 begins 11 10, so the top row is entries 3 and 2. The low nibble of each
         // byte lies past the width of 2 and must be ignored.
         auto b = TwoByTwo(2, {0x1B, 0, 0, 0}, {0xE4, 0, 0, 0});
         b.palette = {kRed, kGreen, kBlue, clWhite};
         return b;
       },
       2,
       {clWhite, kBlue, kRed, kGreen}},
      {"4 bits",
       [] {
         // The high nibble is the left pixel: 0x21 is entries 2 and 1, 0x03 is entries 0 and 3.
         auto b = TwoByTwo(4, {0x21, 0, 0, 0}, {0x03, 0, 0, 0});
         b.palette = {kRed, kGreen, kBlue, clWhite};
         return b;
       },
       4,
       {kRed, clWhite, kBlue, kGreen}},
      {"8 bits, table shorter than the depth",
       [] {
         auto b = TwoByTwo(8, {1, 2, 0, 0}, {0, 2, 0, 0});
         b.palette = {kRed, kGreen, kBlue};
         // Eight bits could name 256 entries; this count tells the reader that only three follow.
         // The pixels stay within 0 to 2, as an index past the table is refused.
         b.coloursUsed = 3;
         return b;
       },
       8,
       {kRed, kBlue, kGreen, kBlue}},
      {"8 bits, core header with 3-byte entries",
       [] {
         auto b = TwoByTwo(8, {1, 2, 0, 0}, {0, 1, 0, 0});
         b.headerSize = 12;
         // A 12-byte header has no field for the number of colours, so the table must hold all 256
         // entries for 8 bits.
         b.palette.assign(256, clWhite);
         b.palette[0] = kRed;
         b.palette[1] = kGreen;
         b.palette[2] = kBlue;
         return b;
       },
       8,
       {kRed, kGreen, kGreen, kBlue}},
      {"8 bits, top-down",
       [] {
         auto b = TwoByTwo(8, {1, 2, 0, 0}, {0, 1, 0, 0});
         // A negative height means the first stored row is the top one. The argument called
         // bottomRow therefore holds the top row here, and entries 1 and 2 come first in the
         // expected colours.
         b.height = -2;
         b.palette = {kRed, kGreen, kBlue};
         return b;
       },
       8,
       {kGreen, kBlue, kRed, kGreen}},
      {"8 bits, 64-byte header of the two-dimensional variant",
       [] {
         auto b = TwoByTwo(8, {1, 2, 0, 0}, {0, 1, 0, 0});
         b.headerSize = 64;
         b.palette = {kRed, kGreen, kBlue};
         b.coloursUsed = 3;
         return b;
       },
       8,
       {kRed, kGreen, kGreen, kBlue}},
      {"8 bits, 16-byte header of the two-dimensional variant",
       [] {
         auto b = TwoByTwo(8, {1, 2, 0, 0}, {0, 1, 0, 0});
         b.headerSize = 16;
         // The 16-byte header ends after the bit depth, before any colour count, so here too the
         // table has to be full.
         b.palette.assign(256, clBlack);
         b.palette[0] = kRed;
         b.palette[1] = kGreen;
         b.palette[2] = kBlue;
         return b;
       },
       8,
       {kRed, kGreen, kGreen, kBlue}},
      {"16 bits, plain 5-5-5",
       [] {
         // Pixels are little-endian words: 0x7C00 is full red, 0x03E0 full green, 0x001F blue and
         // 0x7FFF all three channels, which is white.
         return TwoByTwo(16, {0x00, 0x7C, 0xE0, 0x03}, {0x1F, 0x00, 0xFF, 0x7F});
       },
       16,
       {kBlue, clWhite, kRed, kGreen}},
      {"16 bits, 5-6-5 masks after the header",
       [] {
         // The last pixel is 0x7BEF: red 15 of 31, green 31 of 63, blue 15 of 31. Scaled to 255
         // these give 123, 125 and 123, so green must be scaled by its own six bits.
         auto b = TwoByTwo(16, {0x00, 0xF8, 0xE0, 0x07}, {0x1F, 0x00, 0xEF, 0x7B});
         b.compression = 3;
         b.masks = {0xF800, 0x07E0, 0x001F};
         return b;
       },
       16,
       {kBlue, RGB(123, 125, 123), kRed, kGreen}},
      {"16 bits, 4-4-4-4 masks inside a V3 header",
       [] {
         // The last pixel, 0x0888, has 8 of 15 in each colour, and 8 * 17 = 136. The blue pixel,
         // 0xF00F, has full alpha and this one none, yet the expected colours ignore alpha.
         auto b = TwoByTwo(16, {0x00, 0x0F, 0xF0, 0x00}, {0x0F, 0xF0, 0x88, 0x08});
         b.headerSize = 56;
         b.compression = 3;
         b.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
         return b;
       },
       16,
       {kBlue, RGB(136, 136, 136), kRed, kGreen}},
      {"24 bits",
       [] {
         // Bytes go blue, green, red. Two pixels take six bytes, and two more pad the row to
         // eight.
         return TwoByTwo(24, {0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 1, 2, 3, 0, 0});
       },
       24,
       {kBlue, RGB(3, 2, 1), kRed, kGreen}},
      {"32 bits, plain",
       [] {
         return TwoByTwo(32, {0, 0, 255, 0, 0, 255, 0, 0}, {255, 0, 0, 0, 1, 2, 3, 0});
       },
       32,
       {kBlue, RGB(3, 2, 1), kRed, kGreen}},
      {"32 bits, masks in an unusual order inside a V5 header",
       [] {
         // As a little-endian word the last pixel is 0x01020300, so these masks give red 1, green
         // 2, blue 3. A reader that assumed the usual byte order would fail here.
         auto b = TwoByTwo(32, {0, 0, 0, 255, 0, 0, 255, 0}, {0, 255, 0, 0, 0, 3, 2, 1});
         b.headerSize = 124;
         b.compression = 3;
         b.masks = {0xFF000000, 0x00FF0000, 0x0000FF00, 0};
         return b;
       },
       32,
       {kBlue, RGB(1, 2, 3), kRed, kGreen}},
      {"32 bits, four masks of the alpha variant after the header",
       [] {
         // The alpha bytes are 0, 0x80, 0xFF and 0 across the four pixels, while the expected
         // colours stay at full strength: alpha neither blends nor hides a pixel.
         auto b = TwoByTwo(32, {0, 0, 255, 0, 0, 255, 0, 0x80}, {255, 0, 0, 0xFF, 1, 2, 3, 0});
         b.compression = 6;
         b.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
         return b;
       },
       32,
       {kBlue, RGB(3, 2, 1), kRed, kGreen}},
  };
  return cases;
}

TEST(BmpRead, EachFormatFamilyReadsPixelForPixel) {
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    ASSERT_NO_THROW(ReadBmp(c.make().Build(), bitmap));
    EXPECT_EQ(bitmap.BitsPerPixel(), c.bits);
    EXPECT_EQ(Hex(PixelsOf(bitmap)), Hex(c.expected));
  }
}

TEST(BmpRead, MasksAreKeptAsTheFileGivesThem) {
  TBitmap bitmap;
  ReadBmp(FamilyCases()[10].make().Build(), bitmap);  // 4-4-4-4
  EXPECT_EQ(bitmap.Layout().Masks, (ChannelMasks{0x0F00, 0x00F0, 0x000F, 0xF000}));
  // The same bitmap is read into twice, so this also shows that the masks of the previous file do
  // not linger.
  ReadBmp(FamilyCases()[8].make().Build(), bitmap);  // plain 16 bits
  EXPECT_EQ(bitmap.Layout(), PixelLayout::Rgb555());
}

TEST(BmpRead, RunLengthStreamsWithRunsLiteralsAndDeltas) {
  // RunLength makes a picture of 4 x 3 whose table is red, green, blue, white. The stream fills it
  // from the bottom row up, and pixels it does not reach stay index 0, red. In the first case
  // three greens go to the bottom row, the delta moves from the start of the middle row to column
  // 1 of the top row, and the literal puts blue, white, green there.
  const TColor R = kRed, G = kGreen, B = kBlue, W = clWhite;
  struct Case {
    const char* name;
    BmpBuilder builder;
    std::vector<TColor> expected;  // top-down
  };
  const Case cases[] = {
      {"8 bits: a run, end of line, a delta of (1, 1), a literal of 3, end of bitmap",
       RunLength(8, {3, 1, 0, 0, 0, 2, 1, 1, 0, 3, 2, 3, 1, 0, 0, 1}),
       {R, B, W, G, R, R, R, R, G, G, G, R}},
      {"8 bits: a run past the row's end is cut there, the next line starts afresh",
       RunLength(8, {9, 3, 0, 0, 2, 2, 0, 1}),
       {R, R, R, R, B, B, R, R, W, W, W, W}},
      {"4 bits: runs alternate the two nibbles, a literal of 3 is padded to a word",
       RunLength(4, {4, 0x12, 0, 0, 0, 3, 0x32, 0x10, 1, 0x33, 0, 1}),
       {R, R, R, R, W, B, G, W, G, B, G, B}},
      {"4 bits: a literal cut short by the end of the data",
       RunLength(4, {0, 3, 0x31}),
       {R, R, R, R, R, R, R, R, W, G, R, R}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    ASSERT_NO_THROW(ReadBmp(c.builder.Build(), bitmap));
    EXPECT_EQ(Hex(PixelsOf(bitmap)), Hex(c.expected));
  }
}

// A run-length picture is broken by an index past its colour table only
// where the stream writes one: a run cut at the row's end writes nothing
// there, a 4-bit run of one pixel only its first nibble; the pixels the
// stream skips are index 0, past a table of no entries.
TEST(BmpRead, RunLengthIndicesAreJudgedWhereWritten) {
  auto twoColours = [](std::uint16_t bits, Bytes stream) {
    BmpBuilder b = RunLength(bits, std::move(stream));
    b.palette = {kRed, kGreen};
    b.coloursUsed = 2;
    return b;
  };
  BmpBuilder noTable = RunLength(8, {0, 1});
  // The offset leaves no room between header and rows, so the table has no entries and even index
  // 0 is past it.
  noTable.pixelOffset = 14 + 40;  // the rows start where the table would
  const struct {
    const char* name;
    BmpBuilder builder;
    bool broken;
  } cases[] = {
      {"8 bits: a run of index 2", twoColours(8, {2, 2, 0, 1}), true},
      {"8 bits: a run of index 2 past the row's end", twoColours(8, {4, 1, 3, 2, 0, 1}), false},
      {"8 bits: a literal naming index 3", twoColours(8, {0, 3, 1, 0, 3, 0, 0, 1}), true},
      {"4 bits: a run of one pixel, its second nibble 3", twoColours(4, {1, 0x13, 0, 1}), false},
      {"4 bits: a run of two pixels, the second 3", twoColours(4, {2, 0x13, 0, 1}), true},
      {"4 bits: a literal naming index 2", twoColours(4, {0, 3, 0x10, 0x20, 0, 1}), true},
      {"skipped pixels, a full table", RunLength(8, {0, 2, 3, 2, 0, 1}), false},
      {"skipped pixels, no table", noTable, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    try {
      ReadBmp(c.builder.Build(), bitmap);
      // Reached when the read succeeds, so it fails a case that should have been refused; the
      // handler below checks the opposite.
      EXPECT_FALSE(c.broken);
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(c.broken);
      ExpectReason(e, ReadReason::DibIndexPastTable);
    }
  }
}

TEST(BmpRead, ZeroBytesMakeAnEmptyBitmap) {
  // Starts with a size other than zero, so the test shows that the read replaces the old picture.
  TBitmap bitmap(5, 5);
  ReadBmp(Bytes{}, bitmap);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
  EXPECT_TRUE(bitmap.Empty());
}

TEST(BmpRead, TheLastRowMayLackItsPadding) {
  BmpBuilder b;
  b.height = 2;
  b.pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0};  // second row: 6 bytes, no padding
  TBitmap bitmap;
  ReadBmp(b.Build(), bitmap);
  EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{kBlue, clBlack, kRed, kGreen}));
}

TEST(BmpRead, AnOffsetInsideTheTableShortensIt) {
  BmpBuilder b;
  b.bits = 8;
  b.palette = {kRed, kGreen, kBlue, clWhite};
  b.pixelOffset = 14 + 40 + 2 * 4;  // the rows start over entries 2 and 3
  b.pixels = {};
  // Building first and then cutting at the offset drops entries 2 and 3, leaving 54 + 8 = 62 bytes
  // before the row.
  Bytes file = b.Build();
  file.resize(*b.pixelOffset);
  const Bytes rows = {1, 0, 0, 0};
  file.insert(file.end(), rows.begin(), rows.end());
  const auto size = static_cast<std::uint32_t>(file.size());
  // The size field is bytes 2 to 5, lowest byte first. It has to match the rebuilt file of 62 + 4
  // = 66 bytes.
  for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  TBitmap bitmap;
  ReadBmp(file, bitmap);
  EXPECT_EQ(bitmap.Layout().Palette, (std::vector<TColor>{kRed, kGreen}));
  EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{kGreen, kRed}));
}

TEST(BmpWrite, EachFamilyReadsBackUnchanged) {
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.name);
    TBitmap original, again;
    ReadBmp(c.make().Build(), original);
    const QByteArray file = WriteBmp(original);
    ASSERT_NO_THROW(ReadBmp(file, again));
    EXPECT_EQ(again.BitsPerPixel(), original.BitsPerPixel());
    // The table read back may be longer than the original, but not shorter.
    EXPECT_EQ(again.Layout().Palette.size() >= original.Layout().Palette.size(), true);
    // Walks the original's entries alone, so extra entries at the end of the table read back do
    // not count.
    EXPECT_TRUE(
        std::equal(original.Layout().Palette.begin(), original.Layout().Palette.end(), again.Layout().Palette.begin()));
    // Alpha is not compared: a file may come back without its alpha mask and still pass.
    EXPECT_EQ(again.Layout().Masks.Red, original.Layout().Masks.Red);
    EXPECT_EQ(again.Layout().Masks.Green, original.Layout().Masks.Green);
    EXPECT_EQ(again.Layout().Masks.Blue, original.Layout().Masks.Blue);
    EXPECT_EQ(Hex(PixelsOf(again)), Hex(c.expected));
  }
}

TEST(BmpWrite, HeaderFieldsFollowTheFormat) {
  struct Case {
    const char* name;
    TBitmap* bitmap;
    std::uint32_t headerSize, compression, pixelOffset;
  };
  TBitmap rgb24(3, 2, PixelLayout::Rgb24()), device(3, 2), rgb555(3, 2, PixelLayout::Rgb555()),
      rgb565(3, 2, PixelLayout::Rgb565()), indexed(3, 2, PixelLayout::Indexed(4, {kRed, kGreen, kBlue}));
  // Offsets are 14 + 40 = 54 bytes of headers, plus four bytes for each mask or table entry: three
  // of either add 12 and give 66.
  const Case cases[] = {
      {"24 bits", &rgb24, 40, 0, 54},
      {"32 bits plain", &device, 40, 0, 54},
      {"16 bits plain", &rgb555, 40, 0, 54},
      {"16 bits 5-6-5: three masks after the header", &rgb565, 40, 3, 66},
      {"4 bits, 3 colours", &indexed, 40, 0, 54 + 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes f = ToBytes(WriteBmp(*c.bitmap));
    // Guards the reads below, which index the headers without checking.
    ASSERT_GE(f.size(), 54u);
    auto u32 = [&](std::size_t at) {
      // The top byte is widened to unsigned first, because a byte promotes to int and 0x80 or more
      // shifted by 24 would not fit there.
      return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (std::uint32_t{f[at + 3]} << 24);
    };
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(u32(2), f.size());
    EXPECT_EQ(u32(6), 0u);
    EXPECT_EQ(u32(10), c.pixelOffset);
    EXPECT_EQ(u32(14), c.headerSize);
    EXPECT_EQ(u32(22), 2u);  // positive height: bottom-up rows
    EXPECT_EQ(u32(30), c.compression);
    EXPECT_EQ(f.size(), c.pixelOffset + c.bitmap->Stride() * 2);
  }
}

TEST(BmpWrite, AnUnchangedRunLengthFileIsWrittenByteForByte) {
  const Bytes file = RunLength(8, {3, 1, 0, 0, 0, 2, 1, 1, 0, 3, 2, 3, 1, 0, 0, 1}).Build();
  TBitmap bitmap;
  ReadBmp(file, bitmap);
  EXPECT_EQ(ToBytes(WriteBmp(bitmap)), file);

  // Once changed it is written as plain 8-bit rows with the same pixels.
  bitmap.SetPixel(0, 0, clWhite);
  // The edit is reported with the rectangle it touched before the picture is written.
  bitmap.Changed(TRect{0, 0, 1, 1});
  TBitmap again;
  ReadBmp(WriteBmp(bitmap), again);
  // A plain file leaves no stored copy behind, unlike the run-length file read above.
  EXPECT_EQ(again.Traits().UnchangedFile, nullptr);
  EXPECT_EQ(again.BitsPerPixel(), 8);
  EXPECT_EQ(PixelsOf(again), PixelsOf(bitmap));
}

TEST(BmpWrite, TheCoreHeaderIsKept) {
  TBitmap bitmap, again;
  ReadBmp(FamilyCases()[4].make().Build(), bitmap);
  ASSERT_TRUE(bitmap.Traits().CoreHeader);
  const Bytes f = ToBytes(WriteBmp(bitmap));
  EXPECT_EQ(f[14], 12);
  // File header, core header, 256 entries of three bytes and two rows of four bytes: 802 in all.
  EXPECT_EQ(f.size(), 14u + 12u + 256u * 3u + 8u);
  ReadBmp(f, again);
  EXPECT_TRUE(again.Traits().CoreHeader);
  EXPECT_EQ(PixelsOf(again), PixelsOf(bitmap));
}

TEST(BmpWrite, AnEmptyPictureWritesNothing) {
  EXPECT_TRUE(WriteBmp(TBitmap()).isEmpty());
  // A height without a width is still an empty picture.
  EXPECT_TRUE(WriteBmp(TBitmap(0, 7)).isEmpty());
}

TEST(BmpWrite, DrawingStoresTheNearestColourTheFormatHolds) {
  // An 8-bit file with four colours: a dark red drawn picks entry 2.
  BmpBuilder b;
  b.bits = 8;
  b.palette = {clBlack, kRed, RGB(200, 0, 0), clWhite};
  b.pixels = {0, 0, 0, 0};
  TBitmap bitmap;
  ReadBmp(b.Build(), bitmap);
  bitmap.SetPixel(1, 0, RGB(190, 10, 10));
  // The squared distance to entry 2 is 100 + 100 + 100 = 300; to pure red it is 65 * 65 + 200 =
  // 4425.
  EXPECT_EQ(bitmap.RawPixel(1, 0), 2u);
  EXPECT_EQ(bitmap.GetPixel(1, 0), RGB(200, 0, 0));

  // A 5-6-5 picture keeps what its masks can hold, and so does its file.
  TBitmap rgb565(1, 1, PixelLayout::Rgb565()), again;
  rgb565.SetPixel(0, 0, RGB(10, 10, 10));
  const TColor stored = rgb565.GetPixel(0, 0);
  // 10 of 255 is nearest to 1 of 31 in five bits and to 2 of 63 in six, and both scale back to 8.
  EXPECT_EQ(stored, RGB(8, 8, 8));
  ReadBmp(WriteBmp(rgb565), again);
  EXPECT_EQ(again.GetPixel(0, 0), stored);
}

}  // namespace
