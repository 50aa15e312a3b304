// The pen on every bitmap layout: lines, the inverting pen and the focus
// rectangle.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"
#include "raster/raster_ops.h"
#include "raster/raster_shapes.h"
#include "tests/raster/canvas_layouts.h"

namespace canvas_testing {
namespace {

// Draws with the canvas pen on small bitmaps and compares what appears with answers worked out in
// the tests. It covers canvas calls such as LineTo and DrawFocusRect, the LinePixels walk that
// yields a line's pixels, and the operation NotXorOp builds for a bitmap. The pen position carries
// over between calls: LineTo starts at it and leaves it at the end point, so drawing a line a
// second time needs a fresh MoveTo. Each TEST_P runs once for every entry of Layouts(), and the
// random cases use fixed seeds, so a failure can be repeated.
INSTANTIATE_TEST_SUITE_P(All, CanvasLayouts, ::testing::ValuesIn(Layouts()), LayoutName);

TEST_P(CanvasLayouts, LineLeavesItsEndPixelAndMovesThePen) {
  TBitmap b(30, 30, L());
  TCanvas& c = b.Canvas();
  Reports reports(b);
  c.MoveTo(10, 10);
  c.LineTo(20, 10);
  EXPECT_EQ(c.PenPos, (TPoint{20, 10}));
  for (std::int32_t y = 0; y < 30; ++y)
    for (std::int32_t x = 0; x < 30; ++x) {
      // The end pixel (20, 10) stays white: ten pixels, x from 10 to 19, for a line of length ten.
      const bool drawn = y == 10 && x >= 10 && x <= 19;
      ASSERT_EQ(b.GetPixel(x, y), drawn ? clBlack : clWhite) << x << "," << y;
    }
  EXPECT_EQ(reports.count, 1);
  // Right and bottom are exclusive, so the row of ten pixels at y 10 is reported as 10 to 20 by 10
  // to 11.
  EXPECT_EQ(reports.last, Rect(10, 10, 20, 11));
  c.LineTo(20, 10);  // to the current position: nothing
  EXPECT_EQ(reports.count, 1);
}

TEST_P(CanvasLayouts, NotXorPenInvertsAndRestores) {
  if (!GetParam().holdsGreen) GTEST_SKIP() << "no green in this layout";
  TBitmap b(20, 5, L(), kGreen);
  TCanvas& c = b.Canvas();
  c.Pen.Mode = TPenMode::pmNotXor;
  c.MoveTo(0, 2);
  c.LineTo(20, 2);
  // With the black pen that is in effect here, ~(0 ^ pixel) is the plain inverse, so green turns
  // to magenta.
  EXPECT_EQ(b.GetPixel(7, 2), kMagenta);
  EXPECT_EQ(b.GetPixel(7, 1), kGreen);
  c.MoveTo(0, 2);
  c.LineTo(20, 2);
  EXPECT_EQ(Colours(b), Colours(TBitmap(20, 5, L(), kGreen)));
  // A white pen changes nothing, since ~(0xFFFFFF ^ p) & 0xFFFFFF is p again. One pass is
  // therefore enough to find green everywhere.
  c.Pen.Color = clWhite;
  c.MoveTo(0, 2);
  c.LineTo(20, 2);
  EXPECT_EQ(Colours(b), Colours(TBitmap(20, 5, L(), kGreen)));
}

// Every shape drawn twice in pmNotXor gives each pixel back, however far
// outside its points lie.
TEST_P(CanvasLayouts, NotXorShapesDrawnTwiceRestore) {
  TBitmap b(37, 23, L());
  Scatter(b, 7);
  const std::vector<TColor> before = Colours(b);
  const std::vector<std::uint32_t> raws = Raws(b);
  TCanvas& c = b.Canvas();
  c.Pen.Mode = TPenMode::pmNotXor;
  c.Pen.Color = 0x3355AA;
  c.Brush.Color = 0xC0C0C0;
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    // The declarators are evaluated from left to right, so the seed fixes which number becomes
    // which coordinate.
    const std::int32_t x1 = FarOrNear(rng), y1 = FarOrNear(rng), x2 = FarOrNear(rng), y2 = FarOrNear(rng);
    for (int shape = 0; shape < 3; ++shape) {
      for (int twice = 0; twice < 2; ++twice) DrawShape(c, shape, x1, y1, x2, y2);
      // Raw values must come back only on true colour layouts. On a colour table it is enough that
      // the colours match, because the pairing of entries is tested by decoded colour and not by
      // index.
      if (GetParam().trueColour) {
        ASSERT_EQ(Raws(b), raws);
      }
      ASSERT_EQ(Colours(b), before) << "shape " << shape << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
    }
  }
}

// On white, pmNotXor with a black pen gives what pmCopy gives: a pixel
// touched twice by one shape would show as white.
TEST(NotXor, TouchesEachPixelOfAShapeOnce) {
  std::mt19937 rng(12);
  for (int round = 0; round < 300; ++round) {
    const std::int32_t x1 = FarOrNear(rng), y1 = FarOrNear(rng), x2 = FarOrNear(rng), y2 = FarOrNear(rng);
    for (int shape = 0; shape < 3; ++shape) {
      // Both bitmaps start white, where ~(c ^ 0xFFFFFF) & 0xFFFFFF is c, so pen and brush colours
      // come out as they are in either mode. A pixel that took the green brush and then the black
      // pen would show magenta in the xored bitmap and black in the copied one.
      TBitmap copied(37, 23), xored(37, 23);
      copied.Canvas().Brush.Color = kGreen;
      xored.Canvas().Brush.Color = kGreen;
      xored.Canvas().Pen.Mode = TPenMode::pmNotXor;
      DrawShape(copied.Canvas(), shape, x1, y1, x2, y2);
      DrawShape(xored.Canvas(), shape, x1, y1, x2, y2);
      ASSERT_EQ(Colours(xored), Colours(copied))
          << "shape " << shape << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
    }
  }
}

TEST_P(CanvasLayouts, FocusRectDotsEverySecondRingPixelAndRestores) {
  // Besides ordinary rings, these are a single pixel, rings one pixel wide or high, a 2 by 2 ring
  // without an inside, rings cut by the bitmap's edges, one whose sides all lie outside, and an
  // empty and an inverted rectangle that must draw nothing.
  const TRect rects[] = {
      Rect(3, 4, 15, 12),       Rect(5, 5, 6, 6),     Rect(5, 5, 6, 12),
      Rect(2, 7, 19, 8),        Rect(4, 4, 6, 6),     Rect(4, 4, 5, 9),
      Rect(-3, -2, 8, 9),       Rect(10, 10, 40, 30), Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
      Rect(INT32_MIN, 3, 9, 6), Rect(5, 5, 5, 9),     Rect(7, 7, 3, 3)};
  for (const TRect& r : rects) {
    TBitmap b(20, 16, L());
    Scatter(b, 3);
    const std::vector<TColor> before = Colours(b);
    TCanvas& c = b.Canvas();
    c.Pen.Mode = TPenMode::pmNotXor;  // ignored, like pen and brush colours
    c.Brush.Color = kRed;
    c.DrawFocusRect(r);
    // The ring is the outermost row or column on each side, with Right and Bottom exclusive. The
    // 64-bit arithmetic keeps Right - 1 and Bottom - 1 from overflowing at the ends of the 32-bit
    // range.
    const auto onRing = [&](std::int64_t x, std::int64_t y) {
      return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom &&
             (x == r.Left || x == std::int64_t{r.Right} - 1 || y == r.Top || y == std::int64_t{r.Bottom} - 1);
    };
    // A dot is recognised by its changed colour. That is dependable only on true colour layouts,
    // since a table entry may be paired with one of the same colour; hence the trueColour
    // conditions below.
    const auto inverted = [&](std::int32_t x, std::int32_t y) {
      return b.GetPixel(x, y) != before[static_cast<std::size_t>(y * 20 + x)];
    };
    for (std::int32_t y = 0; y < 16; ++y)
      for (std::int32_t x = 0; x < 20; ++x) {
        const TColor was = before[static_cast<std::size_t>(y * 20 + x)];
        if (!onRing(x, y)) {
          ASSERT_EQ(b.GetPixel(x, y), was) << "off the ring " << x << "," << y;
          continue;
        }
        if (GetParam().trueColour && inverted(x, y)) {
          // The inverse goes through Encode and Decode because a layout with narrow channels can
          // hold only its own rounding of it.
          ASSERT_EQ(b.GetPixel(x, y), b.Decode(b.Encode(Inverted(was))));
        }
        // Of two ring pixels side by side exactly one is a dot.
        if (onRing(x + 1, y) && x + 1 < 20 && GetParam().trueColour) {
          // In the 2 by 2 ring from (4, 4) this allows only the two diagonals as dots: (4, 4) with
          // (5, 5), or (5, 4) with (4, 5). The bound x + 1 < 20 keeps the index into before from
          // running on into the next row.
          ASSERT_NE(inverted(x, y), inverted(x + 1, y)) << x << "," << y;
        }
        if (onRing(x, y + 1) && y + 1 < 16 && GetParam().trueColour) {
          ASSERT_NE(inverted(x, y), inverted(x, y + 1)) << x << "," << y;
        }
      }
    c.DrawFocusRect(r);
    ASSERT_EQ(Colours(b), before) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

// The pixels of a line: as many as its longer side, from the start point
// toward the end, each a step of one along the major axis.
TEST(Line, StepsFromStartToBeforeTheEnd) {
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    const std::int32_t x0 = rng() % 60, y0 = rng() % 60, x1 = rng() % 60, y1 = rng() % 60;
    std::vector<TPoint> pixels;
    // Both end points lie within 0 to 59, so the 60 by 60 clip removes nothing and the pixel count
    // can be checked exactly.
    LinePixels(x0, y0, x1, y1, 60, 60).ForEach([&](std::int32_t x, std::int32_t y) { pixels.push_back({x, y}); });
    const std::int32_t dx = x1 - x0, dy = y1 - y0, steps = std::max(std::abs(dx), std::abs(dy));
    ASSERT_EQ(static_cast<std::int32_t>(pixels.size()), steps);
    if (steps == 0) continue;
    EXPECT_EQ(pixels.front(), (TPoint{x0, y0}));
    const TPoint last = pixels.back();
    // The end point itself is left out, so the last pixel is one step short of it.
    EXPECT_LE(std::max(std::abs(last.X - x1), std::abs(last.Y - y1)), 1);
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const std::int32_t sx = pixels[i].X - pixels[i - 1].X, sy = pixels[i].Y - pixels[i - 1].Y;
      ASSERT_LE(std::max(std::abs(sx), std::abs(sy)), 1);
      // When both sides are equally long, x counts as the major axis; a diagonal steps by one in
      // both directions anyway.
      ASSERT_TRUE(std::abs(dx) >= std::abs(dy) ? std::abs(sx) == 1 : std::abs(sy) == 1);
      // Never further from the true line than half a pixel across.
      const double cross = static_cast<double>(pixels[i].X - x0) * dy - static_cast<double>(pixels[i].Y - y0) * dx;
      // The cross product is the minor axis error multiplied by the longer side, so half a pixel
      // becomes 0.5 * steps. From (0, 0) to (5, 2) the pixel at x 1 has y 0 where the true line
      // has 0.4: the product is 2, within 2.5. The small addition absorbs floating point error.
      ASSERT_LE(std::abs(cross), 0.5 * steps + 1e-9) << round;
    }
  }
}

// The part of a line inside the bitmap, for end points anywhere in the
// 32-bit range, is the pixels that the whole line has there: the column or
// row at each step, from the rounded slope.
TEST(Line, FarOutsideClipsToTheSamePixels) {
  const std::int32_t w = 40, h = 30;
  std::vector<std::array<std::int32_t, 4>> lines = {{INT32_MIN, INT32_MIN, INT32_MAX, 5},
                                                    {INT32_MAX, INT32_MIN, -3, 17},
                                                    {-5, 12, INT32_MAX, 12},
                                                    {INT32_MIN, 10, INT32_MAX, 11},
                                                    {12, INT32_MIN, 13, INT32_MAX},
                                                    {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                                                    {-100, -50, 200, 90},
                                                    {39, -1000000, 0, 1000000},
                                                    {INT32_MIN, 29, 39, 0}};
  std::mt19937 rng(9);
  for (int i = 0; i < 200; ++i) {
    const auto any = [&] { return static_cast<std::int32_t>(rng()); };
    // The start may be anywhere in the 32-bit range while the end lies inside the bitmap, so the
    // clipped part often has to be found far along the line.
    lines.push_back({any(), any(), static_cast<std::int32_t>(rng() % 40), static_cast<std::int32_t>(rng() % 30)});
  }
  for (const auto& l : lines) {
    std::set<std::pair<std::int32_t, std::int32_t>> drawn, expected;
    LinePixels(l[0], l[1], l[2], l[3], w, h).ForEach([&](std::int32_t x, std::int32_t y) { drawn.insert({x, y}); });
    // A difference of two 32-bit coordinates can reach 4294967295, which needs 64 bits.
    const std::int64_t dx = std::int64_t{l[2]} - l[0], dy = std::int64_t{l[3]} - l[1];
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const std::int64_t major = xMajor ? std::abs(dx) : std::abs(dy), minor = xMajor ? std::abs(dy) : std::abs(dx);
    const std::int64_t majorStart = xMajor ? l[0] : l[1], minorStart = xMajor ? l[1] : l[0];
    const std::int64_t majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1, minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
    // Only the visible columns or rows are visited, since walking the whole line could take some
    // four thousand million steps.
    for (std::int64_t m = 0; m < (xMajor ? w : h); ++m) {
      const std::int64_t step = (m - majorStart) * majorSign;
      // Steps before the start or at the end point carry no pixel. A line of zero length is
      // skipped here for every m, which also keeps the division below from dividing by zero.
      if (step < 0 || step >= major) continue;
      // This is step * minor / major rounded to the nearest whole number, with halves going away
      // from the start: from (0, 0) to (4, 2), step 1 gives (4 + 4) / 8 = 1. The product 2 * step
      // * minor can pass 64 bits, hence the 128-bit type.
      const auto rounded = static_cast<std::int64_t>((2 * static_cast<unsigned __int128>(step) * minor + major) /
                                                     (2 * static_cast<unsigned __int128>(major)));
      const std::int64_t n = minorStart + minorSign * rounded;
      const std::int64_t x = xMajor ? m : n, y = xMajor ? n : m;
      if (x >= 0 && x < w && y >= 0 && y < h)
        expected.insert({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
    ASSERT_EQ(drawn, expected) << l[0] << "," << l[1] << " to " << l[2] << "," << l[3];
  }
}

TEST(Line, ReportsItsBoxAndKeepsOtherOperationsOffThePen) {
  TBitmap b(50, 50);
  Reports reports(b);
  TCanvas& c = b.Canvas();
  c.MoveTo(-10, 60);
  c.LineTo(60, -10);
  EXPECT_EQ(reports.count, 1);
  // The line runs along x + y = 50, so inside the 50 by 50 bitmap it goes from (1, 49) to (49, 1).
  // The report covers only that visible part.
  EXPECT_EQ(reports.last, Rect(1, 1, 50, 50));
  c.MoveTo(3, 4);
  c.FillRect(Rect(0, 0, 5, 5));
  c.FrameRect(Rect(0, 0, 5, 5));
  c.Rectangle(0, 0, 5, 5);
  c.Ellipse(0, 0, 5, 5);
  c.DrawFocusRect(Rect(0, 0, 5, 5));
  c.FloodFill(20, 20, clWhite);
  c.CopyRect(Rect(0, 0, 5, 5), c, Rect(5, 5, 10, 10));
  c.SetPixels(1, 1, kRed);
  EXPECT_EQ(c.PenPos, (TPoint{3, 4}));
}

// With 8-bit channels the inverting pen is the stated formula on colours;
// with narrower channels it still inverts each channel exactly.
TEST_P(CanvasLayouts, NotXorFollowsTheChannelFormula) {
  if (!GetParam().trueColour) GTEST_SKIP() << "colour tables store the nearest entry";
  std::mt19937 rng(2);
  for (int i = 0; i < 200; ++i) {
    TBitmap b(1, 1, L(), rng() & 0xFFFFFF);
    const TColor pen = i % 2 ? TColor{clBlack} : static_cast<TColor>(rng() & 0xFFFFFF);
    // The pixel is read back rather than taken from the random colour, because the layout may have
    // rounded it when storing.
    const TColor pixel = b.GetPixel(0, 0);
    ApplyPixel(b, 0, 0, NotXorOp(b, pen));
    // With narrower channels a random pen is rounded before it is applied, so the 24-bit formula
    // need not hold. Only the black pen is checked there.
    if (L().BitsPerPixel >= 24) {
      ASSERT_EQ(b.GetPixel(0, 0), ~(pen ^ pixel) & 0xFFFFFF);
    } else if (pen == clBlack) {
      ASSERT_EQ(b.GetPixel(0, 0), Inverted(pixel));
    }
  }
}

// On a colour table the inverting operations pair entries, so drawing twice
// restores even where the table lacks the inverse colours.
TEST(NotXor, ColourTablesPairTheirEntries) {
  const std::vector<TColor> tables[] = {Vga16(), Palette256(), {0x102030, 0x405060, 0x708090}, {clWhite}};
  for (const auto& table : tables) {
    for (const TColor pen : {clBlack, clWhite, kGreen, TColor{0x123456}}) {
      // Three entries take 4 bits and a single entry takes 1 bit, so some index values lie past
      // the end of the table.
      const int bits = table.size() > 16 ? 8 : table.size() > 2 ? 4 : 1;
      TBitmap b(1, 1, PixelLayout::Indexed(bits, table));
      const RasterOp op = NotXorOp(b, pen);
      // The loop runs over every value the bits can hold, not just the table's entries, because a
      // raw pixel may contain any of them.
      for (std::uint32_t i = 0; i < (1u << bits); ++i) {
        ASSERT_EQ(b.Decode(op.Table[op.Table[i]]), b.Decode(i)) << pen << " " << i;
        // Where the table holds the colour and its exact result, that is used.
        const TColor exact = ~(pen ^ b.Decode(i)) & 0xFFFFFF;
        // A colour that survives Encode and Decode is one the table holds. Both the result and the
        // entry's own colour must pass before the exact result is demanded; otherwise only the
        // pairing counts.
        if (b.Decode(b.Encode(exact)) == exact && b.Decode(b.Encode(b.Decode(i))) == b.Decode(i)) {
          ASSERT_EQ(b.Decode(op.Table[i]), exact);
        }
      }
    }
  }
}

}  // namespace
}  // namespace canvas_testing
