// Pictures whose every pixel is labelled, the pixels a rotation gives as a
// grid of colours, and the rotation straight from its definition: what the
// rotation tests compare.
#pragma once

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"
#include "transforms/rotate.h"
#include "transforms/rotate_numbers.h"

inline constexpr TColor kMargin = 0x123456;  // no labelled pixel has it
inline constexpr TColor kOtherBrush = 0x00FF00;

// Every pixel its own colour: p(x, y) is y * w + x + 1, never 0 or kMargin
// for the sizes used here.
inline TColor Label(std::int32_t x, std::int32_t y, std::int32_t w) {
  return static_cast<TColor>(std::int64_t{y} * w + x + 1);
}

// A device-format (32-bit) picture of labelled pixels, with a surface whose
// brush is kOtherBrush.
inline void MakeLabelled(TBitmap& b, std::int32_t w, std::int32_t h) {
  b.SetSize(w, h);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) b.SetPixel(x, y, Label(x, y, w));
  }
  b.Canvas().Brush.Color = kOtherBrush;
}

struct Pixels {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<TColor> Colours;  // row by row
};

inline Pixels PixelsOf(const TBitmap& b) {
  Pixels p{b.Width(), b.Height(), {}};
  for (std::int32_t y = 0; y < b.Height(); ++y) {
    for (std::int32_t x = 0; x < b.Width(); ++x) p.Colours.push_back(b.GetPixel(x, y));
  }
  return p;
}

// The first pixel where two results differ, or "" when they are the same.
inline std::string Difference(const Pixels& want, const Pixels& got) {
  std::ostringstream s;
  if (want.Width != got.Width || want.Height != got.Height) {
    s << "size " << got.Width << "x" << got.Height << ", want " << want.Width << "x" << want.Height;
    return s.str();
  }
  for (std::size_t i = 0; i < want.Colours.size(); ++i) {
    if (want.Colours[i] != got.Colours[i]) {
      s << "pixel (" << i % want.Width << ", " << i / want.Width << ") is " << std::hex << got.Colours[i] << ", want "
        << want.Colours[i];
      return s.str();
    }
  }
  return "";
}

// Rows written as in the examples: "M p01 / p10 p11", M the margin colour,
// pXY the source pixel of column X and row Y.
inline Pixels Expected(const std::string& rows, std::int32_t sourceWidth) {
  Pixels p;
  std::istringstream in(rows);
  std::string token;
  std::int32_t column = 0;
  p.Height = 1;
  while (in >> token) {
    if (token == "/") {
      p.Width = column;
      column = 0;
      ++p.Height;
    } else {
      p.Colours.push_back(token == "M" ? kMargin : Label(token[1] - '0', token[2] - '0', sourceWidth));
      ++column;
    }
  }
  p.Width = column;
  return p;
}

inline bool IsGeneralAngle(double angle) {
  if (angle != std::trunc(angle)) return true;
  for (double plain : {-360.0, 0.0, 360.0, 720.0, 90.0, 270.0, 180.0}) {
    if (angle == plain) return false;
  }
  return true;
}

// Rotation straight from its definition, pixel by pixel through GetPixel,
// every value rounded as the definition rounds it: what the fast loops must
// match.
inline Pixels PlainRotation(const TBitmap& source, double angle) {
  const std::int32_t w = source.Width(), h = source.Height();
  Pixels p;
  if (!IsGeneralAngle(angle)) {
    const bool quarter = angle == 90 || angle == 270;
    p.Width = quarter ? h : w;
    p.Height = quarter ? w : h;
    for (std::int32_t y = 0; y < p.Height; ++y) {
      for (std::int32_t x = 0; x < p.Width; ++x) {
        if (angle == 90)
          p.Colours.push_back(source.GetPixel(y, h - 1 - x));
        else if (angle == 270)
          p.Colours.push_back(source.GetPixel(w - 1 - y, x));
        else if (angle == 180)
          p.Colours.push_back(source.GetPixel(w - 1 - x, h - 1 - y));
        else
          p.Colours.push_back(source.GetPixel(x, y));
      }
    }
    return p;
  }
  if (w == 0 || h == 0) return p;
  const TRect bounds = CornerBounds(RotateCorners(TRect{0, 0, w, h}, TPoint{0, 0}, angle));
  const SinCos sc = SinAndCos(TurnBackRadians(angle));
  p.Width = static_cast<std::int32_t>(bounds.Width());
  p.Height = static_cast<std::int32_t>(bounds.Height());
  for (std::int32_t y = 0; y < p.Height; ++y) {
    for (std::int32_t x = 0; x < p.Width; ++x) {
      const std::int64_t u = std::int64_t{bounds.Left} + x, v = std::int64_t{bounds.Top} + y;
      const std::int32_t sx = RoundedSumOfProducts(u, sc.Cos, -v, sc.Sin);
      const std::int32_t sy = RoundedSumOfProducts(u, sc.Sin, v, sc.Cos);
      const bool inside = sx > -1 && sx < w && sy > -1 && sy < h;
      p.Colours.push_back(inside ? source.GetPixel(sx, sy) : kMargin);
    }
  }
  return p;
}
