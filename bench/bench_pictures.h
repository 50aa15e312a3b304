// Picture files the benchmarks read, made the same way wherever they are used.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <random>

#include "formats/bmp_codec.h"
#include "raster/bitmap.h"

// A side x side picture with varied pixels, written in the given layout.
inline QByteArray PictureFile(std::int32_t side, const PixelLayout& layout) {
  TBitmap bitmap(side, side, layout);
  std::minstd_rand random(7);
  for (std::int32_t y = 0; y < side; ++y) {
    std::uint8_t* row = bitmap.Row(y);
    for (std::size_t i = 0; i < bitmap.Stride(); ++i) row[i] = static_cast<std::uint8_t>(random());
  }
  return WriteBmp(bitmap);
}
