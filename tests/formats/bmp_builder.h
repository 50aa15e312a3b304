// Bitmap files put together field by field for the reader's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "raster/types.h"
#include "tests/support/bytes.h"

// A bitmap file put together field by field; every field can be spoilt.
struct BmpBuilder {
  std::uint32_t headerSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 1;
  std::uint16_t planes = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::uint32_t coloursUsed = 0;
  std::vector<std::uint32_t> masks;  // from byte 40 of the header on, inside or after it
  std::vector<TColor> palette;
  Bytes pixels;  // as they stand in the file
  std::optional<std::uint32_t> pixelOffset;

  Bytes Build() const {
    Bytes info;
    append_u32(info, headerSize);
    if (headerSize == 12) {
      append_u16(info, static_cast<std::uint32_t>(width));
      append_u16(info, static_cast<std::uint32_t>(height));
      append_u16(info, planes);
      append_u16(info, bits);
    } else {
      append_u32(info, static_cast<std::uint32_t>(width));
      append_u32(info, static_cast<std::uint32_t>(height));
      append_u16(info, planes);
      append_u16(info, bits);
      if (headerSize >= 40) {
        append_u32(info, compression);
        append_u32(info, sizeImage);
        append_u32(info, 2835);
        append_u32(info, 2835);
        append_u32(info, coloursUsed);
        append_u32(info, 0);
      }
      for (std::uint32_t m : masks) append_u32(info, m);
      while (info.size() < headerSize) info.push_back(0);
    }
    for (TColor c : palette) {
      info.push_back(static_cast<std::uint8_t>(BlueOf(c)));
      info.push_back(static_cast<std::uint8_t>(GreenOf(c)));
      info.push_back(static_cast<std::uint8_t>(RedOf(c)));
      if (headerSize != 12) info.push_back(0);
    }
    Bytes file{'B', 'M'};
    const std::uint32_t offset = pixelOffset.value_or(static_cast<std::uint32_t>(14 + info.size()));
    append_u32(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size()));
    append_u32(file, 0);
    append_u32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
  }
};

// A 4 x 3 run-length picture, table {red, green, blue, white}: index 0 is
// red, so pixels the stream skips show red.
inline BmpBuilder RunLength(std::uint16_t bits, Bytes stream) {
  BmpBuilder b;
  b.bits = bits;
  b.compression = bits == 8 ? 1 : 2;
  b.width = 4;
  b.height = 3;
  b.palette = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), clWhite};
  b.sizeImage = static_cast<std::uint32_t>(stream.size());
  b.pixels = std::move(stream);
  return b;
}
