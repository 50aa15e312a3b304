// The drawing surface, pixel for pixel, over every kind of bitmap layout.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"
#include "raster/raster_ops.h"
#include "raster/raster_shapes.h"
#include "raster/raster_text.h"

namespace {

// Colours keep red in the low byte and blue in the high one. Green and magenta are complements
// over 24 bits (0x00FF00 ^ 0xFFFFFF = 0xFF00FF), so an inverting pen turns one exactly into the
// other.
constexpr TColor kGreen = 0x00FF00, kMagenta = 0xFF00FF, kRed = 0x0000FF, kBlue = 0xFF0000, kYellow = 0x00FFFF;

// Not every entry has its complement here: green pairs with magenta, but 0x808080 would need
// 0x7F7F7F. Such gaps are why exact inversion is not asked of colour tables.
std::vector<TColor> Vga16() {
  return {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
          0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
}

// The 16 colours, a 6 x 6 x 6 cube (which repeats some of them) and greys.
std::vector<TColor> Palette256() {
  std::vector<TColor> p = Vga16();
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back(RGB(51 * r, 51 * g, 51 * b));
  // 16 + 216 leaves 24 free places, so the greys run from 8 to 8 + 10 * 23 = 238 and stay within a
  // byte.
  for (int i = 0; p.size() < 256; ++i) p.push_back(RGB(8 + 10 * i, 8 + 10 * i, 8 + 10 * i));
  return p;
}

// One parameter of the layout suite. The two flags let a test skip a check, or pick other colours,
// where a layout cannot represent the exact result.
struct LayoutCase {
  // Becomes the suffix of the test name, so it must be unique and use only letters, digits and
  // underscores, as gtest demands.
  const char* name;
  PixelLayout layout;
  bool trueColour;  // channel masks: every inverting operation is exact
  bool holdsGreen;  // green and magenta are stored exactly
};

std::vector<LayoutCase> Layouts() {
  return {{"Device32", PixelLayout::Device(), true, true},
          {"Rgb24", PixelLayout::Rgb24(), true, true},
          {"Rgb555", PixelLayout::Rgb555(), true, true},
          {"Rgb565", PixelLayout::Rgb565(), true, true},
          {"Indexed8", PixelLayout::Indexed(8, Palette256()), false, true},
          {"Indexed4", PixelLayout::Indexed(4, Vga16()), false, true},
          {"Indexed1", PixelLayout::Indexed(1, {clBlack, clWhite}), false, false}};
}

std::string LayoutName(const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; }

// Every pixel's colour, row by row.
std::vector<TColor> Colours(const TBitmap& b) {
  std::vector<TColor> c;
  // Row-major order is relied on elsewhere: tests find pixel (x, y) of a snapshot at y * width +
  // x.
  for (std::int32_t y = 0; y < b.Height(); ++y)
    for (std::int32_t x = 0; x < b.Width(); ++x) c.push_back(b.GetPixel(x, y));
  return c;
}

// Stored values, not colours. This is the stricter comparison on a colour table, where two entries
// may hold the same colour and Colours could not tell them apart.
std::vector<std::uint32_t> Raws(const TBitmap& b) {
  std::vector<std::uint32_t> c;
  for (std::int32_t y = 0; y < b.Height(); ++y)
    for (std::int32_t x = 0; x < b.Width(); ++x) c.push_back(b.RawPixel(x, y));
  return c;
}

// Random stored values, all of them valid for the layout.
void Scatter(TBitmap& b, std::uint32_t seed) {
  // mt19937 yields a fixed sequence for a seed, so two bitmaps of the same size and layout
  // scattered with one seed are identical. SpansMatchPixelByPixel depends on that.
  std::mt19937 rng(seed);
  const PixelLayout& l = b.Layout();
  for (std::int32_t y = 0; y < b.Height(); ++y)
    for (std::int32_t x = 0; x < b.Width(); ++x) {
      if (l.IsIndexed()) {
        // Picks an index below the table size, so duplicate entries are reached as well, which
        // drawing by colour could not guarantee.
        b.SetRawPixel(x, y, static_cast<std::uint32_t>(rng() % l.Palette.size()));
      } else {
        b.SetPixel(x, y, rng() & 0xFFFFFF);
      }
    }
}

// Counts the change reports of a bitmap and keeps the last rectangle.
struct Reports {
  // Starts at zero after the bitmap is built, so only later drawing is counted. The rectangle in
  // last means something only once count is above zero.
  int count = 0;
  TRect last;
  explicit Reports(TBitmap& b) {
    // The callback captures this, so a Reports object must stay where it was built and outlive the
    // drawing on b. A copy would not count: the callback would still write to the first object.
    b.OnChange = [this](const TRect& r) {
      ++count;
      last = r;
    };
  }
};

// Flips the 24 colour bits and leaves the top byte alone, so applying it twice gives the colour
// back.
TColor Inverted(TColor c) { return c ^ 0xFFFFFF; }

// Mostly points near a 37 x 23 bitmap, some anywhere in the 32-bit range.
std::int32_t FarOrNear(std::mt19937& rng) {
  // Holds the ends of the 32-bit range, where differences and negations overflow, as well as the
  // edges of the bitmap: -1, 0 and 36, the last of 37 columns.
  const std::int32_t far[] = {INT32_MIN, -1000000007, -40, -1, 0, 5, 18, 36, 60, 1000000009, INT32_MAX};
  // One call in three takes a value from the table; the others give -20 to 59. The cast comes
  // before the subtraction because 20 taken from an unsigned remainder would wrap.
  return rng() % 3 == 0 ? far[rng() % std::size(far)] : static_cast<std::int32_t>(rng() % 80) - 20;
}

// A line, an ellipse or a rectangle between two points.
void DrawShape(TCanvas& c, int shape, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  // The callers loop over shapes 0 to 2. The line sets its own start with MoveTo, so a shape does
  // not depend on where the pen was left.
  if (shape == 0) {
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
  } else if (shape == 1) {
    c.Ellipse(x1, y1, x2, y2);
  } else {
    c.Rectangle(x1, y1, x2, y2);
  }
}

class CanvasLayouts : public ::testing::TestWithParam<LayoutCase> {
 protected:
  const PixelLayout& L() const { return GetParam().layout; }
};

// Runs each TEST_P below once per layout, under names such as
// All/CanvasLayouts.LineLeavesItsEndPixelAndMovesThePen/Device32.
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
      // Ten pixels, 10 to 19: column 20 belongs to whatever segment starts there next. Chained
      // lines thus touch a joint once, which matters for an inverting pen.
      const bool drawn = y == 10 && x >= 10 && x <= 19;
      ASSERT_EQ(b.GetPixel(x, y), drawn ? clBlack : clWhite) << x << "," << y;
    }
  EXPECT_EQ(reports.count, 1);
  // Right and bottom are exclusive, so this box is columns 10 to 19 of row 10 and excludes the
  // undrawn end pixel.
  EXPECT_EQ(reports.last, Rect(10, 10, 20, 11));
  c.LineTo(20, 10);  // to the current position: nothing
  EXPECT_EQ(reports.count, 1);
}

