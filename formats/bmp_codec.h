// The Windows bitmap (BMP) file format: a reader that keeps the file's own
// pixel format and a writer that writes a bitmap back in its own format.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <span>

#include "raster/bitmap.h"

// The compression field of the information header.
enum class BmpCompression : std::uint32_t {
  Rgb = 0,
  Rle8 = 1,
  Rle4 = 2,
  BitFields = 3,
  Jpeg = 4,
  Png = 5,
  AlphaBitFields = 6,
};

// What the headers of a bitmap file say, once every field has been checked.
struct BmpHeader {
  std::uint32_t HeaderSize = 0;  // 12 for the core header, 40 and up otherwise
  std::int32_t Width = 0;
  std::int32_t Height = 0;       // always positive; TopDown tells the row order
  bool TopDown = false;
  int BitsPerPixel = 0;
  BmpCompression Compression = BmpCompression::Rgb;
  ChannelMasks Masks;            // 16 and 32 bits
  std::size_t TableOffset = 0;   // where the colour table starts
  std::size_t TableEntries = 0;  // entries kept: at most 2^bits, and only for indexed pixels
  std::size_t TableEntrySize = 4;
  std::size_t PixelOffset = 0;   // where the pixel rows or the run-length stream start
  std::size_t PixelBytes = 0;    // the run-length stream's length; 0 for plain rows
  std::uint32_t FileSizeField = 0;   // the file size the file header gives
  std::uint32_t SizeImageField = 0;  // the pixel block size the information header gives, or 0
};

// Reads and checks the headers. Throws EInvalidGraphic "Bitmap image is not
// valid" for content that no bitmap file has, EReadError "Stream read error"
// when the bytes end inside the headers or the colour table.
BmpHeader ReadBmpHeader(std::span<const std::uint8_t> bytes);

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
