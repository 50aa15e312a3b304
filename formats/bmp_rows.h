// Reading a bitmap file's plain rows straight from the file into the
// picture's pixels, band by band on the workers, so that Open holds the
// picture and not the file's bytes besides it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "raster/bitmap.h"

// Reads the file's bytes from offset on into pieces, filling each in turn,
// and gives how many it read: fewer than the pieces hold only where the file
// ends. Threads may call it at once. Throws the editor's failure of a read
// that goes wrong (EReadError "Stream read error").
using FileBytesAt = std::function<std::size_t(std::uint64_t offset, std::span<const std::span<std::uint8_t>> pieces)>;

// Reads a bitmap file of which the reader needs needed bytes (as
// BmpFileBytesNeeded names them) and start holds the first ones, taking the
// rest through rest: the same picture or failure as ReadBmp given those
// needed bytes, or all the file has when it is shorter by now. Plain rows go
// from the file into the picture in bands of bandRows rows (0: the workers'
// bands) with no copy of the file's bytes; a run-length stream, or rows
// that do not follow the first bytes' headers and table closely, are read
// whole and given to ReadBmp.
void ReadBmpFrom(std::span<const std::uint8_t> start, std::uint64_t needed, const FileBytesAt& rest, TBitmap& bitmap,
                 std::int64_t bandRows = 0);

// A FileBytesAt over bytes held in memory, as if they were the whole file.
FileBytesAt BytesAt(std::span<const std::uint8_t> file);
