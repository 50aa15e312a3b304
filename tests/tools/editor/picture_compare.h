// Pictures for the tool tests: expected pictures drawn directly on a
// bitmap, and a readable report of where two pictures differ.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "raster/bitmap.h"
#include "raster/canvas.h"

// Rectangles in test messages as (Left, Top, Right, Bottom).
inline void PrintTo(const TRect& r, std::ostream* out) {
  *out << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

// A white bitmap of the start picture's size.
inline std::unique_ptr<TBitmap> StartPicture() { return std::make_unique<TBitmap>(722, 527); }

// Empty when both have the same size and pixels; otherwise the first
// difference, row by row.
inline std::string Difference(const TBitmap& actual, const TBitmap& expected) {
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) return "the sizes differ";
  for (int y = 0; y < actual.Height(); ++y) {
    for (int x = 0; x < actual.Width(); ++x) {
      if (actual.GetPixel(x, y) != expected.GetPixel(x, y)) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               std::to_string(actual.GetPixel(x, y)) + ", expected " + std::to_string(expected.GetPixel(x, y));
      }
    }
  }
  return {};
}

// The pixels that differ from white.
inline int PaintedPixels(const TBitmap& bitmap) {
  int n = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) n += bitmap.GetPixel(x, y) != clWhite;
  }
  return n;
}
