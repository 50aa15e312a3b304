// Reading a bitmap file's plain rows straight from the file into the
// picture's pixels, band by band on the workers, so that Open holds the
// picture and not the file's bytes besides it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/byte_source.h"
#include "raster/bitmap.h"

// Reads a bitmap file from source into bitmap, which is left as it was when
// the reading fails: the same picture or failure as ReadBmp given the whole
// file. The reader looks at the first startBytes, and from their headers
// takes what else it needs: plain rows go from the source into the picture
// in bands of bandRows rows (0: the workers' bands), with no copy of the
// file's bytes; a run-length stream, or rows that do not follow the headers
// and table closely, are read whole and given to ReadBmp. A source that
// ends sooner than its size says is read as what it holds. Throws besides
// what ReadBmp throws what CheckWithinReadCap and the source throw.
void ReadBmpFile(const ByteSource& source, TBitmap& bitmap, std::int64_t bandRows = 0,
                 std::size_t startBytes = kPictureStartBytes);
