// The Windows bitmap (BMP) file format: a reader that keeps the file's own
// pixel format and a writer that writes a bitmap back in its own format.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "formats/dib.h"
#include "raster/bitmap.h"

// What the headers of a bitmap file say, once every field has been checked.
// The offsets of the device-independent part count from its information
// header, which starts kBmpFileHeaderSize bytes into the file.
constexpr std::size_t kBmpFileHeaderSize = 14;
struct BmpHeader : DibHeader {
  std::size_t PixelOffset = 0;      // where the pixel rows or the run-length stream start in the file
  std::uint32_t FileSizeField = 0;  // the file size the file header gives
};

// Reads and checks the headers. Throws EInvalidGraphic "Bitmap image is not
// valid" for content that no bitmap file has, EReadError "Stream read error"
// when the bytes end inside the headers or the colour table. The pixel bits
// are not looked at.
BmpHeader ReadBmpHeader(std::span<const std::uint8_t> bytes);

// The headers checked against a file of fileSize bytes before any pixel is
// read, as ReadBmp checks them: the pixel block, the file size field and the
// size cap. Throws ReadFailure with the fault's kind.
CheckedDib CheckBmpSizes(const BmpHeader& header, std::uint64_t fileSize);

// How many bytes from the start of a file of fileSize bytes its reading
// uses, judged from its first bytes (at least kBmpStartBytes of them, or the
// whole file): reading just those gives the same picture or failure as
// reading everything. Fails as ReadBmp would when the first bytes and the
// size already show the outcome (a header that is not valid, rows that pass
// the end of the file, a picture beyond the size cap).
constexpr std::size_t kBmpStartBytes = 2048;
std::uint64_t BmpFileBytesUsed(std::span<const std::uint8_t> start, std::uint64_t fileSize);

// Reads a whole bitmap file into bitmap, which is left as it was when the
// reading fails. Zero bytes make an empty 0 x 0 bitmap. Besides the failures
// of ReadBmpHeader: EReadError when the pixel rows end early, EOutOfMemory
// for a picture beyond kMaxBitmapBytes.
void ReadBmp(std::span<const std::uint8_t> bytes, TBitmap& bitmap);
void ReadBmp(const QByteArray& bytes, TBitmap& bitmap);

// The bitmap as a file: the original bytes of an unchanged run-length file,
// nothing for an empty bitmap, otherwise the file in the bitmap's own bits
// per pixel, colour table and masks.
QByteArray WriteBmp(const TBitmap& bitmap);

// The same file given to write piece by piece: the headers, then bands of
// rows of at most bandBytes (at least one row), so that no more than one
// band is held besides the picture.
constexpr std::size_t kBmpWriteBandBytes = std::size_t{8} << 20;
void WriteBmpInBands(const TBitmap& bitmap, const std::function<void(std::span<const std::uint8_t>)>& write,
                     std::size_t bandBytes = kBmpWriteBandBytes);