TEST_P(CanvasLayouts, NotXorPenInvertsAndRestores) {
  if (!GetParam().holdsGreen) GTEST_SKIP() << "no green in this layout";
  TBitmap b(20, 5, L(), kGreen);
  TCanvas& c = b.Canvas();
  // The pen is still black here. The result is ~(pen ^ pixel), so black on green gives magenta,
  // and black on magenta gives green again.
  c.Pen.Mode = TPenMode::pmNotXor;
  c.MoveTo(0, 2);
  // The end point lies one past the last column, so the whole row is covered although a line omits
  // its end.
  c.LineTo(20, 2);
  EXPECT_EQ(b.GetPixel(7, 2), kMagenta);
  EXPECT_EQ(b.GetPixel(7, 1), kGreen);
  c.MoveTo(0, 2);
  c.LineTo(20, 2);
  EXPECT_EQ(Colours(b), Colours(TBitmap(20, 5, L(), kGreen)));
  // A white pen is the neutral one: ~(0xFFFFFF ^ pixel) is the pixel itself, so one pass must
  // already leave the picture as it was.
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
  // Raw values are compared only for true-colour layouts. On a colour table two passes may end on
  // another index with the same colour, so there only the colours must match.
  const std::vector<std::uint32_t> raws = Raws(b);
  TCanvas& c = b.Canvas();
  c.Pen.Mode = TPenMode::pmNotXor;
  c.Pen.Color = 0x3355AA;
  // The brush matters too: the inside of an ellipse or rectangle has to be combined in the pen's
  // mode, as an inside simply stored would not come back on the second pass.
  c.Brush.Color = 0xC0C0C0;
  std::mt19937 rng(11);
  // The bitmap is not reset between rounds, so a pixel that fails to come back stops the test at
  // the shape that spoiled it.
  for (int round = 0; round < 300; ++round) {
    // Separate declarators are evaluated from left to right, so the generator is consumed in a
    // fixed order and a failing round can be repeated.
    const std::int32_t x1 = FarOrNear(rng), y1 = FarOrNear(rng), x2 = FarOrNear(rng), y2 = FarOrNear(rng);
    for (int shape = 0; shape < 3; ++shape) {
      for (int twice = 0; twice < 2; ++twice) DrawShape(c, shape, x1, y1, x2, y2);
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
      // Fresh white bitmaps for each shape, because the equality holds on white only: ~(pen ^
      // 0xFFFFFF) is the pen colour, while a second touch gives ~(pen ^ pen), which is white.
      TBitmap copied(37, 23), xored(37, 23);
      // A green brush separates the inside from both the black outline and the white ground. With
      // a white inside, a pixel touched twice there would go unnoticed.
      copied.Canvas().Brush.Color = kGreen;
      xored.Canvas().Brush.Color = kGreen;
      xored.Canvas().Pen.Mode = TPenMode::pmNotXor;
      DrawShape(copied.Canvas(), shape, x1, y1, x2, y2);
      DrawShape(xored.Canvas(), shape, x1, y1, x2, y2);
      ASSERT_EQ(Colours(xored), Colours(copied)) << "shape " << shape << " (" << x1 << "," << y1 << ")-(" << x2 << ","
                                                 << y2 << ")";
    }
  }
}

TEST_P(CanvasLayouts, FocusRectDotsEverySecondRingPixelAndRestores) {
  // Besides plain rings these are single pixels, rows and columns, a 2 x 2 block whose sides
  // touch, rings cut by the edges, one wholly beyond them, and empty or reversed rectangles, which
  // must change nothing.
  const TRect rects[] = {Rect(3, 4, 15, 12), Rect(5, 5, 6, 6),   Rect(5, 5, 6, 12),      Rect(2, 7, 19, 8),
                         Rect(4, 4, 6, 6),   Rect(4, 4, 5, 9),   Rect(-3, -2, 8, 9),     Rect(10, 10, 40, 30),
                         Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Rect(INT32_MIN, 3, 9, 6), Rect(5, 5, 5, 9),
                         Rect(7, 7, 3, 3)};
  for (const TRect& r : rects) {
    TBitmap b(20, 16, L());
    Scatter(b, 3);
    const std::vector<TColor> before = Colours(b);
    TCanvas& c = b.Canvas();
    c.Pen.Mode = TPenMode::pmNotXor;  // ignored, like pen and brush colours
    c.Brush.Color = kRed;
    c.DrawFocusRect(r);
    // Works in 64 bits so that stepping back from an edge near the end of the 32-bit range cannot
    // overflow. For an empty or reversed rectangle the first four conditions can never all hold.
    const auto onRing = [&](std::int64_t x, std::int64_t y) {
      return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom &&
             (x == r.Left || x == std::int64_t{r.Right} - 1 || y == r.Top || y == std::int64_t{r.Bottom} - 1);
    };
    // Tells a dot from a gap by a change of colour. That is reliable with channel masks, where
    // inversion alters every pixel; on a colour table a dot may keep its colour, hence the
    // trueColour conditions below.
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
          // The round trip through Encode and Decode reduces the expected colour to what the
          // layout can store, which 5- and 6-bit channels need.
          ASSERT_EQ(b.GetPixel(x, y), b.Decode(b.Encode(Inverted(was))));
        }
        // Of two ring pixels side by side exactly one is a dot.
        if (onRing(x + 1, y) && x + 1 < 20 && GetParam().trueColour) {
          // The rule also holds round corners and across touching sides, as in the 2 x 2 block.
          // Which of two neighbours is the dot is left open; only the alternation is fixed.
          ASSERT_NE(inverted(x, y), inverted(x + 1, y)) << x << "," << y;
        }
        if (onRing(x, y + 1) && y + 1 < 16 && GetParam().trueColour) {
          ASSERT_NE(inverted(x, y), inverted(x, y + 1)) << x << "," << y;
        }
      }
    // A second identical call must hit the same dots. The picture's colours are compared on all
    // layouts, colour tables included.
    c.DrawFocusRect(r);
    ASSERT_EQ(Colours(b), before) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

