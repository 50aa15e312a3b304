#include "transforms/result_rows.h"

#include <cstring>
#include <new>
#include <utility>

#include "raster/exceptions.h"

PixelStore NewPixels(std::int64_t w, std::int64_t h) {
  CheckBitmapSize(w, h, 24);
  try {
    return PixelStore(TBitmap::StrideFor(static_cast<std::int32_t>(w), 24) * std::size_t(h));
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(w, h);
  }
}

void ClearPadding(const Rows& rows, std::int64_t width, std::int64_t begin, std::int64_t end) {
  const std::size_t used = 3 * std::size_t(width);
  if (rows.Stride == used) return;
  for (std::int64_t y = begin; y < end; ++y) std::memset(rows[y] + used, 0, rows.Stride - used);
}

void ReplacePixels(TBitmap& bitmap, std::int64_t w, std::int64_t h, PixelStore pixels) {
  bitmap.Reset(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), bitmap.Layout(), std::move(pixels));
  bitmap.Changed(TRect{0, 0, bitmap.Width(), bitmap.Height()});
}
