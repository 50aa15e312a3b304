// The pixel rows a turn reads and writes, and the new 24-bit store a turn
// that changes the picture's shape makes its result in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/bitmap.h"

// Pixel rows: the address of each row and the bytes of a row.
struct Rows {
  std::uint8_t* const* Table;
  std::size_t Stride;
  std::uint8_t* operator[](std::int64_t y) const { return Table[y]; }
};

// The rows of a picture that is only read, which copies none of its blocks.
Rows ReadOnlyRows(const TBitmap& bitmap);

// The row addresses of a new store of h rows of stride bytes.
std::vector<std::uint8_t*> RowsOf(PixelStore& pixels, std::size_t stride, std::int64_t h);

// A 24-bit pixel store for a w x h result, its bytes not yet written, or
// EOutOfMemory.
PixelStore NewPixels(std::int64_t w, std::int64_t h);

// Zeroes the bytes after the last pixel of rows begin .. end - 1 of a new
// store, so that a saved file holds the same bytes whoever wrote the pixels.
void ClearPadding(const Rows& rows, std::int64_t width, std::int64_t begin, std::int64_t end);

// The bitmap takes the w x h result store in place of its pixels.
void ReplacePixels(TBitmap& bitmap, std::int64_t w, std::int64_t h, PixelStore pixels);
