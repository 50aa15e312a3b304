// Text drawn on the surface: its box, its font and its clipping.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <cstdint>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"
#include "raster/raster_text.h"
#include "tests/raster/canvas_layouts.h"

namespace canvas_testing {
namespace {

TEST(Text, EmptyTextOnlyMovesThePen) {
  TBitmap b(40, 30);
  Reports reports(b);
  TCanvas& c = b.Canvas();
  c.TextOut(5, 5, QString());
  EXPECT_EQ(c.PenPos, (TPoint{5, 5}));
  EXPECT_EQ(reports.count, 0);
  EXPECT_EQ(Colours(b), Colours(TBitmap(40, 30)));
}

// The box is as wide as the advance and as high as the character cell;
// inside it only the brush and the font colour appear, outside nothing.
TEST_P(CanvasLayouts, TextShowsTwoColoursInItsBox) {
  const TColor brush = GetParam().holdsGreen ? kGreen : clBlack;
  const TColor ink = GetParam().holdsGreen ? kMagenta : clWhite;
  for (const int size : {8, 12, 20}) {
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
          ASSERT_TRUE(p == brush || p == ink) << size << " at " << x << "," << y;
          letters += p == ink;
        }
      }
    EXPECT_GT(letters, 10 * size);
  }
}

TEST(Text, UsesTheFixedFamilyAtThePixelHeight) {
  TFont font;
  const QFont qt = RasterFont(font);
  EXPECT_EQ(QFontInfo(qt).family(), QString::fromLatin1(kFallbackFontFamily));
  EXPECT_EQ(qt.pixelSize(), 11);
  // The letters grow with the pixel height: a capital is about 0.73 of it.
  for (const auto& [size, cap] : {std::pair{8, 8}, std::pair{12, 12}, std::pair{36, 35}}) {
    TBitmap b(200, 80);
    TCanvas& c = b.Canvas();
    c.Font.Size = size;
    c.TextOut(0, 0, QStringLiteral("H"));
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
  const Case cases[] = {{8, 96, 11},           {12, 96, 16},          {10, 96, 13},  {1, 96, 1},
                        {9, 120, 15},          {0, 96, 11},           {-12, 96, 16}, {100000, 96, 2048},
                        {INT32_MIN, 96, 2048}, {INT32_MAX, 96, 2048}, {8, 0, 11},    {3, 72, 3}};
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
  part.Canvas().TextOut(-13, -9, QStringLiteral("Clip me"));
  for (std::int32_t y = 0; y < 20; ++y)
    for (std::int32_t x = 0; x < 50; ++x) ASSERT_EQ(part.GetPixel(x, y), whole.GetPixel(x + 13, y + 9));
  TCanvas& c = part.Canvas();
  c.Font.Size = 1000000;
  c.TextOut(-3000, INT32_MIN, QStringLiteral("big"));
  EXPECT_EQ(c.PenPos.Y, INT32_MIN);
  c.TextOut(INT32_MAX - 5, 0, QStringLiteral("x"));
  EXPECT_EQ(c.PenPos.X, INT32_MAX);
  c.TextOut(-500, -300, QStringLiteral("W"));
  EXPECT_EQ(part.GetPixel(0, 0) == kYellow || part.GetPixel(0, 0) == clBlack, true);
}

}  // namespace
}  // namespace canvas_testing
