// A small picture of a large bitmap file, read without the most of its rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/bmp_rows.h"
#include "raster/bitmap.h"

// The most bytes of rows a preview reads.
constexpr std::uint64_t kMaxPreviewRowBytes = std::uint64_t{64} << 20;

// Reads into bitmap the rows of a bitmap file that an area of `rows` rows
// shows when the whole picture is stretched to it (the file's width, and row
// j is picture row j * height / rows: drawn stretched to its own height it
// is that area), given the file's first bytes in start and the rest through
// rest, of which the reader needs needed bytes (BmpFileBytesNeeded). Rows the
// file does not hold are zero. False, bitmap untouched, where the pixels are
// a run-length stream (which only a whole read decodes), lie beyond the
// first bytes' headers, or their rows would take more than
// kMaxPreviewRowBytes. Throws the failure a read of the file would give for
// its headers, or an index past the colour table in the rows read.
bool ReadBmpPreviewRows(std::span<const std::uint8_t> start, std::uint64_t needed, const FileBytesAt& rest,
                        std::int64_t rows, TBitmap& bitmap);
