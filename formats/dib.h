// Device-independent bitmaps: the information header, its colour masks, the
// colour table and the pixel bits (plain rows or run-length codes), as
// bitmap files, icons and metafile bitmap records carry them.
//
// Every failure is thrown as ReadFailure (formats/read_failure.h) with the
// reason of the check that refused the bitmap and its kind: NotValid for
// content that no such bitmap has, EndsEarly when a span holds less than
// the header needs, TooLarge for a picture beyond kMaxBitmapBytes. Each
// caller gives the kinds the messages of its own file kind through
// ThrowEditorFailure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/byte_reader.h"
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

// What an information header says, once every field has been checked.
// Offsets count from the first byte of the information header.
struct DibHeader {
  std::uint32_t HeaderSize = 0;  // 12 for the core header, 40 and up otherwise
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // always positive; TopDown tells the row order
  bool TopDown = false;
  int BitsPerPixel = 0;
  BmpCompression Compression = BmpCompression::Rgb;
  ChannelMasks Masks;            // 16 and 32 bits
  std::size_t TableOffset = 0;   // where the colour table starts
  std::size_t TableEntries = 0;  // entries kept: at most 2^bits, and only for indexed pixels
  std::size_t TableEntrySize = 4;
  // Where the bits start when the same span holds them: the offset the
  // caller gave, or else right after the colour table (a packed bitmap).
  std::size_t BitsOffset = 0;
  std::uint32_t SizeImageField = 0;  // the pixel block size the header gives, or 0
  std::int32_t XPixelsPerMetre = 0;  // the densities the header gives, or 0
  std::int32_t YPixelsPerMetre = 0;
  // Entries of the colour table that a header of 16 bits or more declares
  // and the span holds: they colour no pixel.
  std::size_t SpareTableEntries = 0;

  bool IsRunLength() const { return Compression == BmpCompression::Rle8 || Compression == BmpCompression::Rle4; }
  bool IsCoreHeader() const { return HeaderSize == 12; }
  // The bytes of one stored row, padded to a multiple of 4.
  std::size_t Stride() const { return TBitmap::StrideFor(Width, BitsPerPixel); }
};

// Reads and checks the information header at the start of info, with its
// masks and colour table, which must lie inside info. bitsOffset, from the
// start of info, is where the caller's pixel bits begin when the writer
// gave that place within the same bytes (a bitmap file's pixel offset): a
// colour table reaching past it is cut there, and an offset before the
// table's start is not valid. Without it the table has the length the
// header declares.
DibHeader ReadDibHeader(std::span<const std::uint8_t> info, std::optional<std::int64_t> bitsOffset = std::nullopt);

// A header checked against the bytes of its pixel bits: they hold what the
// pixels take, and the picture fits the size cap. A read makes these checks
// once and passes the result along.
struct CheckedDib {
  DibHeader Header;
  // Of the bits given, the bytes the pixels take: the plain rows (the last
  // one may lack its padding, so this may pass the bits' end by less than a
  // row's padding) or the run-length stream (its declared size, else all of
  // the bits).
  std::uint64_t PixelBytes = 0;
};

// How many bytes of bits the pixels take, for bits of bitsBytes bytes.
// EndsEarly when they hold less than the header asks for.
std::uint64_t DibBitsSize(const DibHeader& header, std::uint64_t bitsBytes);
// The picture within the size cap: TooLarge otherwise.
CheckedDib CheckDibSize(const DibHeader& header, std::uint64_t pixelBytes);
// Both checks, for bits of bitsBytes bytes.
CheckedDib CheckDib(const DibHeader& header, std::uint64_t bitsBytes);

// Decodes the pixels of a checked header into bitmap, its colour table read
// from info (the same span ReadDibHeader was given) and its rows from bits
// (the bytes the check was made for). bitmap keeps its file traits and is
// left as it was when reading fails.
void ReadDibPixels(const CheckedDib& dib, std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                   TBitmap& bitmap);

// The last step of ReadDibPixels, for rows decoded elsewhere (a bitmap
// file's rows read straight from the file): rows holds the picture top-down
// in whole padded rows. Fails when a pixel names an entry past the colour
// table; otherwise bitmap takes the rows and its layout.
void SetDibPixels(const CheckedDib& dib, std::span<const std::uint8_t> info, PixelStore rows, TBitmap& bitmap);

// The colour table of a bitmap of 16 bits or more per pixel, which colours
// no pixel; empty when the header declares none.
std::vector<TColor> ReadSpareColourTable(std::span<const std::uint8_t> info, const DibHeader& header);

// A bitmap whose header with colour table and whose pixel bits are two
// separate spans, as metafile bitmap records carry them (the header and
// table at offBmi/cbBmi, the bits at offBits/cbBits).
DibHeader ReadDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits, TBitmap& bitmap);

// A packed bitmap: header, colour table and bits in one span. With
// heightCountsMask the header's height counts the colour rows and, after
// them, as many rows of a 1-bit AND mask (as icons store their images):
// bitmap gets half the height. The header returned has the height of the
// colour rows; After is what follows the colour bits (the mask), possibly
// empty.
struct PackedDib {
  DibHeader Header;
  std::span<const std::uint8_t> After;
};
PackedDib ReadPackedDib(std::span<const std::uint8_t> packed, TBitmap& bitmap, bool heightCountsMask = false);
