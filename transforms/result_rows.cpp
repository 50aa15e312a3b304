/*
 * Carries a reshaping turn's result from allocation, through row addresses and cleared row ends,
 * to its handover to the bitmap.
 */
#include "transforms/result_rows.h"

#include <cstring>
#include <new>
#include <utility>

#include "raster/exceptions.h"

PixelStore NewPixels(std::int64_t w, std::int64_t h) {
  // Runs while both sizes are still 64-bit, ahead of the cast to 32 bits below.
  CheckBitmapSize(w, h, 24);
  try {
    return PixelStore(TBitmap::StrideFor(static_cast<std::int32_t>(w), 24) * std::size_t(h));
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(w, h);
  }
}

Rows ReadOnlyRows(const TBitmap& bitmap) {
  // Rows only read through the table: its entries are those of the const table.
  return Rows{const_cast<std::uint8_t* const*>(bitmap.RowTable()), bitmap.Stride()};
}

std::vector<std::uint8_t*> RowsOf(PixelStore& pixels, std::size_t stride, std::int64_t h) {
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(h));
  // Each entry points into the store, so the table is good only while that buffer stays in place.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * stride;
  return rows;
}

void ClearPadding(const Rows& rows, std::int64_t width, std::int64_t begin, std::int64_t end) {
  // Three bytes per pixel: width 5 uses 15, so a 16-byte stride leaves one to clear.
  const std::size_t used = 3 * std::size_t(width);
  if (rows.Stride == used) return;
  for (std::int64_t y = begin; y < end; ++y) std::memset(rows[y] + used, 0, rows.Stride - used);
}

void ReplacePixels(TBitmap& bitmap, std::int64_t w, std::int64_t h, PixelStore pixels) {
  bitmap.Reset(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), bitmap.Layout(), std::move(pixels));
  // Reads the size after Reset, so the area reported is the new one.
  bitmap.Changed(TRect{0, 0, bitmap.Width(), bitmap.Height()});
}
