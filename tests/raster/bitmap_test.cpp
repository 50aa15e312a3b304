// Bitmaps: nearest storable colours, resizing, raw pixel access.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"
#include "raster/exceptions.h"
#include "raster/parallel.h"
#include "tests/support/bitmap_bytes.h"

namespace {

// Checks TBitmap from the outside: how colours are rounded into each layout, how resizing, raw
// access and Draw treat the pixels, and how copies share rows. Expected values come from the
// tests' own arithmetic, or from Decode(Encode(c)), which gives the colour a layout can really
// hold. Vga16 and Ramp supply colour tables, and the BitmapLayouts tests run once for each of
// eight layouts. Two tests change the worker count, which belongs to no single bitmap, and both
// finish with SetWorkerCount(0).
std::vector<TColor> Vga16() {
  return {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
          0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
}

// Red climbs from 0 to 255 while blue falls, and green moves in steps of 97 modulo 256. With 256
// entries, entry 3 is RGB(3, 35, 252), and no two entries are equal because red differs in each.
// The count must be at least 2, since count - 1 is a divisor.
std::vector<TColor> Ramp(int count) {
  std::vector<TColor> p;
  for (int i = 0; i < count; ++i) p.push_back(RGB(i * 255 / (count - 1), (i * 97) % 256, 255 - i * 255 / (count - 1)));
  return p;
}

// Any selector other than 0 or 1 reads blue.
int Channel(TColor c, int which) { return which == 0 ? RedOf(c) : which == 1 ? GreenOf(c) : BlueOf(c); }

// Each channel of a 16-bit layout stores the value nearest to the 8-bit one.
TEST(Bitmap, SixteenBitsStoreTheNearestChannelValues) {
  for (const PixelLayout& layout : {PixelLayout::Rgb555(), PixelLayout::Rgb565()}) {
    TBitmap b(1, 1, layout);
    for (int which = 0; which < 3; ++which) {
      std::vector<int> storable;
      // Decoding all 65536 raw values finds the levels a channel can take without assuming how its
      // bits are widened to 8. Only values whose other two channels decode to 0 are kept, so each
      // level is measured alone.
      for (std::uint32_t raw = 0; raw < 0x10000; ++raw) {
        const TColor c = b.Decode(raw);
        if ((which == 0 || RedOf(c) == 0) && (which == 1 || GreenOf(c) == 0) && (which == 2 || BlueOf(c) == 0))
          storable.push_back(Channel(c, which));
      }
      for (int v = 0; v < 256; ++v) {
        const TColor c = which == 0 ? RGB(v, 0, 0) : which == 1 ? RGB(0, v, 0) : RGB(0, 0, v);
        const int got = Channel(b.Decode(b.Encode(c)), which);
        // The stored level may be no further from v than any other level. When v lies midway
        // between two levels, either one passes.
        for (const int s : storable) ASSERT_LE(std::abs(got - v), std::abs(s - v)) << which << " " << v;
      }
    }
  }
  TBitmap b565(1, 1, PixelLayout::Rgb565());
  // The low byte is red, so this is red 12, green 11, blue 10. Red and blue have 5 bits and both
  // land on 8, while green has 6 bits and finds the closer level 12.
  b565.SetPixel(0, 0, 0x0A0B0C);
  EXPECT_EQ(b565.GetPixel(0, 0), RGB(8, 12, 8));
}

// A colour table stores its nearest entry; of equally near ones the first.
TEST(Bitmap, ColourTablesStoreTheNearestEntry) {
  struct Case {
    int bits;
    std::vector<TColor> palette;
  };
  // The third table repeats its first colour to force a tie and is far shorter than 8 bits allow.
  // The last one has three entries where 2 bits could address four.
  const Case cases[] = {{4, Vga16()},
                        {8, Ramp(256)},
                        {8, {0x102030, 0x102030, 0xFFFFFF}},
                        {1, {0x000000, 0xFFFFFF}},
                        {2, {0xFF0000, 0x0000FF, 0x00FF00}}};
  std::mt19937 rng(3);
  for (const Case& k : cases) {
    TBitmap b(2, 2, PixelLayout::Indexed(k.bits, k.palette));
    for (int i = 0; i < 500; ++i) {
      const TColor c = rng() & 0xFFFFFF;
      std::size_t best = 0;
      // Larger than any possible distance, which is at most 3 * 255 * 255 = 195075, so the first
      // entry is always taken as a start.
      int bestDistance = 1 << 30;
      for (std::size_t e = 0; e < k.palette.size(); ++e) {
        const int dr = RedOf(c) - RedOf(k.palette[e]), dg = GreenOf(c) - GreenOf(k.palette[e]),
                  db = BlueOf(c) - BlueOf(k.palette[e]);
        // The strict comparison keeps the earliest of equally near entries: with 0x102030 at both
        // 0 and 1, entry 1 never replaces entry 0.
        if (dr * dr + dg * dg + db * db < bestDistance) {
          bestDistance = dr * dr + dg * dg + db * db;
          best = e;
        }
      }
      ASSERT_EQ(b.Encode(c), best) << k.bits << " " << c;
      b.SetPixel(1, 1, c);
      ASSERT_EQ(b.GetPixel(1, 1), k.palette[best]);
    }
  }
  // An index past the table reads as black.
  TBitmap shortTable(2, 1, PixelLayout::Indexed(4, {clWhite, 0x123456}));
  // 9 fits in 4 bits, but the table has only entries 0 and 1.
  shortTable.SetRawPixel(1, 0, 9);
  EXPECT_EQ(shortTable.GetPixel(1, 0), clBlack);
}

struct SizeCase {
  const char* name;
  PixelLayout layout;
};

class BitmapLayouts : public ::testing::TestWithParam<SizeCase> {};

INSTANTIATE_TEST_SUITE_P(All, BitmapLayouts,
                         ::testing::Values(SizeCase{"Device32", PixelLayout::Device()},
                                           SizeCase{"Rgb24", PixelLayout::Rgb24()},
                                           SizeCase{"Rgb565", PixelLayout::Rgb565()},
                                           SizeCase{"Argb32", PixelLayout::Screen()},
                                           SizeCase{"Indexed8", PixelLayout::Indexed(8, Ramp(256))},
                                           SizeCase{"Indexed4", PixelLayout::Indexed(4, Vga16())},
                                           SizeCase{"Indexed2", PixelLayout::Indexed(2, {0, 0xFF, 0xFF00, 0xFFFFFF})},
                                           SizeCase{"Indexed1", PixelLayout::Indexed(1, {0, 0xFFFFFF})}),
                         [](const auto& info) { return std::string(info.param.name); });

// Growing and shrinking at the right and bottom keeps the pixels inside
// both sizes; new ones take the surface's brush colour, white without one.
TEST_P(BitmapLayouts, ResizingKeepsPixelsAndPaintsNewOnes) {
  struct Step {
    std::int32_t width, height;
    bool surface;
  };
  // The steps change one side alone, grow or shrink both, grow one while shrinking the other, and
  // go down to an empty width. The two 15 x 10 steps share a seed, so they start from the same
  // pixels and differ only in the brush.
  const Step steps[] = {{15, 10, true}, {15, 10, false}, {10, 17, true}, {3, 4, true},
                        {21, 9, false}, {0, 5, true},    {9, 9, true}};
  for (const Step& s : steps) {
    TBitmap b(10, 10, GetParam().layout);
    std::mt19937 rng(s.width * 31 + s.height);
    // Zero marks a layout without a table. For the others it bounds the random raw values, so
    // every stored index names a real entry.
    const std::size_t entries = b.Layout().IsIndexed() ? b.Layout().Palette.size() : 0;
    for (std::int32_t y = 0; y < 10; ++y)
      for (std::int32_t x = 0; x < 10; ++x)
        b.SetRawPixel(x, y, entries ? static_cast<std::uint32_t>(rng() % entries) : b.Encode(rng() & 0xFFFFFF));
    std::vector<TColor> before;
    for (std::int32_t y = 0; y < 10; ++y)
      for (std::int32_t x = 0; x < 10; ++x) before.push_back(b.GetPixel(x, y));
    const TColor brush = 0x0000FF;
    // Canvas() is called in the surface steps only, so the remaining steps exercise the white
    // default.
    if (s.surface) b.Canvas().Brush.Color = brush;
    // The round trip gives the colour as the layout stores it. In Indexed1 the red brush becomes
    // black, because its squared distance is 65025 to black and 130050 to white.
    const TColor fresh = s.surface ? b.Decode(b.Encode(brush)) : b.Decode(b.Encode(clWhite));
    int reports = 0;
    // Set after the pixels are filled, so the count covers the two resizing calls alone.
    b.OnChange = [&](const TRect&) { ++reports; };
    b.SetWidth(s.width);
    b.SetHeight(s.height);
    EXPECT_EQ(b.Width(), s.width);
    EXPECT_EQ(b.Height(), s.height);
    // Setting a side to the size it already has must not report: 15 x 10 gives one report, 21 x 9
    // gives two.
    EXPECT_EQ(reports, (s.width != 10) + (s.height != 10));
    for (std::int32_t y = 0; y < b.Height(); ++y)
      for (std::int32_t x = 0; x < b.Width(); ++x)
        ASSERT_EQ(b.GetPixel(x, y), x < 10 && y < 10 ? before[static_cast<std::size_t>(y * 10 + x)] : fresh)
            << s.width << "x" << s.height << " at " << x << "," << y;
  }
}

// Writing one raw pixel leaves its neighbours in the same byte alone.
TEST_P(BitmapLayouts, RawPixelsAreIndependent) {
  // Thirteen pixels do not fill whole bytes at 1, 2 or 4 bits, so the row also ends inside a byte.
  TBitmap b(13, 2, GetParam().layout);
  const std::uint32_t limit = b.Layout().IsIndexed() ? 1u << b.BitsPerPixel() : 0xFFFFFFu;
  std::vector<std::uint32_t> want(13);
  std::mt19937 rng(1);
  for (std::int32_t x = 0; x < 13; ++x) {
    // The remainder is taken before the mask. The mask cuts values to the 16 bits that a 16-bit
    // pixel can return; other layouts keep the remainder unchanged.
    want[x] = rng() % limit & (b.BitsPerPixel() == 16 ? 0xFFFFu : 0xFFFFFFFFu);
    b.SetRawPixel(x, 1, want[x]);
  }
  for (std::int32_t x = 0; x < 13; ++x) {
    EXPECT_EQ(b.RawPixel(x, 1), want[x]) << x;
    // Row 0 was never written and must still hold the white that a new bitmap starts with.
    EXPECT_EQ(b.GetPixel(x, 0), b.Decode(b.Encode(clWhite))) << x;
  }
}

// The repaint shows every pixel in its decoded colour, opaque whatever alpha
// bits it was stored with, for a plain and a stretched area and any exposed part.
TEST_P(BitmapLayouts, DrawShowsTheDecodedColours) {
  TBitmap b(13, 7, GetParam().layout);
  std::mt19937 rng(4);
  const std::uint32_t limit = b.Layout().IsIndexed() ? 1u << b.BitsPerPixel() : 0;  // past the table too
  for (std::int32_t y = 0; y < b.Height(); ++y)
    for (std::int32_t x = 0; x < b.Width(); ++x) b.SetRawPixel(x, y, limit ? rng() % limit : rng());
  struct View {
    QRect exposed;
    std::int64_t areaWidth, areaHeight;
    bool stretch;
  };
  // The second view is larger than the unstretched bitmap: from offset 3,2 only 10 columns and 5
  // rows show pixels, and the rest must keep the ground colour. The fourth exposes an inner part
  // of an enlarged picture, and the last one shrinks it.
  const View views[] = {{QRect(0, 0, 13, 7), 13, 7, false},
                        {QRect(3, 2, 20, 9), 40, 40, false},
                        {QRect(0, 0, 29, 11), 29, 11, true},
                        {QRect(5, 4, 7, 6), 29, 11, true},
                        {QRect(0, 0, 6, 3), 6, 3, true}};
  for (const View& v : views) {
    QImage target(v.exposed.size(), QImage::Format_RGB32);
    const QRgb ground = 0xFF123456;
    target.fill(ground);
    b.Draw(target, v.exposed, v.areaWidth, v.areaHeight, v.stretch);
    const std::int64_t shownWidth = v.stretch ? v.areaWidth : b.Width(),
                       shownHeight = v.stretch ? v.areaHeight : b.Height();
    for (int j = 0; j < target.height(); ++j)
      for (int i = 0; i < target.width(); ++i) {
        const std::int64_t ax = v.exposed.left() + i, ay = v.exposed.top() + j;
        QRgb want = ground;
        if (ax < shownWidth && ay < shownHeight) {
          // Scaling rounds down from the position in the whole area, not in the exposed part. At
          // 29 wide, column 28 reads 28 * 13 / 29 = 12, the last source column. Without stretching
          // the division cancels and the position is used as it is.
          const TColor c = b.GetPixel(static_cast<std::int32_t>(ax * b.Width() / shownWidth),
                                      static_cast<std::int32_t>(ay * b.Height() / shownHeight));
          want = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
        }
        ASSERT_EQ(target.pixel(i, j), want) << i << "," << j << " of " << v.exposed.x() << "," << v.exposed.y();
      }
  }
}

// A large view is drawn by the workers in bands of rows: the same image with
// any worker count.
TEST_P(BitmapLayouts, DrawOfALargeViewIsTheSameWithAnyWorkerCount) {
  TBitmap b(701, 503, GetParam().layout);
  std::mt19937 rng(6);
  for (std::int32_t y = 0; y < b.Height(); ++y) {
    // Writes whole rows up to the stride, so indexed, 16-bit and 32-bit layouts all receive
    // arbitrary stored values.
    for (std::size_t i = 0; i < b.Stride(); ++i) b.Row(y)[i] = static_cast<std::uint8_t>(rng());
  }
  const QRect exposed(37, 11, 650, 600);
  auto draw = [&](int workers) {
    SetWorkerCount(workers);
    QImage target(exposed.size(), QImage::Format_RGB32);
    // A fixed ground makes a pixel that some band failed to draw show up as a difference, instead
    // of comparing uninitialised image memory.
    target.fill(0xFF123456);
    b.Draw(target, exposed, 1403, 809, true);
    return target;
  };
  const QImage alone = draw(1);
  // EXPECT rather than ASSERT lets the loop finish after a mismatch, so the worker count below is
  // still reset.
  for (const int workers : {2, 3, MachineWorkerCount()}) EXPECT_TRUE(draw(workers) == alone) << workers;
  SetWorkerCount(0);
}

TEST(Bitmap, ScanLineOutsideFails) {
  TBitmap b(4, 3);
  EXPECT_NO_THROW(b.ScanLine(2));
  // The first two values lie just outside either end of rows 0 to 2; the extremes catch index
  // arithmetic that would overflow.
  for (const std::int32_t row : {-1, 3, INT32_MIN, INT32_MAX}) {
    try {
      b.ScanLine(row);
      // Reached only if ScanLine returned without throwing.
      ADD_FAILURE() << row;
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Scan line index out of range"));
    }
  }
}

TEST(Bitmap, TwentyFourBitsKeepEveryColour) {
  for (const PixelLayout& layout : {PixelLayout::Indexed(4, Vga16()), PixelLayout::Indexed(1, {0x030303, 0xFCFCFC}),
                                    PixelLayout::Rgb565(), PixelLayout::Device(), PixelLayout::Screen()}) {
    TBitmap b(16, 3, layout);
    // The exclusive or shifts each channel by 3, so most colours miss the table entries and get
    // rounded on storing.
    for (std::int32_t x = 0; x < 16; ++x) b.SetPixel(x, 1, Vga16()[x] ^ 0x030303);
    std::vector<TColor> before;
    // Read back after storing: the conversion must keep what the old layout held, not what was
    // asked for.
    for (std::int32_t x = 0; x < 16; ++x) before.push_back(b.GetPixel(x, 1));
    b.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_EQ(b.BitsPerPixel(), 24);
    for (std::int32_t x = 0; x < 16; ++x) EXPECT_EQ(b.GetPixel(x, 1), before[x]);
  }
}

// A copy shares every row with its source until one of them writes: then
// the writer's block of rows alone becomes its own, and the other keeps the
// pixels. Reading, drawing on screen and a fill that finds nothing to paint
// copy nothing.
TEST(Bitmap, CopiesShareRowsUntilABlockIsWritten) {
  TBitmap source(300, 700, PixelLayout::Rgb24(), clWhite);
  // Guarantees that the row chosen below exists and has blocks both before and after it.
  ASSERT_GT(source.Height(), 4 * source.BlockRows());
  TBitmap copy;
  copy.Assign(source);
  auto sharedRows = [&] {
    std::vector<std::int32_t> rows;
    for (std::int32_t y = 0; y < source.Height(); ++y) {
      // Equal addresses mean shared storage. The const view matters: Row on a non-const bitmap
      // counts as a write and would itself separate the block.
      if (std::as_const(source).Row(y) == std::as_const(copy).Row(y)) rows.push_back(y);
    }
    return rows;
  };
  ASSERT_EQ(sharedRows().size(), 700u);
  // Reads.
  EXPECT_EQ(copy.GetPixel(5, 5), clWhite);
  QImage screen(100, 100, QImage::Format_RGB32);
  copy.Draw(screen, QRect(0, 0, 100, 100), 100, 100, true);
  copy.Canvas().Brush.Color = clWhite;
  copy.Canvas().FloodFill(5, 5, clWhite);  // the region has the brush colour already
  EXPECT_EQ(sharedRows().size(), 700u);

  const std::int32_t block = copy.BlockRows(), row = 2 * block + 1;
  const struct {
    const char* name;
    std::function<void(TBitmap&)> write;
  } writers[] = {
      {"SetPixel", [&](TBitmap& b) { b.SetPixel(10, row, clBlack); }},
      {"ScanLine", [&](TBitmap& b) { b.ScanLine(row)[30] = 0; }},
      {"Row", [&](TBitmap& b) { b.Row(row)[30] = 0; }},
      {"FillRect",
       [&](TBitmap& b) {
         b.Canvas().Brush.Color = clBlack;
         b.Canvas().FillRect(Rect(0, row, 3, row + 1));
       }},
  };
  // Byte 30 is where pixel 10 starts at 3 bytes each, so SetPixel, ScanLine and Row touch the same
  // pixel. FillRect paints columns 0 to 2 of that row.
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.name);
    // Sharing has to end the same way whichever side writes, the bitmap that was assigned or the
    // one it came from.
    for (const bool writeTheCopy : {true, false}) {
      TBitmap original(300, 700, PixelLayout::Rgb24(), clWhite), other;
      other.Assign(original);
      TBitmap& written = writeTheCopy ? other : original;
      const TBitmap& kept = writeTheCopy ? original : other;
      writer.write(written);
      for (std::int32_t y = 0; y < original.Height(); ++y) {
        const bool inBlock = y / block == row / block;
        ASSERT_EQ(std::as_const(original).Row(y) == std::as_const(other).Row(y), !inBlock) << y;
      }
      EXPECT_EQ(kept.GetPixel(10, row), clWhite);
      EXPECT_EQ(kept.Row(row)[30], 0xFF);
      // Shows that the writer really changed something, so the checks on the kept bitmap are not
      // met by a write that did nothing.
      EXPECT_NE(StoredBytes(written), StoredBytes(kept));
    }
  }
  // Once the copy is gone the source writes its blocks in place.
  const std::uint8_t* const before = std::as_const(source).Row(row);
  // Assigning an empty bitmap gives up the copy's hold on the rows, which were all still shared.
  // The unchanged address afterwards proves that the write made no new block.
  copy.Assign(TBitmap());
  source.SetPixel(0, row, clBlack);
  EXPECT_EQ(std::as_const(source).Row(row), before);
}

