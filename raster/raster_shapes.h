// The pixel geometry of lines, ellipses and flood fills, clipped to a
// bitmap of width x height: the cost follows the pixels inside it, however
// far outside the 32-bit coordinates reach.
#pragma once

#include <cstdint>

#include "raster/types.h"

class TBitmap;
struct RasterOp;

// The pixels of the line from (x0, y0) towards (x1, y1), without (x1, y1),
// that lie inside the bitmap: Count pixels, the first at (X, Y), stepping by
// one along the major axis and by the rounded slope along the other. The
// same line always gives the same pixels.
class LinePixels {
 public:
  LinePixels(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t width,
             std::int32_t height);
  std::int64_t Count() const { return count_; }
  // The box of the pixels: a line runs from one corner to the other.
  const TRect& Box() const { return box_; }
  template <class Plot>
  void ForEach(Plot&& plot) const {
    std::int64_t major = major0_, minor = minor0_, rest = rest0_;
    for (std::int64_t i = 0; i < count_; ++i) {
      if (xMajor_) {
        plot(static_cast<std::int32_t>(major), static_cast<std::int32_t>(minor));
      } else {
        plot(static_cast<std::int32_t>(minor), static_cast<std::int32_t>(major));
      }
      major += majorStep_;
      rest += 2 * minorLength_;
      if (rest >= 2 * majorLength_) {
        rest -= 2 * majorLength_;
        minor += minorStep_;
      }
    }
  }

 private:
  bool xMajor_ = true;
  std::int64_t count_ = 0;
  std::int64_t major0_ = 0, minor0_ = 0, rest0_ = 0;
  std::int64_t majorStep_ = 1, minorStep_ = 1;
  std::int64_t majorLength_ = 1, minorLength_ = 0;
  TRect box_;
};

// The ellipse inscribed in a non-empty rectangle: the pixels whose centres
// lie inside the ellipse that touches the rectangle's outer edges, with the
// middle rows and the middle columns in full, so that every size, however
// thin, touches the rectangle's ring on all four sides.
class EllipseRows {
 public:
  explicit EllipseRows(const TRect& rect);
  // The columns First .. Last (inclusive, 64 bits) of row y; empty
  // (First > Last) for rows outside the rectangle.
  struct Span {
    std::int64_t First = 0;
    std::int64_t Last = -1;
  };
  Span Row(std::int64_t y) const;

 private:
  // Distances are doubled, from the rectangle's centre, so all are whole.
  TRect rect_;
  std::uint64_t width_ = 0, height_ = 0;       // the semi-axes
  std::int64_t centreX2_ = 0, centreY2_ = 0;   // Left + Right - 1, Top + Bottom - 1
  std::uint64_t middleX2_ = 0, middleY2_ = 0;  // of the middle columns and rows
};

// Paints with `fill` the 4-connected region of pixels whose decoded colour is
// `colour`, starting at (x, y), which must lie inside and have that colour;
// `fill` must store another colour. Iterative over row spans: no recursion,
// and memory in proportion to the region's outline. Returns the changed area.
TRect FloodFillRegion(TBitmap& bitmap, std::int32_t x, std::int32_t y, TColor colour, const RasterOp& fill);
// Paints with `fill` the 4-connected region of pixels of any colour but
// `border`, starting at (x, y), which must lie inside and not have that colour.
TRect FloodFillBorder(TBitmap& bitmap, std::int32_t x, std::int32_t y, TColor border, const RasterOp& fill);
