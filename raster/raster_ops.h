// How the drawing primitives change stored pixel values: one operation,
// prepared once per drawing call, applied to single pixels and row spans.
#pragma once

#include <array>
#include <cstdint>

#include "raster/types.h"

class TBitmap;

struct RasterOp {
  enum class Kind {
    Store,  // the pixel takes Value
    Xor,    // the pixel's value is XORed with Value (layouts with channel masks)
    Map,    // the pixel's index goes through Table (colour-table layouts)
  };
  Kind kind = Kind::Store;
  std::uint32_t Value = 0;
  std::array<std::uint8_t, 256> Table{};
};

// Every pixel drawn takes the nearest storable colour to `colour`.
RasterOp StoreOp(const TBitmap& bitmap, TColor colour);
// Each of red, green and blue becomes ~(colour ^ pixel) & 0xFF. With channel
// masks this works on the stored channel bits (the colour reduced to each
// channel), which is exact for 8-bit channels and always gives the pixel back
// when applied twice. With a colour table each entry goes to the nearest
// entry that maps back to it, so that a rubber line or a dotted frame drawn
// twice leaves no trace: exact where the table holds the resulting colours.
RasterOp NotXorOp(const TBitmap& bitmap, TColor colour);
// Each of red, green and blue XOR 255: NotXorOp with black.
RasterOp InvertOp(const TBitmap& bitmap);

// The op on pixel (x, y), which must lie inside the bitmap.
void ApplyPixel(TBitmap& bitmap, std::int32_t x, std::int32_t y, const RasterOp& op);
// The op on pixels x0 .. x1 - 1 of row y; the span must lie inside the bitmap.
void ApplySpan(TBitmap& bitmap, std::int32_t y, std::int32_t x0, std::int32_t x1, const RasterOp& op);

// The red, green and blue bits of a layout with channel masks.
std::uint32_t ColourBits(const TBitmap& bitmap);

// The bounding box of the pixels an operation changed, reported once at its end.
class ChangedArea {
 public:
  void Add(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    if (right <= left || bottom <= top) return;
    if (IsEmpty()) {
      box_ = {left, top, right, bottom};
      return;
    }
    box_ = {std::min(box_.Left, left), std::min(box_.Top, top), std::max(box_.Right, right),
            std::max(box_.Bottom, bottom)};
  }
  void AddPixel(std::int32_t x, std::int32_t y) { Add(x, y, x + 1, y + 1); }
  bool IsEmpty() const { return box_.IsEmpty(); }
  const TRect& Box() const { return box_; }
  // Tells the bitmap, when anything changed.
  void Report(TBitmap& bitmap) const;

 private:
  TRect box_;
};
