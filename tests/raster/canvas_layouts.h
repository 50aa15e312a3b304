// What the drawing-surface tests share: every kind of bitmap layout, and
// helpers that read pixels back and draw shapes between random points.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"

namespace canvas_testing {

inline constexpr TColor kGreen = 0x00FF00, kMagenta = 0xFF00FF, kRed = 0x0000FF, kBlue = 0xFF0000, kYellow = 0x00FFFF;

inline std::vector<TColor> Vga16() {
  return {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
          0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
}

// The 16 colours, a 6 x 6 x 6 cube (which repeats some of them) and greys.
inline std::vector<TColor> Palette256() {
  std::vector<TColor> p = Vga16();
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back(RGB(51 * r, 51 * g, 51 * b));
  for (int i = 0; p.size() < 256; ++i) p.push_back(RGB(8 + 10 * i, 8 + 10 * i, 8 + 10 * i));
  return p;
}

struct LayoutCase {
  const char* name;
  PixelLayout layout;
  bool trueColour;  // channel masks: every inverting operation is exact
  bool holdsGreen;  // green and magenta are stored exactly
};

inline std::vector<LayoutCase> Layouts() {
  return {{"Device32", PixelLayout::Device(), true, true},
          {"Rgb24", PixelLayout::Rgb24(), true, true},
          {"Rgb555", PixelLayout::Rgb555(), true, true},
          {"Rgb565", PixelLayout::Rgb565(), true, true},
          {"Indexed8", PixelLayout::Indexed(8, Palette256()), false, true},
          {"Indexed4", PixelLayout::Indexed(4, Vga16()), false, true},
          {"Indexed1", PixelLayout::Indexed(1, {clBlack, clWhite}), false, false}};
}

inline std::string LayoutName(const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; }

// Every pixel's colour, row by row.
inline std::vector<TColor> Colours(const TBitmap& b) {
  std::vector<TColor> c;
  for (std::int32_t y = 0; y < b.Height(); ++y)
    for (std::int32_t x = 0; x < b.Width(); ++x) c.push_back(b.GetPixel(x, y));
  return c;
}

inline std::vector<std::uint32_t> Raws(const TBitmap& b) {
  std::vector<std::uint32_t> c;
  for (std::int32_t y = 0; y < b.Height(); ++y)
    for (std::int32_t x = 0; x < b.Width(); ++x) c.push_back(b.RawPixel(x, y));
  return c;
}

// Random stored values, all of them valid for the layout.
inline void Scatter(TBitmap& b, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const PixelLayout& l = b.Layout();
  for (std::int32_t y = 0; y < b.Height(); ++y)
    for (std::int32_t x = 0; x < b.Width(); ++x) {
      if (l.IsIndexed()) {
        b.SetRawPixel(x, y, static_cast<std::uint32_t>(rng() % l.Palette.size()));
      } else {
        b.SetPixel(x, y, rng() & 0xFFFFFF);
      }
    }
}

// Counts the change reports of a bitmap and keeps the last rectangle.
struct Reports {
  int count = 0;
  TRect last;
  explicit Reports(TBitmap& b) {
    b.OnChange = [this](const TRect& r) {
      ++count;
      last = r;
    };
  }
};

inline TColor Inverted(TColor c) { return c ^ 0xFFFFFF; }

// Mostly points near a 37 x 23 bitmap, some anywhere in the 32-bit range.
inline std::int32_t FarOrNear(std::mt19937& rng) {
  const std::int32_t far[] = {INT32_MIN, -1000000007, -40, -1, 0, 5, 18, 36, 60, 1000000009, INT32_MAX};
  return rng() % 3 == 0 ? far[rng() % std::size(far)] : static_cast<std::int32_t>(rng() % 80) - 20;
}

// A line, an ellipse or a rectangle between two points.
inline void DrawShape(TCanvas& c, int shape, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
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

}  // namespace canvas_testing
