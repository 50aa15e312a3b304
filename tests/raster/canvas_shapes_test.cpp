// Rectangles and ellipses, filled and framed, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"
#include "tests/raster/canvas_layouts.h"

namespace canvas_testing {
namespace {

// Draws rectangles, frames and ellipses and decides for each pixel, from the geometry alone,
// whether it should show pen, brush or untouched white. Right and bottom edges are exclusive
// throughout. FillRect and FrameRect use the brush and ignore the pen's mode, while Rectangle and
// Ellipse draw the outline with the pen and the inside with the brush. The ellipse tests check
// general properties over many sizes, and then that clipping and extreme coordinates leave the
// visible pixels unchanged.
TEST_P(CanvasLayouts, FillAndFrameCoverExactlyTheirPixels) {
  struct Case {
    const char* what;
    TRect rect;
    bool frame;
    int pixels;
  };
  // A 10 by 10 frame has 4 * 10 - 4 = 36 pixels, as its corners are shared. The clipped fill keeps
  // columns 0 to 2 and rows 25 to 29, which is 15. Of the huge frame only the bottom row, y 29,
  // crosses the bitmap, giving 30.
  const Case cases[] = {
      {"fill", Rect(10, 10, 20, 20), false, 100},         {"fill clipped", Rect(-5, 25, 3, 40), false, 15},
      {"fill empty", Rect(10, 10, 10, 20), false, 0},     {"fill inverted", Rect(20, 20, 10, 10), false, 0},
      {"frame", Rect(10, 10, 20, 20), true, 36},          {"frame no width", Rect(10, 10, 10, 20), true, 0},
      {"frame no height", Rect(10, 10, 20, 10), true, 0}, {"frame one column", Rect(4, 2, 5, 9), true, 7},
      {"frame 2x2", Rect(4, 2, 6, 4), true, 4},           {"frame huge", Rect(INT32_MIN, -1, INT32_MAX, 30), true, 30}};
  for (const Case& k : cases) {
    TBitmap b(30, 30, L());
    Reports reports(b);
    TCanvas& c = b.Canvas();
    c.Brush.Color = clBlack;
    c.Pen.Mode = TPenMode::pmNotXor;  // ignored
    if (k.frame) {
      c.FrameRect(k.rect);
    } else {
      c.FillRect(k.rect);
    }
    int changed = 0;
    for (std::int32_t y = 0; y < 30; ++y)
      for (std::int32_t x = 0; x < 30; ++x) {
        const TColor p = b.GetPixel(x, y);
        // The bitmap starts white and the brush is black, so any other colour than white marks a
        // drawn pixel.
        if (p == clWhite) continue;
        ++changed;
        ASSERT_EQ(p, clBlack) << k.what;
        const bool inside = x >= k.rect.Left && x < k.rect.Right && y >= k.rect.Top && y < k.rect.Bottom;
        const bool ring = x == k.rect.Left || x == k.rect.Right - 1 || y == k.rect.Top || y == k.rect.Bottom - 1;
        ASSERT_TRUE(inside && (!k.frame || ring)) << k.what << " at " << x << "," << y;
      }
    EXPECT_EQ(changed, k.pixels) << k.what;
    EXPECT_EQ(reports.count, k.pixels ? 1 : 0) << k.what;
  }
}

TEST_P(CanvasLayouts, RectangleRingInPenInsideInBrush) {
  TBitmap b(12, 10, L());
  TCanvas& c = b.Canvas();
  // Layouts without green use black for both ring and inside, so there the test checks only which
  // pixels are covered.
  c.Brush.Color = GetParam().holdsGreen ? kGreen : clBlack;
  c.Pen.Color = GetParam().holdsGreen ? kMagenta : clBlack;
  c.Rectangle(9, 8, 2, 1);  // corners in any order
  for (std::int32_t y = 0; y < 10; ++y)
    for (std::int32_t x = 0; x < 12; ++x) {
      // The corners sort to (2, 1) and (9, 8), so the last column is 8 and the last row 7.
      const bool inside = x >= 2 && x < 9 && y >= 1 && y < 8;
      const bool ring = x == 2 || x == 8 || y == 1 || y == 7;
      const TColor want = !inside ? clWhite : ring ? c.Pen.Color : c.Brush.Color;
      ASSERT_EQ(b.GetPixel(x, y), want) << x << "," << y;
    }
}

// The ellipse touches all four sides of its rectangle, lies inside it, is
// mirror symmetric, each row is one run with the outline at its ends, and
// the outline is 8-connected around a 4-connected inside.
TEST(Ellipse, InscribedSymmetricWithOutlineAndInside) {
  // Every size up to 12 is tried, then larger steps; small, odd and even sizes are where rounding
  // shows most.
  for (std::int32_t w = 1; w <= 41; w += (w < 12 ? 1 : 7)) {
    for (std::int32_t h = 1; h <= 41; h += (h < 12 ? 1 : 5)) {
      TBitmap b(w + 4, h + 4);
      TCanvas& c = b.Canvas();
      c.Brush.Color = kGreen;
      c.Ellipse(Rect(2, 2, 2 + w, 2 + h));
      // Coordinates count from the ellipse's own corner. The two pixel margin lets the neighbours
      // of any drawn pixel be read without leaving the bitmap.
      const auto at = [&](std::int32_t x, std::int32_t y) { return b.GetPixel(x + 2, y + 2); };
      bool top = false, bottom = false, left = false, right = false;
      for (std::int32_t y = -2; y < h + 2; ++y)
        for (std::int32_t x = -2; x < w + 2; ++x) {
          const TColor p = at(x, y);
          const bool in = p != clWhite;
          const std::string where =
              std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
          ASSERT_TRUE(!in || (x >= 0 && x < w && y >= 0 && y < h)) << where;
          if (!in) continue;
          ASSERT_EQ(at(w - 1 - x, y), p) << where;
          ASSERT_EQ(at(x, h - 1 - y), p) << where;
          top |= y == 0;
          bottom |= y == h - 1;
          left |= x == 0;
          right |= x == w - 1;
          // A pixel belongs to the outline only if one of its four direct neighbours is white. One
          // that meets white only across a corner counts as inside, so the outline may run
          // diagonally.
          const bool edge =
              at(x - 1, y) == clWhite || at(x + 1, y) == clWhite || at(x, y - 1) == clWhite || at(x, y + 1) == clWhite;
          ASSERT_EQ(p, edge ? clBlack : kGreen) << where;
          if (at(x - 1, y) == clWhite) {
            // From a run's left end to its mirror image nothing may be white, which rules out a
            // second run in the row. With w 10 and a start at x 2, columns 2 to 7 are checked.
            for (std::int32_t k = x; k < w - x; ++k) ASSERT_NE(at(k, y), clWhite) << where;
          }
        }
      EXPECT_TRUE(top && bottom && left && right) << w << "x" << h;
    }
  }
}

// Coordinates far outside cost nothing and keep the shape exact: a tall
// ellipse reaching almost across the 32-bit range is, near its middle, a
// full-width band with the outline in the outer columns.
TEST(Ellipse, HugeRectangleClipsExactly) {
  TBitmap b(64, 64);
  TCanvas& c = b.Canvas();
  c.Brush.Color = kGreen;
  // Top and bottom add up to 64, so the centre lies at y 32 and the bitmap shows the rows around
  // the middle, where the ellipse has its full width.
  c.Ellipse(0, -(INT32_MAX - 64), 64, INT32_MAX);
  for (std::int32_t y = 0; y < 64; ++y)
    for (std::int32_t x = 0; x < 64; ++x)
      ASSERT_EQ(b.GetPixel(x, y), x == 0 || x == 63 ? clBlack : kGreen) << x << "," << y;
  TBitmap whole(16, 16);
  whole.Canvas().Brush.Color = kBlue;
  // The outline lies far outside on every side, so only the brush can appear.
  whole.Canvas().Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < 16; ++x) ASSERT_EQ(whole.GetPixel(x, y), kBlue);
}

// A clipped ellipse shows the same pixels as the whole one drawn further in.
TEST(Ellipse, ClippingKeepsThePixels) {
  const TRect shapes[] = {Rect(-300, -200, 500, 100), Rect(-7, 3, 30, 90), Rect(-1000, -1000, 1030, 1020)};
  for (const TRect& r : shapes) {
    // The shift moves the lowest coordinate, -1000, to 100 and the highest, 1030, to 2130, so each
    // shape fits uncut into the 2300 by 2300 bitmap.
    const std::int32_t shift = 1100;
    TBitmap whole(2300, 2300), part(40, 30);
    whole.Canvas().Ellipse(Rect(r.Left + shift, r.Top + shift, r.Right + shift, r.Bottom + shift));
    part.Canvas().Ellipse(r);
    for (std::int32_t y = 0; y < 30; ++y)
      for (std::int32_t x = 0; x < 40; ++x) ASSERT_EQ(part.GetPixel(x, y), whole.GetPixel(x + shift, y + shift));
  }
}

}  // namespace
}  // namespace canvas_testing
