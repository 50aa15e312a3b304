// Turns stored values of one pixel layout into the nearest stored values of
// another: the conversion behind a change of format, a copy between bitmaps
// and the repaint of a picture on screen.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/pixel_layout.h"

class LayoutConverter {
 public:
  // Both layouts must outlive the converter.
  LayoutConverter(const PixelLayout& from, const PixelLayout& to);

  // The value of `to` nearest to the colour that raw stands for in `from`:
  // to.Encode(from.Decode(raw)), with quicker paths for the common pairs.
  // Between identical layouts a value is kept as it is (a copy).
  std::uint32_t operator()(std::uint32_t raw);

  // Converts pixels fromX .. fromX + n - 1 of a row of `from` into pixels
  // toX .. toX + n - 1 of a row of `to`. The two may be one row of a bitmap
  // (then the layouts are one), also with overlapping spans.
  void ConvertSpan(const std::uint8_t* from, std::int64_t fromX, std::uint8_t* to, std::int64_t toX, std::int64_t n);

  // Converts the pixels at columns[0 .. n - 1] of a row of `from` into n
  // consecutive values of a 32-bit layout `to`, all opaque: the target's
  // alpha bits are set also where the layouts are one (pixels to be shown).
  void ConvertColumns(const std::uint8_t* from, const std::int32_t* columns, int n, std::uint32_t* to);

 private:
  enum class Kind {
    Same,      // one layout: values stay
    Table,     // from a colour table: one value per index, made in advance
    PlainRgb,  // 8-bit red, green and blue in the same places on both sides
    Any,       // through the colour, remembering the last value
  };
  // Calls f(map), where map(raw) converts one value, compiled once per kind.
  template <class F>
  void WithMap(F&& f);

  const PixelLayout& from_;
  const PixelLayout& to_;
  Kind kind_ = Kind::Any;
  std::vector<std::uint32_t> table_;
  std::uint32_t alpha_ = 0;  // the target's opaque alpha bits, for PlainRgb
  bool cached_ = false;
  std::uint32_t lastRaw_ = 0, lastResult_ = 0;
};
