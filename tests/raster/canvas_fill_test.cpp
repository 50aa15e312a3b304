// The flood fill, against a breadth-first reference fill.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"
#include "tests/raster/canvas_layouts.h"

namespace canvas_testing {
namespace {

// A reference fill: breadth first over the 4 neighbours, by colour.
std::vector<TColor> ReferenceFill(const TBitmap& b, std::int32_t x0, std::int32_t y0, TColor colour, TColor brush,
                                  bool border) {
  // The result is painted into this copy while the tests below read the unchanged bitmap, so a
  // brush equal to the searched colour cannot confuse the search.
  std::vector<TColor> c = Colours(b);
  const std::int32_t w = b.Width(), h = b.Height();
  std::vector<bool> seen(c.size());
  const auto accept = [&](std::int32_t x, std::int32_t y) {
    const std::size_t i = static_cast<std::size_t>(y) * w + x;
    // A border fill spreads through everything except the given colour; a surface fill spreads
    // only through that colour.
    return !seen[i] && (border ? b.GetPixel(x, y) != colour : b.GetPixel(x, y) == colour);
  };
  std::deque<TPoint> queue{{x0, y0}};
  // The start is queued without asking accept, so it is painted whatever its colour. Callers must
  // pass a start inside the bitmap that belongs to the region.
  seen[static_cast<std::size_t>(y0) * w + x0] = true;
  while (!queue.empty()) {
    const TPoint p = queue.front();
    queue.pop_front();
    c[static_cast<std::size_t>(p.Y) * w + p.X] = brush;
    const TPoint next[] = {{p.X - 1, p.Y}, {p.X + 1, p.Y}, {p.X, p.Y - 1}, {p.X, p.Y + 1}};
    for (const TPoint& n : next) {
      // The bounds come first because accept indexes seen and reads the pixel.
      if (n.X < 0 || n.Y < 0 || n.X >= w || n.Y >= h || !accept(n.X, n.Y)) continue;
      // Marked when queued, not when taken out, so a pixel reached from two sides enters the queue
      // once.
      seen[static_cast<std::size_t>(n.Y) * w + n.X] = true;
      queue.push_back(n);
    }
  }
  return c;
}

TEST_P(CanvasLayouts, FloodFillMatchesABreadthFirstFill) {
  std::mt19937 rng(21);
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
    // Rounds 3, 7, 11 and so on are border fills, with black as the border.
    const bool border = round % 4 == 3;
    const TColor colour = border ? inks[1] : b.GetPixel(x, y);
    TCanvas& c = b.Canvas();
    // Magenta is not among the inks, so painted pixels stand out. With only two colours the brush
    // is the opposite of the searched one.
    c.Brush.Color = GetParam().holdsGreen ? kMagenta : (colour == clWhite ? clBlack : clWhite);
    // A start on the border itself is skipped, since the reference would paint it regardless.
    if (border && b.GetPixel(x, y) == colour) continue;
    // Must be computed before the real fill changes the bitmap it reads.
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
  // These calls start just left of the bitmap and then just past its right edge; neither may paint
  // or report.
  c.FloodFill(-1, 0, c.Pixels(-1, 0));
  c.FloodFill(10, 3, clWhite);
  c.FloodFill(3, 3, clBlack);  // the pixel has another colour
  EXPECT_EQ(reports.count, 0);
  EXPECT_EQ(Colours(b), Colours(TBitmap(10, 10, L())));
  // The same start with the matching colour does fill, which shows that the earlier silence came
  // from the arguments. All 100 pixels change under a single report.
  c.FloodFill(3, 3, clWhite);
  EXPECT_EQ(reports.count, 1);
  EXPECT_EQ(reports.last, Rect(0, 0, 10, 10));
  EXPECT_EQ(Colours(b), Colours(TBitmap(10, 10, L(), clBlack)));
}

// Colour-table entries of one colour are one region: fill reads colours.
TEST(FloodFill, EqualPaletteEntriesCountAsOneColour) {
  TBitmap b(6, 1, PixelLayout::Indexed(8, {clWhite, kGreen, clBlack, kGreen}));
  // Entries 1 and 3 are both green, so the fill crosses the first four pixels, stops at black in
  // column 4 and never reaches column 5.
  const std::uint32_t raws[] = {1, 3, 1, 3, 2, 3};
  for (std::int32_t x = 0; x < 6; ++x) b.SetRawPixel(x, 0, raws[x]);
  b.Canvas().Brush.Color = clWhite;
  b.Canvas().FloodFill(0, 0, kGreen);
  EXPECT_EQ(Colours(b), (std::vector<TColor>{clWhite, clWhite, clWhite, clWhite, clBlack, kGreen}));
  // The brush's stored colour equals the region's: nothing changes, not even the raw values.
  b.Canvas().Brush.Color = 0x11EE11;
  b.Canvas().FloodFill(5, 0, kGreen);
  // The brush is nearest to green, whose first entry is 1. Repainting would have turned the raw 3
  // into 1.
  EXPECT_EQ(b.RawPixel(5, 0), 3u);
}

TEST(FloodFill, FillsAPictureOf8192Squared) {
  TBitmap b(8192, 8192, PixelLayout::Rgb24());
  Reports reports(b);
  // Reports is already attached here, yet one report is expected in total: SetPixel sends none.
  b.SetPixel(4000, 4000, clBlack);  // an island the fill goes round
  b.Canvas().Brush.Color = kYellow;
  b.Canvas().FloodFill(8191, 0, clWhite);
  EXPECT_EQ(reports.count, 1);
  EXPECT_EQ(reports.last, Rect(0, 0, 8192, 8192));
  for (const TPoint p : {TPoint{0, 0}, TPoint{8191, 8191}, TPoint{0, 8191}, TPoint{3999, 4000}, TPoint{4001, 4000},
                         TPoint{4000, 3999}, TPoint{4000, 4001}})
    EXPECT_EQ(b.GetPixel(p.X, p.Y), kYellow);
  EXPECT_EQ(b.GetPixel(4000, 4000), clBlack);
  std::int64_t yellow = 0;
  for (std::int32_t y = 0; y < 8192; y += 97)
    for (std::int32_t x = 0; x < 8192; ++x) yellow += b.GetPixel(x, y) == kYellow;
  // Rows 0, 97, up to 8148 make 85 samples. Row 4000 is not among them, so the black island takes
  // nothing from the count.
  EXPECT_EQ(yellow, std::int64_t{85} * 8192);
}

// A serpentine of one-pixel corridors: the fill follows every turn.
TEST(FloodFill, FollowsAOnePixelMaze) {
  const std::int32_t n = 257;
  TBitmap b(n, n, PixelLayout::Device(), clBlack);
  for (std::int32_t y = 0; y < n; y += 2) {
    for (std::int32_t x = 0; x < n; ++x) b.SetPixel(x, y, clWhite);
    // The openings alternate between the right and left ends, so each corridor must be run through
    // in full. The last row, 256, has no opening below it.
    if (y + 1 < n) b.SetPixel((y / 2) % 2 == 0 ? n - 1 : 0, y + 1, clWhite);
  }
  const std::vector<TColor> expected = ReferenceFill(b, 0, 0, clWhite, kRed, false);
  b.Canvas().Brush.Color = kRed;
  b.Canvas().FloodFill(0, 0, clWhite);
  EXPECT_EQ(Colours(b), expected);
  // The bottom corridor is entered at its left end, through the opening in row 255, after all 128
  // corridors above it.
  EXPECT_EQ(b.GetPixel(0, n - 1), kRed);
}

}  // namespace
}  // namespace canvas_testing