TEST_P(CanvasLayouts, FillAndFrameCoverExactlyTheirPixels) {
  struct Case {
    const char* what;
    TRect rect;
    bool frame;
    // Counted by hand: the clipped fill keeps columns 0 to 2 of rows 25 to 29, 15 pixels; a 10 x
    // 10 frame has 2 * 10 + 2 * 8 = 36; of the huge frame only bottom row 29 is visible, 30
    // pixels.
    int pixels;
  };
  const Case cases[] = {{"fill", Rect(10, 10, 20, 20), false, 100}, {"fill clipped", Rect(-5, 25, 3, 40), false, 15},
                        {"fill empty", Rect(10, 10, 10, 20), false, 0}, {"fill inverted", Rect(20, 20, 10, 10), false, 0},
                        {"frame", Rect(10, 10, 20, 20), true, 36},      {"frame no width", Rect(10, 10, 10, 20), true, 0},
                        {"frame no height", Rect(10, 10, 20, 10), true, 0}, {"frame one column", Rect(4, 2, 5, 9), true, 7},
                        {"frame 2x2", Rect(4, 2, 6, 4), true, 4},
                        {"frame huge", Rect(INT32_MIN, -1, INT32_MAX, 30), true, 30}};
  for (const Case& k : cases) {
    TBitmap b(30, 30, L());
    Reports reports(b);
    TCanvas& c = b.Canvas();
    // Black on the white ground can be stored by every layout in Layouts(), the one-bit table
    // included, so the colour check needs no special case.
    c.Brush.Color = clBlack;
    c.Pen.Mode = TPenMode::pmNotXor;  // ignored
    if (k.frame) {
      c.FrameRect(k.rect);
    } else {
      c.FillRect(k.rect);
    }
    // The position check and this count work together: no pixel may change outside the allowed
    // area, so a count equal to that area's size means none is missing.
    int changed = 0;
    for (std::int32_t y = 0; y < 30; ++y)
      for (std::int32_t x = 0; x < 30; ++x) {
        const TColor p = b.GetPixel(x, y);
        if (p == clWhite) continue;
        ++changed;
        ASSERT_EQ(p, clBlack) << k.what;
        const bool inside = x >= k.rect.Left && x < k.rect.Right && y >= k.rect.Top && y < k.rect.Bottom;
        const bool ring = x == k.rect.Left || x == k.rect.Right - 1 || y == k.rect.Top || y == k.rect.Bottom - 1;
        ASSERT_TRUE(inside && (!k.frame || ring)) << k.what << " at " << x << "," << y;
      }
    EXPECT_EQ(changed, k.pixels) << k.what;
    // An operation that paints nothing must stay silent, and one that paints reports once, even
    // for a frame with four sides.
    EXPECT_EQ(reports.count, k.pixels ? 1 : 0) << k.what;
  }
}

