// Single pixels, spans and rectangle copies on every bitmap layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"
#include "raster/raster_ops.h"
#include "tests/raster/canvas_layouts.h"

namespace canvas_testing {
namespace {

// Checks single pixels, spans and CopyRect against plain per-pixel versions written out in the
// tests. Expected colours pass through the target's Encode and Decode, because a layout may store
// only the nearest colour it has. Reports counts the change notices of a bitmap, which shows that
// calls drawing nothing also report nothing. Comparisons take in the whole bitmap, so a write
// beyond the intended area fails as well.
TEST(Pixels, ReadAndWriteInsideOnly) {
  TBitmap b(4, 3, PixelLayout::Rgb565());
  Reports reports(b);
  TCanvas& c = b.Canvas();
  for (const TPoint p : {TPoint{-1, 0}, TPoint{0, -1}, TPoint{4, 0}, TPoint{0, 3}, TPoint{INT32_MIN, INT32_MAX}})
    EXPECT_EQ(c.Pixels(p.X, p.Y), kNoColour);
  c.SetPixels(-1, 0, clBlack);
  EXPECT_EQ(reports.count, 0);
  c.SetPixels(3, 2, 0x0A0B0C);  // stored as the nearest 565 colour
  EXPECT_EQ(c.Pixels(3, 2), b.Decode(b.Encode(0x0A0B0C)));
  EXPECT_EQ(reports.last, Rect(3, 2, 4, 3));
}

TEST(EmptyBitmap, DrawingDoesNothing) {
  TBitmap b;
  Reports reports(b);
  TCanvas& c = b.Canvas();
  c.MoveTo(-5, -5);
  c.LineTo(5, 5);
  c.FillRect(Rect(-5, -5, 5, 5));
  c.FrameRect(Rect(-5, -5, 5, 5));
  c.Rectangle(-5, -5, 5, 5);
  c.Ellipse(-5, -5, 5, 5);
  c.DrawFocusRect(Rect(-5, -5, 5, 5));
  c.FloodFill(0, 0, clWhite);
  c.TextOut(0, 0, QStringLiteral("text"));
  TBitmap other(5, 5);
  // The bitmap without pixels serves first as the target and then as the source; in the second
  // case the target must keep its colours.
  c.CopyRect(Rect(0, 0, 5, 5), other.Canvas(), Rect(0, 0, 5, 5));
  other.Canvas().CopyRect(Rect(0, 0, 5, 5), c, Rect(0, 0, 5, 5));
  EXPECT_EQ(reports.count, 0);
  EXPECT_EQ(c.Pixels(0, 0), kNoColour);
  EXPECT_EQ(Colours(other), Colours(TBitmap(5, 5)));
}

// Spans on every layout against the obvious pixel-by-pixel version.
TEST_P(CanvasLayouts, SpansMatchPixelByPixel) {
  for (int kind = 0; kind < 2; ++kind) {
    // Starts from 0 to 8 reach every pixel position within a byte even at one bit per pixel, and
    // the lengths end before, on and after byte boundaries.
    for (std::int32_t x0 = 0; x0 < 9; ++x0) {
      for (std::int32_t n : {0, 1, 2, 3, 4, 5, 7, 8, 13, 16, 31, 40}) {
        // Five spare pixels after the span and an untouched row 0 reveal a span that writes too
        // far, as Raws compares everything.
        TBitmap fast(x0 + n + 5, 2, L()), slow(x0 + n + 5, 2, L());
        Scatter(fast, 17);
        Scatter(slow, 17);
        const TColor colour = 0x4080C0;
        const RasterOp op = kind == 0 ? StoreOp(fast, colour) : NotXorOp(fast, colour);
        ApplySpan(fast, 1, x0, x0 + n, op);
        for (std::int32_t x = x0; x < x0 + n; ++x) {
          if (kind == 0) {
            slow.SetPixel(x, 1, colour);
          } else if (slow.Layout().IsIndexed()) {
            // On a colour table the operation is a lookup from the old index to the new one.
            slow.SetRawPixel(x, 1, op.Table[slow.RawPixel(x, 1)]);
          } else {
            // ~(pen ^ p) equals p ^ ~pen, so the pen can be inverted once and xored in. For a
            // channel with pen 0x40, ~0x40 is 0xBF and a pixel of 0xFF becomes 0x40. The mask
            // restricts the flip to the bits in ColourBits.
            slow.SetRawPixel(x, 1, slow.RawPixel(x, 1) ^ (~slow.Encode(colour) & ColourBits(slow)));
          }
        }
        ASSERT_EQ(Raws(fast), Raws(slow)) << kind << " " << x0 << " " << n;
      }
    }
  }
}

// An equal-size copy is exact; pixels whose source lies outside keep theirs.
TEST_P(CanvasLayouts, CopyRectOfEqualSizeCopiesExactly) {
  // One source lies inside the 20 by 15 bitmap, one hangs over its top left, one over its bottom
  // right, and one is wholly outside.
  const TRect sources[] = {Rect(2, 3, 12, 9), Rect(-4, -2, 6, 5), Rect(15, 10, 25, 18),
                           Rect(INT32_MIN, 0, INT32_MIN + 10, 5)};
  for (const TRect& s : sources) {
    for (const bool sameLayout : {true, false}) {
      TBitmap from(20, 15, L());
      Scatter(from, 5);
      TBitmap to(16, 12, sameLayout ? L() : PixelLayout::Rgb24(), kBlue);
      Scatter(to, 6);
      const std::vector<TColor> before = Colours(to);
      const TRect d = Rect(3, 4, 3 + static_cast<std::int32_t>(s.Width()), 4 + static_cast<std::int32_t>(s.Height()));
      to.Canvas().CopyRect(d, from.Canvas(), s);
      for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = 0; x < 16; ++x) {
          // With Left at INT32_MIN the sum would underflow in 32 bits for x below 3. For the
          // source starting at (-4, -2), target pixel (7, 6) is the first to receive anything,
          // from source pixel (0, 0).
          const std::int64_t sx = std::int64_t{x} - d.Left + s.Left, sy = std::int64_t{y} - d.Top + s.Top;
          const bool copied =
              x >= d.Left && x < d.Right && y >= d.Top && y < d.Bottom && sx >= 0 && sx < 20 && sy >= 0 && sy < 15;
          const TColor want =
              copied ? to.Decode(to.Encode(from.GetPixel(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy))))
                     : before[static_cast<std::size_t>(y * 16 + x)];
          ASSERT_EQ(to.GetPixel(x, y), want) << x << "," << y;
        }
    }
  }
}