// Workers writing their own rows of a shared bitmap at once, with bands
// that begin and end inside blocks, copy each block once and get the same
// pixels as one thread; the other bitmap keeps its own.
TEST(Bitmap, WorkersWriteRowsOfSharedBlocksAtOnce) {
  const std::int32_t w = 97, h = 1001;
  TBitmap original(w, h, PixelLayout::Rgb24(), clWhite);
  auto paint = [&](TBitmap& b) {
    ForEachBand(static_cast<std::size_t>(h), [&](std::size_t y) {
      std::uint8_t* row = b.Row(static_cast<std::int32_t>(y));
      // Covers the 291 pixel bytes of a row. The value depends on the row, for example x = 10, y =
      // 200 stores 270 - 256 = 14, so swapped neighbouring rows would be noticed.
      for (std::int32_t x = 0; x < 3 * w; ++x) row[x] = static_cast<std::uint8_t>(x * 7 + y);
    });
  };
  SetWorkerCount(1);
  TBitmap alone;
  alone.Assign(original);
  paint(alone);
  for (const int workers : {2, 5, MachineWorkerCount()}) {
    SCOPED_TRACE(workers);
    SetWorkerCount(workers);
    TBitmap shared;
    // A fresh assignment in every round makes all blocks shared again before the workers start.
    shared.Assign(original);
    paint(shared);
    EXPECT_EQ(StoredBytes(shared), StoredBytes(alone));
  }
  SetWorkerCount(0);
  EXPECT_EQ(StoredBytes(original), StoredBytes(TBitmap(w, h, PixelLayout::Rgb24(), clWhite)));
}

}  // namespace