TEST_P(CanvasLayouts, RectangleRingInPenInsideInBrush) {
  TBitmap b(12, 10, L());
  TCanvas& c = b.Canvas();
  // A one-bit layout holds neither colour, so ring and inside are both black there and only the
  // extent of the rectangle is checked.
  c.Brush.Color = GetParam().holdsGreen ? kGreen : clBlack;
  c.Pen.Color = GetParam().holdsGreen ? kMagenta : clBlack;
  // Sorted, the corners give left 2, top 1, right 9 and bottom 8. With exclusive ends that is
  // columns 2 to 8 and rows 1 to 7.
  c.Rectangle(9, 8, 2, 1);  // corners in any order
  for (std::int32_t y = 0; y < 10; ++y)
    for (std::int32_t x = 0; x < 12; ++x) {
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
  // Each size up to 12 is tried, since small ellipses have the most special cases, then wider
  // steps: 19, 26, 33 and 40 for the width, and 17 to 37 by fives for the height.
  for (std::int32_t w = 1; w <= 41; w += (w < 12 ? 1 : 7)) {
    for (std::int32_t h = 1; h <= 41; h += (h < 12 ? 1 : 5)) {
      // The margin of two white pixels on each side lets the neighbour reads below stay inside the
      // bitmap and shows up anything drawn outside the rectangle.
      TBitmap b(w + 4, h + 4);
      TCanvas& c = b.Canvas();
      c.Brush.Color = kGreen;
      c.Ellipse(Rect(2, 2, 2 + w, 2 + h));
      const auto at = [&](std::int32_t x, std::int32_t y) { return b.GetPixel(x + 2, y + 2); };
      bool top = false, bottom = false, left = false, right = false;
      for (std::int32_t y = -2; y < h + 2; ++y)
        for (std::int32_t x = -2; x < w + 2; ++x) {
          const TColor p = at(x, y);
          const bool in = p != clWhite;
          const std::string where = std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," +
                                    std::to_string(y);
          ASSERT_TRUE(!in || (x >= 0 && x < w && y >= 0 && y < h)) << where;
          if (!in) continue;
          // Compares colours, not just coverage, so outline and inside must both be mirrored, here
          // left to right and on the next line top to bottom.
          ASSERT_EQ(at(w - 1 - x, y), p) << where;
          ASSERT_EQ(at(x, h - 1 - y), p) << where;
          top |= y == 0;
          bottom |= y == h - 1;
          left |= x == 0;
          right |= x == w - 1;
          // Only the four side neighbours count. A pixel that meets the outside just at a corner
          // must be brush-coloured, which makes the outline as thin as a closed one can be.
          const bool edge = at(x - 1, y) == clWhite || at(x + 1, y) == clWhite || at(x, y - 1) == clWhite ||
                            at(x, y + 1) == clWhite;
          ASSERT_EQ(p, edge ? clBlack : kGreen) << where;
          // Here x begins a run, and by symmetry the row must end at w - 1 - x. With w = 5 and x =
          // 1, columns 1 to 3 must all be covered, so a gap in a row is caught from its leftmost
          // run.
          if (at(x - 1, y) == clWhite) {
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
  // The height exceeds the 32-bit range and the centre lies at y = 32, the middle of the bitmap.
  // Within 32 rows of it the curve moves by far less than a pixel, so columns 0 and 63 stay
  // outline.
  c.Ellipse(0, -(INT32_MAX - 64), 64, INT32_MAX);
  for (std::int32_t y = 0; y < 64; ++y)
    for (std::int32_t x = 0; x < 64; ++x)
      ASSERT_EQ(b.GetPixel(x, y), x == 0 || x == 63 ? clBlack : kGreen) << x << "," << y;
  TBitmap whole(16, 16);
  whole.Canvas().Brush.Color = kBlue;
  // The outline is far beyond the bitmap on every side, so only the brush colour may be seen.
  whole.Canvas().Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < 16; ++x) ASSERT_EQ(whole.GetPixel(x, y), kBlue);
}

// A clipped ellipse shows the same pixels as the whole one drawn further in.
TEST(Ellipse, ClippingKeepsThePixels) {
  const TRect shapes[] = {Rect(-300, -200, 500, 100), Rect(-7, 3, 30, 90), Rect(-1000, -1000, 1030, 1020)};
  for (const TRect& r : shapes) {
    // Moves the lowest coordinate, -1000, to 100 and the highest, 1030, to 2130, so each shape
    // fits whole into the 2300 x 2300 bitmap. A new rectangle must keep to that range.
    const std::int32_t shift = 1100;
    TBitmap whole(2300, 2300), part(40, 30);
    // Both bitmaps keep their default pen and brush, so the comparison rests on the position of
    // the outline. The same shift is applied to all four sides to keep the size unchanged.
    whole.Canvas().Ellipse(Rect(r.Left + shift, r.Top + shift, r.Right + shift, r.Bottom + shift));
    part.Canvas().Ellipse(r);
    for (std::int32_t y = 0; y < 30; ++y)
      for (std::int32_t x = 0; x < 40; ++x) ASSERT_EQ(part.GetPixel(x, y), whole.GetPixel(x + shift, y + shift));
  }
}

// The pixels of a line: as many as its longer side, from the start point
// toward the end, each a step of one along the major axis.
TEST(Line, StepsFromStartToBeforeTheEnd) {
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    const std::int32_t x0 = rng() % 60, y0 = rng() % 60, x1 = rng() % 60, y1 = rng() % 60;
    std::vector<TPoint> pixels;
    // Both end points lie inside the 60 x 60 clip area, so nothing is cut and the full sequence is
    // seen in drawing order.
    LinePixels(x0, y0, x1, y1, 60, 60).ForEach([&](std::int32_t x, std::int32_t y) { pixels.push_back({x, y}); });
    const std::int32_t dx = x1 - x0, dy = y1 - y0, steps = std::max(std::abs(dx), std::abs(dy));
    // The end is left out, so the count equals the longer side: (0,0) to (5,2) gives five pixels,
    // x = 0 to 4. Equal points give none, and front() below needs at least one.
    ASSERT_EQ(static_cast<std::int32_t>(pixels.size()), steps);
    if (steps == 0) continue;
    EXPECT_EQ(pixels.front(), (TPoint{x0, y0}));
    const TPoint last = pixels.back();
    EXPECT_LE(std::max(std::abs(last.X - x1), std::abs(last.Y - y1)), 1);
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const std::int32_t sx = pixels[i].X - pixels[i - 1].X, sy = pixels[i].Y - pixels[i - 1].Y;
      ASSERT_LE(std::max(std::abs(sx), std::abs(sy)), 1);
      // Equal sides count as x-major; both coordinates then step together, so the choice makes no
      // difference to the pixels.
      ASSERT_TRUE(std::abs(dx) >= std::abs(dy) ? std::abs(sx) == 1 : std::abs(sy) == 1);
      // Never further from the true line than half a pixel across.
      const double cross = static_cast<double>(pixels[i].X - x0) * dy - static_cast<double>(pixels[i].Y - y0) * dx;
      // The cross product divided by the longer side is the distance along the minor axis. For
      // (0,0) to (5,2), pixel (1,0) gives 2, within 0.5 * 5 = 2.5. The small addition absorbs
      // exact halves.
      ASSERT_LE(std::abs(cross), 0.5 * steps + 1e-9) << round;
    }
  }
}

// The part of a line inside the bitmap, for end points anywhere in the
// 32-bit range, is the pixels that the whole line has there: the column or
// row at each step, from the rounded slope.
TEST(Line, FarOutsideClipsToTheSamePixels) {
  const std::int32_t w = 40, h = 30;
  std::vector<std::array<std::int32_t, 4>> lines = {
      {INT32_MIN, INT32_MIN, INT32_MAX, 5}, {INT32_MAX, INT32_MIN, -3, 17},   {-5, 12, INT32_MAX, 12},
      {INT32_MIN, 10, INT32_MAX, 11},       {12, INT32_MIN, 13, INT32_MAX},   {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
      {-100, -50, 200, 90},                 {39, -1000000, 0, 1000000},       {INT32_MIN, 29, 39, 0}};
  std::mt19937 rng(9);
  for (int i = 0; i < 200; ++i) {
    // Reinterprets all 32 random bits as a signed number, so start points are spread over the
    // whole range.
    const auto any = [&] { return static_cast<std::int32_t>(rng()); };
    // The end point is kept inside the 40 x 30 bitmap so that lines from far away actually reach
    // it.
    lines.push_back({any(), any(), static_cast<std::int32_t>(rng() % 40), static_cast<std::int32_t>(rng() % 30)});
  }
  for (const auto& l : lines) {
    // Sets ignore order and repeats; both are covered by StepsFromStartToBeforeTheEnd, which looks
    // at the sequence itself.
    std::set<std::pair<std::int32_t, std::int32_t>> drawn, expected;
    LinePixels(l[0], l[1], l[2], l[3], w, h).ForEach([&](std::int32_t x, std::int32_t y) { drawn.insert({x, y}); });
    // Widened before subtracting, since a difference here can reach 2^32 - 1.
    const std::int64_t dx = std::int64_t{l[2]} - l[0], dy = std::int64_t{l[3]} - l[1];
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const std::int64_t major = xMajor ? std::abs(dx) : std::abs(dy), minor = xMajor ? std::abs(dy) : std::abs(dx);
    const std::int64_t majorStart = xMajor ? l[0] : l[1], minorStart = xMajor ? l[1] : l[0];
    const std::int64_t majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1, minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
    // Walks the visible positions of the major axis instead of the steps of the line, of which
    // there may be over four thousand million.
    for (std::int64_t m = 0; m < (xMajor ? w : h); ++m) {
      const std::int64_t step = (m - majorStart) * majorSign;
      // Drops positions before the start and from the end point on. When both points are equal,
      // major is 0 and every position is dropped, so the division below never sees a zero divisor.
      if (step < 0 || step >= major) continue;
      // Rounds step * minor / major to the nearest whole number, halves away from the start: (0,0)
      // to (2,1) at step 1 gives (2 + 2) / 4 = 1. Twice the product of two 32-bit spans does not
      // fit 64 bits, hence the wider type.
      const auto rounded = static_cast<std::int64_t>((2 * static_cast<unsigned __int128>(step) * minor + major) /
                                                     (2 * static_cast<unsigned __int128>(major)));
      // The sign is applied after rounding, so a rising and a falling line are mirror images, even
      // at exact halves.
      const std::int64_t n = minorStart + minorSign * rounded;
      const std::int64_t x = xMajor ? m : n, y = xMajor ? n : m;
      if (x >= 0 && x < w && y >= 0 && y < h) expected.insert({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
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
  // The line follows x + y = 50, so inside the bitmap x runs from 1 to 49 and y from 49 to 1. The
  // report covers the clipped pixels, not the end points given.
  EXPECT_EQ(reports.last, Rect(1, 1, 50, 50));
  // None of the calls after this one may move the pen. The odd position, away from their corners,
  // would reveal one that did.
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

// A reference fill: breadth first over the 4 neighbours, by colour.
std::vector<TColor> ReferenceFill(const TBitmap& b, std::int32_t x0, std::int32_t y0, TColor colour, TColor brush,
                                  bool border) {
  // The result is painted in a copy while accept reads the untouched bitmap, so a brush equal to a
  // region colour cannot mislead the search.
  std::vector<TColor> c = Colours(b);
  const std::int32_t w = b.Width(), h = b.Height();
  std::vector<bool> seen(c.size());
  // A border fill enters anything that is not the given colour; a surface fill enters only that
  // colour. The seen test comes first in both and ends the search.
  const auto accept = [&](std::int32_t x, std::int32_t y) {
    const std::size_t i = static_cast<std::size_t>(y) * w + x;
    return !seen[i] && (border ? b.GetPixel(x, y) != colour : b.GetPixel(x, y) == colour);
  };
  std::deque<TPoint> queue{{x0, y0}};
  // The start is taken without asking accept, so the caller must make sure it is inside the bitmap
  // and belongs to the region.
  seen[static_cast<std::size_t>(y0) * w + x0] = true;
  while (!queue.empty()) {
    const TPoint p = queue.front();
    queue.pop_front();
    c[static_cast<std::size_t>(p.Y) * w + p.X] = brush;
    const TPoint next[] = {{p.X - 1, p.Y}, {p.X + 1, p.Y}, {p.X, p.Y - 1}, {p.X, p.Y + 1}};
    for (const TPoint& n : next) {
      if (n.X < 0 || n.Y < 0 || n.X >= w || n.Y >= h || !accept(n.X, n.Y)) continue;
      // Marked when queued, not when taken out, so a pixel reached from several sides enters the
      // queue once.
      seen[static_cast<std::size_t>(n.Y) * w + n.X] = true;
      queue.push_back(n);
    }
  }
  return c;
}

TEST_P(CanvasLayouts, FloodFillMatchesABreadthFirstFill) {
  std::mt19937 rng(21);
  // The first ink is the ground the fill mostly travels through; the others form obstacles.
  const std::vector<TColor> inks =
      GetParam().holdsGreen ? std::vector<TColor>{clWhite, clBlack, kGreen} : std::vector<TColor>{clWhite, clBlack};
  for (int round = 0; round < 40; ++round) {
    const std::int32_t w = 1 + rng() % 45, h = 1 + rng() % 35;
    TBitmap b(w, h, L());
    // Blotches of a few colours: long corridors, holes and pockets.
    const int density = 30 + static_cast<int>(rng() % 50);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x)
        b.SetPixel(x, y, static_cast<int>(rng() % 100) < density ? inks[0] : inks[1 + rng() % (inks.size() - 1)]);
    const std::int32_t x = rng() % w, y = rng() % h;
    // Every fourth round tests the border style, with black as the border; the others fill the
    // surface that holds the start pixel.
    const bool border = round % 4 == 3;
    const TColor colour = border ? inks[1] : b.GetPixel(x, y);
    TCanvas& c = b.Canvas();
    // Magenta is not among the inks, so filled pixels stand out. A one-bit layout has no third
    // colour: it takes the opposite one, and its border fills then paint white on white and must
    // leave the picture as it is.
    c.Brush.Color = GetParam().holdsGreen ? kMagenta : (colour == clWhite ? clBlack : clWhite);
    // ReferenceFill would paint a start that lies on the border, so such rounds are left out.
    if (border && b.GetPixel(x, y) == colour) continue;
    // Must be computed before the canvas fills, as it reads the same bitmap. The brush goes
    // through Encode and Decode because the canvas shows its stored form.
    const std::vector<TColor> expected = ReferenceFill(b, x, y, colour, b.Decode(b.Encode(c.Brush.Color)), border);
    c.FloodFill(x, y, colour, border ? TFillStyle::fsBorder : TFillStyle::fsSurface);
    ASSERT_EQ(Colours(b), expected) << "round " << round;
  }
}

TEST_P(CanvasLayouts, FloodFillThatCannotChangeAnythingReportsNothing) {
  TBitmap b(10, 10, L());
  Reports reports(b);
  TCanvas& c = b.Canvas();
  c.FloodFill(3, 3, clWhite);  // the region has the brush colour already
  EXPECT_EQ(c.Pixels(-1, 0), kNoColour);
  c.Brush.Color = clBlack;
  // Outside the bitmap the colour read is kNoColour; passing it on as the region's colour must be
  // harmless.
  c.FloodFill(-1, 0, c.Pixels(-1, 0));
  c.FloodFill(10, 3, clWhite);
  c.FloodFill(3, 3, clBlack);  // the pixel has another colour
  EXPECT_EQ(reports.count, 0);
  EXPECT_EQ(Colours(b), Colours(TBitmap(10, 10, L())));
  c.FloodFill(3, 3, clWhite);
  // A single report for the whole region, whatever number of runs the fill was made of.
  EXPECT_EQ(reports.count, 1);
  EXPECT_EQ(reports.last, Rect(0, 0, 10, 10));
  EXPECT_EQ(Colours(b), Colours(TBitmap(10, 10, L(), clBlack)));
}

// Colour-table entries of one colour are one region: fill reads colours.
TEST(FloodFill, EqualPaletteEntriesCountAsOneColour) {
  TBitmap b(6, 1, PixelLayout::Indexed(8, {clWhite, kGreen, clBlack, kGreen}));
  // Values 1 and 3 are both green, so the fill from the left crosses columns 0 to 3. Value 2 is
  // black and stops it, so the green pixel in column 5 stays.
  const std::uint32_t raws[] = {1, 3, 1, 3, 2, 3};
  for (std::int32_t x = 0; x < 6; ++x) b.SetRawPixel(x, 0, raws[x]);
  b.Canvas().Brush.Color = clWhite;
  b.Canvas().FloodFill(0, 0, kGreen);
  EXPECT_EQ(Colours(b), (std::vector<TColor>{clWhite, clWhite, clWhite, clWhite, clBlack, kGreen}));
  // The brush's stored colour equals the region's: nothing changes, not even the raw values.
  b.Canvas().Brush.Color = 0x11EE11;
  b.Canvas().FloodFill(5, 0, kGreen);
  EXPECT_EQ(b.RawPixel(5, 0), 3u);
}

TEST(FloodFill, FillsAPictureOf8192Squared) {
  // More than 67 million pixels: a fill whose stack or queue grew with each pixel would show here.
  TBitmap b(8192, 8192, PixelLayout::Rgb24());
  Reports reports(b);
  b.SetPixel(4000, 4000, clBlack);  // an island the fill goes round
  b.Canvas().Brush.Color = kYellow;
  // Starts in the top right corner, so the fill has to spread left and down over the full size.
  b.Canvas().FloodFill(8191, 0, clWhite);
  EXPECT_EQ(reports.count, 1);
  EXPECT_EQ(reports.last, Rect(0, 0, 8192, 8192));
  for (const TPoint p : {TPoint{0, 0}, TPoint{8191, 8191}, TPoint{0, 8191}, TPoint{3999, 4000}, TPoint{4001, 4000},
                         TPoint{4000, 3999}, TPoint{4000, 4001}})
    EXPECT_EQ(b.GetPixel(p.X, p.Y), kYellow);
  EXPECT_EQ(b.GetPixel(4000, 4000), clBlack);
  std::int64_t yellow = 0;
  // Samples rows 0, 97 and so on to 8148, 85 in all, to keep the check quick. Row 4000 with the
  // black island is not among them, so every sampled pixel must be yellow.
  for (std::int32_t y = 0; y < 8192; y += 97)
    for (std::int32_t x = 0; x < 8192; ++x) yellow += b.GetPixel(x, y) == kYellow;
  EXPECT_EQ(yellow, std::int64_t{85} * 8192);
}

// A serpentine of one-pixel corridors: the fill follows every turn.
TEST(FloodFill, FollowsAOnePixelMaze) {
  // Odd, so that the last row, 256, is a corridor and not a wall.
  const std::int32_t n = 257;
  TBitmap b(n, n, PixelLayout::Device(), clBlack);
  for (std::int32_t y = 0; y < n; y += 2) {
    for (std::int32_t x = 0; x < n; ++x) b.SetPixel(x, y, clWhite);
    // Opens the wall below a corridor alternately at the right and the left end: row 1 at column
    // 256, row 3 at column 0. No gap follows the last corridor.
    if (y + 1 < n) b.SetPixel((y / 2) % 2 == 0 ? n - 1 : 0, y + 1, clWhite);
  }
  const std::vector<TColor> expected = ReferenceFill(b, 0, 0, clWhite, kRed, false);
  b.Canvas().Brush.Color = kRed;
  b.Canvas().FloodFill(0, 0, clWhite);
  EXPECT_EQ(Colours(b), expected);
  // The last gap, in row 255, is at column 0, so this pixel is where the fill enters the final
  // corridor after all the turns.
  EXPECT_EQ(b.GetPixel(0, n - 1), kRed);
}

TEST(Pixels, ReadAndWriteInsideOnly) {
  TBitmap b(4, 3, PixelLayout::Rgb565());
  Reports reports(b);
  TCanvas& c = b.Canvas();
  // One step beyond each of the four edges, then the extremes of the coordinate range.
  for (const TPoint p : {TPoint{-1, 0}, TPoint{0, -1}, TPoint{4, 0}, TPoint{0, 3}, TPoint{INT32_MIN, INT32_MAX}})
    EXPECT_EQ(c.Pixels(p.X, p.Y), kNoColour);
  c.SetPixels(-1, 0, clBlack);
  EXPECT_EQ(reports.count, 0);
  c.SetPixels(3, 2, 0x0A0B0C);  // stored as the nearest 565 colour
  EXPECT_EQ(c.Pixels(3, 2), b.Decode(b.Encode(0x0A0B0C)));
  // A single pixel is reported as a 1 x 1 rectangle with exclusive right and bottom.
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
  c.CopyRect(Rect(0, 0, 5, 5), other.Canvas(), Rect(0, 0, 5, 5));
  // Tried in both directions: an empty target has nothing to paint, and an empty source leaves the
  // other bitmap's pixels alone.
  other.Canvas().CopyRect(Rect(0, 0, 5, 5), c, Rect(0, 0, 5, 5));
  EXPECT_EQ(reports.count, 0);
  EXPECT_EQ(c.Pixels(0, 0), kNoColour);
  EXPECT_EQ(Colours(other), Colours(TBitmap(5, 5)));
}

// Spans on every layout against the obvious pixel-by-pixel version.
TEST_P(CanvasLayouts, SpansMatchPixelByPixel) {
  for (int kind = 0; kind < 2; ++kind) {
    // Nine start columns cover every position of a pixel within a byte, even at eight pixels per
    // byte. The lengths reach from nothing to several whole bytes with loose ends.
    for (std::int32_t x0 = 0; x0 < 9; ++x0) {
      for (std::int32_t n : {0, 1, 2, 3, 4, 5, 7, 8, 13, 16, 31, 40}) {
        // The row above and the five columns past the end must stay unchanged, so a span that
        // writes whole bytes or words too far is noticed.
        TBitmap fast(x0 + n + 5, 2, L()), slow(x0 + n + 5, 2, L());
        Scatter(fast, 17);
        Scatter(slow, 17);
        const TColor colour = 0x4080C0;
        // An operation is prepared for one bitmap's layout. It is used for slow as well only
        // because both share that layout.
        const RasterOp op = kind == 0 ? StoreOp(fast, colour) : NotXorOp(fast, colour);
        ApplySpan(fast, 1, x0, x0 + n, op);
        for (std::int32_t x = x0; x < x0 + n; ++x) {
          if (kind == 0) {
            slow.SetPixel(x, 1, colour);
          } else if (slow.Layout().IsIndexed()) {
            // On an indexed layout the operation is a table from old stored value to new one, so
            // the slow path can look it up directly.
            slow.SetRawPixel(x, 1, op.Table[slow.RawPixel(x, 1)]);
          } else {
            // Equals ~(pixel ^ pen) limited to the colour bits, as x ^ ~p is ~(x ^ p). Bits
            // outside ColourBits keep their value, which comparing raw values checks.
            slow.SetRawPixel(x, 1, slow.RawPixel(x, 1) ^ (~slow.Encode(colour) & ColourBits(slow)));
          }
        }
        ASSERT_EQ(Raws(fast), Raws(slow)) << kind << " " << x0 << " " << n;
      }
    }
  }
}

// With 8-bit channels the inverting pen is the stated formula on colours;
// with narrower channels it still inverts each channel exactly.
TEST_P(CanvasLayouts, NotXorFollowsTheChannelFormula) {
  if (!GetParam().trueColour) GTEST_SKIP() << "colour tables store the nearest entry";
  std::mt19937 rng(2);
  for (int i = 0; i < 200; ++i) {
    TBitmap b(1, 1, L(), rng() & 0xFFFFFF);
    // Odd rounds use black, the pen for which the result is a plain inversion and can be checked
    // on narrow channels too.
    const TColor pen = i % 2 ? TColor{clBlack} : static_cast<TColor>(rng() & 0xFFFFFF);
    const TColor pixel = b.GetPixel(0, 0);
    ApplyPixel(b, 0, 0, NotXorOp(b, pen));
    if (L().BitsPerPixel >= 24) {
      // For example a red pen on white: 0x0000FF ^ 0xFFFFFF is 0xFFFF00, and its inverse within 24
      // bits is 0x0000FF, the pen itself.
      ASSERT_EQ(b.GetPixel(0, 0), ~(pen ^ pixel) & 0xFFFFFF);
    } else if (pen == clBlack) {
      ASSERT_EQ(b.GetPixel(0, 0), Inverted(pixel));
    }
  }
}

// On a colour table the inverting operations pair entries, so drawing twice
// restores even where the table lacks the inverse colours.
TEST(NotXor, ColourTablesPairTheirEntries) {
  // Besides the two large tables, one of three colours without any complements and one with a
  // single entry, where no pair of different colours exists.
  const std::vector<TColor> tables[] = {Vga16(), Palette256(), {0x102030, 0x405060, 0x708090}, {clWhite}};
  for (const auto& table : tables) {
    for (const TColor pen : {clBlack, clWhite, kGreen, TColor{0x123456}}) {
      const int bits = table.size() > 16 ? 8 : table.size() > 2 ? 4 : 1;
      TBitmap b(1, 1, PixelLayout::Indexed(bits, table));
      const RasterOp op = NotXorOp(b, pen);
      // Runs over every value the bit depth can store, including those past the end of a short
      // table, such as 3 to 15 with three entries at four bits.
      for (std::uint32_t i = 0; i < (1u << bits); ++i) {
        // Compares colours, not indices: the way back may end on another entry of the same colour.
        ASSERT_EQ(b.Decode(op.Table[op.Table[i]]), b.Decode(i)) << pen << " " << i;
        // Where the table holds the colour and its exact result, that is used.
        const TColor exact = ~(pen ^ b.Decode(i)) & 0xFFFFFF;
        // With the 16 colours and a black pen, green must become magenta, but 0x808080 is exempt
        // because its result 0x7F7F7F is not in the table.
        if (b.Decode(b.Encode(exact)) == exact && b.Decode(b.Encode(b.Decode(i))) == b.Decode(i)) {
          ASSERT_EQ(b.Decode(op.Table[i]), exact);
        }
      }
    }
  }
}

TEST(Text, EmptyTextOnlyMovesThePen) {
  TBitmap b(40, 30);
  Reports reports(b);
  TCanvas& c = b.Canvas();
  c.TextOut(5, 5, QString());
  // The pen goes to the start of the text plus its advance, which is zero here.
  EXPECT_EQ(c.PenPos, (TPoint{5, 5}));
  EXPECT_EQ(reports.count, 0);
  EXPECT_EQ(Colours(b), Colours(TBitmap(40, 30)));
}

// The box is as wide as the advance and as high as the character cell;
// inside it only the brush and the font colour appear, outside nothing.
TEST_P(CanvasLayouts, TextShowsTwoColoursInItsBox) {
  const TColor brush = GetParam().holdsGreen ? kGreen : clBlack;
  // White ink on a one-bit layout equals the ground outside the box, which is why the letters are
  // counted only inside it.
  const TColor ink = GetParam().holdsGreen ? kMagenta : clWhite;
  for (const int size : {8, 12, 20}) {
    // Large enough for the text at the biggest size: the reported rectangle is compared with the
    // unclipped box, so a longer text or larger size needs a wider bitmap.
    TBitmap b(260, 60, L());
    Reports reports(b);
    TCanvas& c = b.Canvas();
    c.Brush.Color = brush;
    c.Font.Color = ink;
    c.Font.Size = size;
    c.Pen.Mode = TPenMode::pmNotXor;  // ignored
    const QString text = QStringLiteral("Ag Жy 1;");
    const std::int32_t w = c.TextWidth(text), h = c.TextHeight(text);
    ASSERT_GT(w, 0);
    ASSERT_GE(h, c.Font.PixelHeight());
    c.TextOut(7, 3, text);
    // The pen moves right by the advance and stays at the top of the text, ready for the next
    // piece.
    EXPECT_EQ(c.PenPos, (TPoint{7 + w, 3}));
    EXPECT_EQ(reports.count, 1);
    EXPECT_EQ(reports.last, Rect(7, 3, 7 + w, 3 + h));
    int letters = 0;
    for (std::int32_t y = 0; y < 60; ++y)
      for (std::int32_t x = 0; x < 260; ++x) {
        const TColor p = b.GetPixel(x, y);
        if (x < 7 || x >= 7 + w || y < 3 || y >= 3 + h) {
          ASSERT_EQ(p, clWhite) << size << " outside at " << x << "," << y;
        } else {
          // Allows no blended edge colours, so the letters must be drawn without smoothing.
          ASSERT_TRUE(p == brush || p == ink) << size << " at " << x << "," << y;
          letters += p == ink;
        }
      }
    // A low bound that grows with the size, enough to show that letters were really drawn and not
    // just an empty box.
    EXPECT_GT(letters, 10 * size);
  }
}

TEST(Text, UsesTheFixedFamilyAtThePixelHeight) {
  TFont font;
  const QFont qt = RasterFont(font);
  EXPECT_EQ(QFontInfo(qt).family(), QString::fromLatin1(kFallbackFontFamily));
  // 8 points at 96 pixels per inch are 8 * 96 / 72 = 10.67, rounded to 11.
  EXPECT_EQ(qt.pixelSize(), 11);
  // The letters grow with the pixel height: a capital is about 0.73 of it.
  for (const auto& [size, cap] : {std::pair{8, 8}, std::pair{12, 12}, std::pair{36, 35}}) {
    // The sizes give pixel heights of 11, 16 and 48; 0.73 of those is about 8, 12 and 35, the
    // expected capitals.
    TBitmap b(200, 80);
    TCanvas& c = b.Canvas();
    c.Font.Size = size;
    c.TextOut(0, 0, QStringLiteral("H"));
    // If no black pixel is found these starting values give a height of -1000, so a missing letter
    // fails the check.
    std::int32_t top = 1000, bottom = -1;
    for (std::int32_t y = 0; y < 80; ++y)
      for (std::int32_t x = 0; x < 200; ++x)
        if (b.GetPixel(x, y) == clBlack) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    EXPECT_NEAR(bottom - top + 1, cap, 1) << size;
  }
}

TEST(Text, PixelHeightRounding) {
  struct Case {
    int size, ppi, pixels;
  };
  // Pixels are size * ppi / 72 rounded: 10 at 96 gives 13.33, so 13. A negative size counts by its
  // magnitude, size 0 gives the same as 8, a ppi of 0 the same as 96, and the result stops at
  // 2048.
  const Case cases[] = {{8, 96, 11},   {12, 96, 16},        {10, 96, 13},          {1, 96, 1},     {9, 120, 15},
                        {0, 96, 11},   {-12, 96, 16},       {100000, 96, 2048},    {INT32_MIN, 96, 2048},
                        {INT32_MAX, 96, 2048}, {8, 0, 11}, {3, 72, 3}};
  for (const Case& k : cases) {
    TFont f;
    f.Size = k.size;
    f.PixelsPerInch = k.ppi;
    EXPECT_EQ(f.PixelHeight(), k.pixels) << k.size << " pt at " << k.ppi;
  }
}

// Text cut by the bitmap's edges shows the same pixels as uncut text, and a
// huge font far outside stays cheap.
TEST(Text, ClippedTextKeepsItsPixels) {
  TBitmap whole(300, 80), part(50, 20);
  whole.Canvas().Font.Size = 20;
  part.Canvas().Font.Size = 20;
  whole.Canvas().Brush.Color = kYellow;
  part.Canvas().Brush.Color = kYellow;
  whole.Canvas().TextOut(0, 0, QStringLiteral("Clip me"));
  // Starting 13 left and 9 above the corner, pixel (0, 0) here must equal (13, 9) of the uncut
  // text. The yellow brush makes the box part of the comparison.
  part.Canvas().TextOut(-13, -9, QStringLiteral("Clip me"));
  for (std::int32_t y = 0; y < 20; ++y)
    for (std::int32_t x = 0; x < 50; ++x) ASSERT_EQ(part.GetPixel(x, y), whole.GetPixel(x + 13, y + 9));
  TCanvas& c = part.Canvas();
  // PixelHeight limits this size to 2048 pixels, so the letters are large but bounded.
  c.Font.Size = 1000000;
  c.TextOut(-3000, INT32_MIN, QStringLiteral("big"));
  EXPECT_EQ(c.PenPos.Y, INT32_MIN);
  c.TextOut(INT32_MAX - 5, 0, QStringLiteral("x"));
  // The letter is wider than the 5 units left, so the pen's position stops at the largest value
  // instead of wrapping round.
  EXPECT_EQ(c.PenPos.X, INT32_MAX);
  c.TextOut(-500, -300, QStringLiteral("W"));
  EXPECT_EQ(part.GetPixel(0, 0) == kYellow || part.GetPixel(0, 0) == clBlack, true);
}

// An equal-size copy is exact; pixels whose source lies outside keep theirs.
TEST_P(CanvasLayouts, CopyRectOfEqualSizeCopiesExactly) {
  // One source lies inside the 20 x 15 bitmap, one sticks out at the top left, one at the bottom
  // right, and one is entirely outside, so nothing may be copied from it.
  const TRect sources[] = {Rect(2, 3, 12, 9), Rect(-4, -2, 6, 5), Rect(15, 10, 25, 18), Rect(INT32_MIN, 0, INT32_MIN + 10, 5)};
  for (const TRect& s : sources) {
    // Once with the same layout on both sides and once into 24-bit pixels, where the values have
    // to be converted.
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
          // Maps the target pixel back to its source in 64 bits; with a source at INT32_MIN the
          // steps would overflow in 32.
          const std::int64_t sx = std::int64_t{x} - d.Left + s.Left, sy = std::int64_t{y} - d.Top + s.Top;
          const bool copied = x >= d.Left && x < d.Right && y >= d.Top && y < d.Bottom && sx >= 0 && sx < 20 && sy >= 0 &&
                              sy < 15;
          // The copied colour is expected as the target stores it. Where no source pixel exists,
          // the scattered value from before must still be there.
          const TColor want = copied ? to.Decode(to.Encode(from.GetPixel(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy))))
                                     : before[static_cast<std::size_t>(y * 16 + x)];
          ASSERT_EQ(to.GetPixel(x, y), want) << x << "," << y;
        }
    }
  }
}

TEST_P(CanvasLayouts, CopyRectWithinOneBitmapReadsTheOldPixels) {
  // Overlapping moves in several directions: a copy that ran in one fixed order would overwrite
  // source pixels before reading them for some of these.
  const TPoint shifts[] = {{3, 2}, {-3, -2}, {4, -1}, {-1, 5}, {0, 0}, {1, 0}};
  for (const TPoint s : shifts) {
    for (const bool scaled : {false, true}) {
      TBitmap b(24, 20, L());
      Scatter(b, 8);
      // A separate copy of the start state. Copying from it cannot overlap the target, so it gives
      // the result that the copy within one bitmap has to match.
      TBitmap old;
      old.Assign(b);
      const TRect source = Rect(4, 4, 16, 14);
      // Scaled, the 12 x 10 source becomes 18 x 5, stretched across and squeezed down in one call.
      const TRect dest = scaled ? Rect(4 + s.X, 4 + s.Y, 4 + s.X + 18, 4 + s.Y + 5)
                                : Rect(4 + s.X, 4 + s.Y, 16 + s.X, 14 + s.Y);
      TBitmap expected;
      expected.Assign(b);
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
          // Whole-number division rounds down, as x - d.Left is not negative here. For the 16-wide
          // target, columns 0 to 3 map to source columns -2 and -1 and stay red; column 4 gives -2
          // + 40 / 16 = 0, the first one copied.
          const std::int64_t sx = s.Left + (x - d.Left) * s.Width() / d.Width();
          const std::int64_t sy = s.Top + (y - d.Top) * s.Height() / d.Height();
          if (sx >= 0 && sx < 8 && sy >= 0 && sy < 6) want = from.GetPixel(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy));
        }
        ASSERT_EQ(to.GetPixel(x, y), want) << x << "," << y;
      }
    // One report per call, also when part of the target is cut off or keeps its old pixels.
    EXPECT_EQ(reports.count, 1);
  }
}

}  // namespace
