// A small picture of a large bitmap file, read without the most of its rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/byte_source.h"
#include "raster/bitmap.h"

// The most bytes of rows a preview reads.
constexpr std::uint64_t kMaxPreviewRowBytes = std::uint64_t{64} << 20;

// What a preview of a bitmap file gets from ReadBmpPreview.
enum class BmpPreview {
  Whole,     // the picture: all its reading uses lies in the first bytes
  Rows,      // the rows shown
  TooLarge,  // nothing: only a whole read would do
};

// Reads into bitmap, from a bitmap file's source, the rows that an area of
// rowsShown(width, height) rows shows when the whole picture is stretched to
// it (the file's width, and row j is picture row j * height / rows: drawn
// stretched to its own height it is that area); rows the file does not
// hold are zero. Where the file's first bytes hold all that its reading
// uses, it reads the whole picture instead. TooLarge, bitmap untouched,
// where the pixels are a run-length stream (which only a whole read
// decodes), lie beyond the first bytes' headers, or their rows would take
// more than kMaxPreviewRowBytes. Throws the failure a read of the file would
// give for its headers, or an index past the colour table in the rows read.
BmpPreview ReadBmpPreview(const ByteSource& source,
                          const std::function<std::int64_t(std::int32_t width, std::int32_t height)>& rowsShown,
                          TBitmap& bitmap);