TEST_P(CanvasLayouts, CopyRectWithinOneBitmapReadsTheOldPixels) {
  // The shifts go in several directions, so a copy that always ran the same way through the rows
  // or columns would read pixels it had already overwritten.
  const TPoint shifts[] = {{3, 2}, {-3, -2}, {4, -1}, {-1, 5}, {0, 0}, {1, 0}};
  for (const TPoint s : shifts) {
    for (const bool scaled : {false, true}) {
      TBitmap b(24, 20, L());
      Scatter(b, 8);
      TBitmap old;
      old.Assign(b);
      const TRect source = Rect(4, 4, 16, 14);
      const TRect dest =
          scaled ? Rect(4 + s.X, 4 + s.Y, 4 + s.X + 18, 4 + s.Y + 5) : Rect(4 + s.X, 4 + s.Y, 16 + s.X, 14 + s.Y);
      TBitmap expected;
      expected.Assign(b);
      // The reference copy reads from a separate bitmap, so overlap cannot affect it.
      expected.Canvas().CopyRect(dest, old.Canvas(), source);
      b.Canvas().CopyRect(dest, b.Canvas(), source);
      ASSERT_EQ(Raws(b), Raws(expected)) << s.X << "," << s.Y << " scaled " << scaled;
    }
  }
}

// Different sizes: each target pixel shows the source pixel at the same
// fraction of the rectangle, by whole pixels.
TEST(CopyRect, ScalesByWholePixels) {
  TBitmap from(8, 6);
  Scatter(from, 4);
  const TRect dests[] = {Rect(0, 0, 16, 12), Rect(1, 1, 5, 4), Rect(-7, 2, 20, 5), Rect(0, 0, 3, 30)};
  for (const TRect& d : dests) {
    TBitmap to(20, 20, PixelLayout::Device(), kRed);
    Reports reports(to);
    const TRect s = Rect(-2, 0, 8, 6);  // two columns of it lie outside the source
    to.Canvas().CopyRect(d, from.Canvas(), s);
    for (std::int32_t y = 0; y < 20; ++y)
      for (std::int32_t x = 0; x < 20; ++x) {
        TColor want = kRed;
        if (x >= d.Left && x < d.Right && y >= d.Top && y < d.Bottom) {
          // Positions count from the unclipped d.Left, so cutting the target does not shift the
          // picture. For the 16 wide target, x 3 gives -2 + 30 / 16 = -1, outside the source, and
          // stays red; x 4 gives -2 + 40 / 16 = 0, the first source column.
          const std::int64_t sx = s.Left + (x - d.Left) * s.Width() / d.Width();
          const std::int64_t sy = s.Top + (y - d.Top) * s.Height() / d.Height();
          if (sx >= 0 && sx < 8 && sy >= 0 && sy < 6)
            want = from.GetPixel(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy));
        }
        ASSERT_EQ(to.GetPixel(x, y), want) << x << "," << y;
      }
    EXPECT_EQ(reports.count, 1);
  }
}

}  // namespace
}  // namespace canvas_testing
