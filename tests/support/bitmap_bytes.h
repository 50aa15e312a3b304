// Every stored byte of a bitmap, for tests that compare pictures byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/bitmap.h"

// The rows from the top, each with its padding. Rows need not lie one after
// another in memory, so they are read one by one.
inline std::vector<std::uint8_t> StoredBytes(const TBitmap& b) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(b.Stride() * static_cast<std::size_t>(b.Height()));
  for (std::int32_t y = 0; y < b.Height(); ++y) bytes.insert(bytes.end(), b.Row(y), b.Row(y) + b.Stride());
  return bytes;
}
