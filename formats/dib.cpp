#include "formats/dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "raster/exceptions.h"
#include "raster/parallel.h"

namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
// No real writer declares more colours than this; a larger count is a
// broken header, not a big table.
constexpr std::uint64_t kMaxDeclaredColours = 65536;

[[noreturn]] void Fail(ReadReason reason) { throw ReadFailure{reason}; }

bool IsKnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case 12:   // core
    case 16:   // the two-dimensional variant with only its first fields
    case 40:   // information header
    case 52:   // V2: with the colour masks
    case 56:   // V3: with the alpha mask
    case 64:   // the two-dimensional variant's full header
    case 108:  // V4
    case 124:  // V5
      return true;
    default: return false;
  }
}

// A channel mask must be one run of set bits (or nothing) inside the pixel.
bool IsSingleRun(std::uint32_t mask) {
  if (mask == 0) return true;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

void CheckMasks(const ChannelMasks& m, int bitsPerPixel) {
  const std::uint64_t inside = (std::uint64_t{1} << bitsPerPixel) - 1;
  const std::uint32_t all[] = {m.Red, m.Green, m.Blue, m.Alpha};
  std::uint32_t seen = 0;
  for (std::uint32_t mask : all) {
    if (!IsSingleRun(mask)) Fail(ReadReason::DibMaskGap);
    if (mask > inside) Fail(ReadReason::DibMaskOutsidePixel);
    if ((mask & seen) != 0) Fail(ReadReason::DibMasksOverlap);
    seen |= mask;
  }
  // Each of red, green and blue needs bits of its own: a pixel without one
  // of them cannot hold the colours of a picture.
  if (m.Red == 0 || m.Green == 0 || m.Blue == 0) Fail(ReadReason::DibMaskMissing);
}

// The fields after the header's size that the header keeps no place for.
struct HeaderFields {
  std::uint32_t Compression = 0;
  std::uint32_t SizeImage = 0;
  std::uint32_t ColoursUsed = 0;
};

// The size, planes, depth and, from the information header on, compression,
// pixel block size, densities and colour count: each checked.
HeaderFields ReadHeaderFields(ByteReader fields, DibHeader& header) {
  const bool core = header.IsCoreHeader();
  HeaderFields more;
  std::int64_t width, height;
  std::uint32_t planes;
  if (core) {
    width = fields.U16();
    height = fields.U16();
    planes = fields.U16();
    header.BitsPerPixel = fields.U16();
  } else {
    width = fields.I32();
    height = fields.I32();
    planes = fields.U16();
    header.BitsPerPixel = fields.U16();
    if (header.HeaderSize >= kInfoHeaderSize) {
      more.Compression = fields.U32();
      more.SizeImage = fields.U32();
      const std::int32_t xDensity = fields.I32(), yDensity = fields.I32();
      header.XPixelsPerMetre = xDensity;
      header.YPixelsPerMetre = yDensity;
      more.ColoursUsed = fields.U32();
      // Densities beyond 25,400 dots per inch belong to no real picture: such
      // a header is broken, whatever its pixels say.
      constexpr std::int32_t kMaxPixelsPerMetre = 1000000;
      if (xDensity > kMaxPixelsPerMetre || yDensity > kMaxPixelsPerMetre) Fail(ReadReason::DibDensity);
    }
  }
  if (planes != 1) Fail(ReadReason::DibPlanes);
  // Widened to 64 bits first, so that a height of INT32_MIN turns positive.
  if (width <= 0) Fail(ReadReason::DibWidth);
  if (height == 0) Fail(ReadReason::DibHeightZero);
  if (height < 0) {
    header.TopDown = true;
    height = -height;
  }
  if (height > INT32_MAX) Fail(ReadReason::DibHeightRange);
  header.Width = static_cast<std::int32_t>(width);
  header.Height = static_cast<std::int32_t>(height);

  const int bits = header.BitsPerPixel;
  const bool knownDepth =
      core ? (bits == 1 || bits == 4 || bits == 8 || bits == 24)
           : (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!knownDepth) Fail(ReadReason::DibDepth);
  return more;
}

// The compression, which must suit the depth and the row order; gives how
// many colour masks follow the information header.
int CheckCompression(DibHeader& header, std::uint32_t compression) {
  // The two-dimensional variant gives compression 3 and 4 other meanings:
  // its Huffman-coded (3) and 24-bit run-length (4) pictures are not read.
  const bool twoDimensional = header.HeaderSize == 16 || header.HeaderSize == 64;
  if (twoDimensional && compression > 2) Fail(ReadReason::DibTwoDimensionalCoding);
  header.Compression = static_cast<BmpCompression>(compression);
  const int bits = header.BitsPerPixel;
  switch (header.Compression) {
    case BmpCompression::Rgb: return 0;
    case BmpCompression::Rle8:
    case BmpCompression::Rle4:
      if (bits != (header.Compression == BmpCompression::Rle8 ? 8 : 4)) Fail(ReadReason::DibRunLengthDepth);
      if (header.TopDown) Fail(ReadReason::DibRunLengthTopDown);  // run-length rows are bottom-up only
      return 0;
    case BmpCompression::BitFields:
    case BmpCompression::AlphaBitFields:
      if (bits != 16 && bits != 32) Fail(ReadReason::DibMasksDepth);
      return header.Compression == BmpCompression::BitFields ? 3 : 4;
    case BmpCompression::Jpeg:
    case BmpCompression::Png: Fail(ReadReason::DibEmbeddedPicture);  // meant for printers
    default: Fail(ReadReason::DibCompression);
  }
}

// The channel masks: those the header gives, else the standard ones of the
// depth. Gives where the colour table starts.
std::uint64_t ReadMasks(const ByteReader& info, DibHeader& header, int maskCount) {
  const int bits = header.BitsPerPixel;
  const std::uint64_t tableOffset = header.HeaderSize;
  if (maskCount == 0) {
    if (bits == 16) header.Masks = PixelLayout::Rgb555().Masks;
    if (bits > 16) header.Masks = PixelLayout::Rgb24().Masks;
    return tableOffset;
  }
  // Masks sit right after the 40 bytes of the information header: inside a
  // V2 and later header, after a 40-byte one.
  ByteReader masks = info.Sub(kInfoHeaderSize, 4 * static_cast<std::uint64_t>(maskCount), ReadReason::DibMasksCut);
  header.Masks.Red = masks.U32();
  header.Masks.Green = masks.U32();
  header.Masks.Blue = masks.U32();
  if (maskCount == 4) {
    header.Masks.Alpha = masks.U32();
  } else if (header.HeaderSize >= 56) {
    header.Masks.Alpha = info.Sub(kInfoHeaderSize + 12, 4).U32();
  }
  CheckMasks(header.Masks, bits);
  return std::max<std::uint64_t>(tableOffset, kInfoHeaderSize + 4 * static_cast<std::uint64_t>(maskCount));
}

// The colour table's place and length, and where the bits start.
void PlaceColourTable(const ByteReader& info, DibHeader& header, std::uint64_t tableOffset, std::uint32_t coloursUsed,
                      std::optional<std::int64_t> bitsOffset) {
  const int bits = header.BitsPerPixel;
  const bool indexed = bits <= 8;
  header.TableEntrySize = header.IsCoreHeader() ? 3 : 4;
  if (coloursUsed > kMaxDeclaredColours) Fail(ReadReason::DibColourCount);
  const std::uint64_t fullTable = indexed ? (std::uint64_t{1} << bits) : 0;
  const std::uint64_t declared = coloursUsed != 0 ? coloursUsed : fullTable;
  const std::uint64_t declaredEnd = tableOffset + declared * header.TableEntrySize;
  // An offset inside the table shortens it, as files with a short table and
  // the core header have it.
  std::uint64_t fits = declared;
  std::uint64_t bitsStart = declaredEnd;
  if (bitsOffset) {
    if (*bitsOffset < 0 || static_cast<std::uint64_t>(*bitsOffset) < tableOffset) Fail(ReadReason::DibRowsInsideHeader);
    bitsStart = static_cast<std::uint64_t>(*bitsOffset);
    fits = (bitsStart - tableOffset) / header.TableEntrySize;
  }
  header.TableOffset = static_cast<std::size_t>(tableOffset);
  header.TableEntries = static_cast<std::size_t>(indexed ? std::min({declared, fits, fullTable}) : 0);
  info.Sub(tableOffset, header.TableEntries * header.TableEntrySize,
           ReadReason::DibColourTableCut);  // the table must be there
  // A spare table is only a hint: what of it the span lacks is left out.
  if (!indexed && tableOffset < info.Size()) {
    const std::uint64_t present = (info.Size() - tableOffset) / header.TableEntrySize;
    header.SpareTableEntries = static_cast<std::size_t>(std::min({declared, fits, present}));
  }
  // Without a given offset the bits follow the whole declared table; past
  // the span's end they are simply absent, which the pixel reading reports.
  header.BitsOffset = static_cast<std::size_t>(bitsStart);
}

std::vector<TColor> ReadColourTable(std::span<const std::uint8_t> info, const DibHeader& header) {
  std::vector<TColor> table(header.TableEntries);
  const std::uint8_t* p = info.data() + header.TableOffset;
  for (std::size_t i = 0; i < table.size(); ++i, p += header.TableEntrySize) table[i] = RGB(p[2], p[1], p[0]);
  return table;
}

// Plain rows: one copy per row, turned top-down; the last row of the bits
// may lack its padding, which some writers leave out. The rows of a large
// picture are copied by the workers, band by band.
PixelStore ReadPlainRows(std::span<const std::uint8_t> bits, const DibHeader& header) {
  const std::size_t height = static_cast<std::size_t>(header.Height);
  const std::size_t stride = header.Stride();
  PixelStore rows(stride * height);
  ParallelFor(header.Height, RowGrain(stride), [&](std::int64_t begin, std::int64_t end) {
    for (auto y = static_cast<std::size_t>(begin); y < static_cast<std::size_t>(end); ++y) {
      const std::size_t storedRow = header.TopDown ? y : height - 1 - y;
      const std::size_t offset = storedRow * stride;
      const std::size_t length = std::min(stride, bits.size() - offset);
      std::uint8_t* row = rows.data() + y * stride;
      std::memcpy(row, bits.data() + offset, length);
      std::memset(row + length, 0, stride - length);
    }
  });
  return rows;
}

// Run-length codes, bottom-up. Whatever leaves the rows is stopped at the
// edge, so nothing is written outside them. A run past the row's end is cut
// there, as some encoders write them; a literal or a delta that leaves the
// picture comes only from a broken stream, which is reported. Pixels the
// stream never reaches keep colour index 0. Each pixel is written once at
// most, so its index is checked against the colour table as it is written.
struct RunLengthDecoded {
  bool Overran = false;    // a literal or a delta left the picture
  bool PastTable = false;  // a pixel written names an entry past the table
};
RunLengthDecoded DecodeRunLength(std::span<const std::uint8_t> data, const DibHeader& header, std::uint8_t* rows) {
  const std::int64_t width = header.Width, height = header.Height;
  const std::size_t stride = header.Stride();
  const bool fourBits = header.Compression == BmpCompression::Rle4;
  std::int64_t x = 0, y = 0;
  std::uint8_t* row = rows + static_cast<std::size_t>(height - 1) * stride;
  auto put4 = [&](std::int64_t column, std::uint32_t index) {
    std::uint8_t& b = row[column >> 1];
    b = (column & 1) ? static_cast<std::uint8_t>((b & 0xF0) | index)
                     : static_cast<std::uint8_t>((b & 0x0F) | (index << 4));
  };
  auto moveDown = [&](std::int64_t rowsDown) {
    y += rowsDown;
    if (y < height) row = rows + static_cast<std::size_t>(height - 1 - y) * stride;
  };
  const std::size_t n = data.size();
  std::size_t i = 0;
  RunLengthDecoded decoded;
  bool& overran = decoded.Overran;
  const std::size_t entries = header.TableEntries;
  bool& pastTable = decoded.PastTable;
  while (i + 1 < n && y < height) {
    const std::uint32_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      const std::int64_t end = std::min<std::int64_t>(x + count, width);
      if (!fourBits) {
        if (x < end) std::memset(row + x, static_cast<int>(value), static_cast<std::size_t>(end - x));
        pastTable |= x < end && value >= entries;
      } else {
        for (std::int64_t c = x; c < end; ++c) put4(c, ((c - x) & 1) ? (value & 0xF) : (value >> 4));
        pastTable |= x < end && (value >> 4) >= entries;
        pastTable |= x + 1 < end && (value & 0xF) >= entries;
      }
      x += count;
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        moveDown(1);
        break;
      case 1:  // end of bitmap
        return decoded;
      case 2:  // delta: right and down
        if (i + 2 > n) return decoded;
        x += data[i];
        overran |= x > width || y + data[i + 1] >= height;
        moveDown(data[i + 1]);
        i += 2;
        break;
      default: {  // absolute: value literal pixels, padded to a 16-bit boundary
        const std::size_t literalBytes = fourBits ? (value + 1) / 2 : value;
        const std::size_t present = std::min(literalBytes, n - i);
        const std::uint8_t* literal = data.data() + i;
        const std::int64_t pixels = fourBits ? std::min<std::int64_t>(value, 2 * static_cast<std::int64_t>(present))
                                             : static_cast<std::int64_t>(present);
        const std::int64_t end = std::min<std::int64_t>(x + pixels, width);
        overran |= x + static_cast<std::int64_t>(value) > width;
        if (!fourBits) {
          if (x < end) std::memcpy(row + x, literal, static_cast<std::size_t>(end - x));
          for (std::int64_t c = x; c < end; ++c) pastTable |= literal[c - x] >= entries;
        } else {
          for (std::int64_t c = x; c < end; ++c) {
            const std::int64_t k = c - x;
            const std::uint8_t b = literal[k >> 1];
            const std::uint32_t index = (k & 1) ? (b & 0xF) : (b >> 4);
            put4(c, index);
            pastTable |= index >= entries;
          }
        }
        x += value;
        i += (literalBytes + 1) & ~std::size_t{1};
        break;
      }
    }
  }
  return decoded;
}

// Whether any pixel of the rows names an entry past the colour table; the
// workers look at bands of rows.
bool UsesIndexPastTable(const PixelStore& rows, const DibHeader& header) {
  const int bits = header.BitsPerPixel;
  if (header.TableEntries >= (std::size_t{1} << bits)) return false;
  const std::size_t stride = header.Stride();
  const std::vector<Band> bands = SplitIntoBands(header.Height, RowGrain(stride));
  std::vector<char> found(bands.size(), 0);
  ForEachBand(bands.size(), [&](std::size_t band) {
    for (std::int64_t y = bands[band].Begin; y < bands[band].End; ++y) {
      const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * stride;
      for (std::int64_t x = 0; x < header.Width; ++x) {
        if (ReadStored(row, x, bits) >= header.TableEntries) {
          found[band] = 1;
          return;
        }
      }
    }
  });
  return std::find(found.begin(), found.end(), 1) != found.end();
}

// The bitmap made of the rows, in the header's layout.
void ResetDibPixels(const DibHeader& header, std::span<const std::uint8_t> info, PixelStore rows, TBitmap& bitmap) {
  const int depth = header.BitsPerPixel;
  PixelLayout layout = depth <= 8 ? PixelLayout::Indexed(depth, ReadColourTable(info, header))
                                  : PixelLayout::BitFields(depth, header.Masks);
  bitmap.Reset(header.Width, header.Height, std::move(layout), std::move(rows));
}

}  // namespace

DibHeader ReadDibHeader(std::span<const std::uint8_t> info, std::optional<std::int64_t> bitsOffset) {
  ByteReader reader(info);
  DibHeader header;
  header.HeaderSize = reader.U32();
  if (!IsKnownHeaderSize(header.HeaderSize)) Fail(ReadReason::DibHeaderSize);
  const HeaderFields fields = ReadHeaderFields(reader.Sub(4, header.HeaderSize - 4, ReadReason::DibHeaderCut), header);
  const int maskCount = CheckCompression(header, fields.Compression);
  const std::uint64_t tableOffset = ReadMasks(reader, header, maskCount);
  PlaceColourTable(reader, header, tableOffset, fields.ColoursUsed, bitsOffset);
  header.SizeImageField = fields.SizeImage;
  return header;
}

std::vector<TColor> ReadSpareColourTable(std::span<const std::uint8_t> info, const DibHeader& header) {
  DibHeader spare = header;
  spare.TableEntries = header.SpareTableEntries;
  return ReadColourTable(info, spare);
}

std::uint64_t DibBitsSize(const DibHeader& header, std::uint64_t bitsBytes) {
  if (header.IsRunLength()) {
    // The stream's declared length must be there; without one it runs to the end.
    if (header.SizeImageField > bitsBytes) Fail(ReadReason::DibRunLengthPastEnd);
    return header.SizeImageField != 0 ? header.SizeImageField : bitsBytes;
  }
  // Checked before any size cap: a header that claims a huge picture in a
  // few bytes is short of bytes, not a lack of memory.
  const std::uint64_t stride = header.Stride();
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(header.Width) * header.BitsPerPixel + 7) / 8;
  if (bitsBytes < rowBytes || static_cast<std::uint64_t>(header.Height - 1) > (bitsBytes - rowBytes) / stride) {
    Fail(ReadReason::DibRowsCut);
  }
  return stride * static_cast<std::uint64_t>(header.Height);
}

CheckedDib CheckDibSize(const DibHeader& header, std::uint64_t pixelBytes) {
  try {
    CheckBitmapSize(header.Width, header.Height, header.BitsPerPixel);
  } catch (const EOutOfMemory&) {
    Fail(ReadReason::DibBeyondSizeCap);
  }
  return CheckedDib{header, pixelBytes};
}

CheckedDib CheckDib(const DibHeader& header, std::uint64_t bitsBytes) {
  return CheckDibSize(header, DibBitsSize(header, bitsBytes));
}

void ReadDibPixels(const CheckedDib& dib, std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                   TBitmap& bitmap) {
  const DibHeader& header = dib.Header;
  if (!header.IsRunLength()) {
    PixelStore rows;
    try {
      rows = ReadPlainRows(bits, header);
    } catch (const std::bad_alloc&) {
      Fail(ReadReason::DibNoMemoryForRows);
    }
    return SetDibPixels(dib, info, std::move(rows), bitmap);
  }
  // The picture's pages cost memory only as the stream writes them: a
  // stream that ends early costs what it holds.
  PixelStore rows;
  try {
    rows = ZeroPixels(header.Stride() * static_cast<std::size_t>(header.Height));
  } catch (const std::bad_alloc&) {
    Fail(ReadReason::DibNoMemoryForRows);
  }
  const RunLengthDecoded decoded =
      DecodeRunLength(bits.first(static_cast<std::size_t>(dib.PixelBytes)), header, rows.data());
  if (decoded.Overran) Fail(ReadReason::DibRunLengthOutside);
  // Pixels the stream never wrote are index 0, past an empty table.
  if (decoded.PastTable || header.TableEntries == 0) Fail(ReadReason::DibIndexPastTable);
  ResetDibPixels(header, info, std::move(rows), bitmap);
}

void SetDibPixels(const CheckedDib& dib, std::span<const std::uint8_t> info, PixelStore rows, TBitmap& bitmap) {
  // An index past the table names no colour: the bitmap is broken.
  if (dib.Header.BitsPerPixel <= 8 && UsesIndexPastTable(rows, dib.Header)) Fail(ReadReason::DibIndexPastTable);
  ResetDibPixels(dib.Header, info, std::move(rows), bitmap);
}

DibHeader ReadDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits, TBitmap& bitmap) {
  const CheckedDib dib = CheckDib(ReadDibHeader(info), bits.size());
  ReadDibPixels(dib, info, bits, bitmap);
  return dib.Header;
}

PackedDib ReadPackedDib(std::span<const std::uint8_t> packed, TBitmap& bitmap, bool heightCountsMask) {
  DibHeader header = ReadDibHeader(packed);
  if (heightCountsMask) {
    // Colour rows and mask rows come in equal numbers; a run-length colour
    // part would leave no way to find where the mask starts.
    if (header.Height < 2) Fail(ReadReason::DibMaskedHeight);
    if (header.IsRunLength()) Fail(ReadReason::DibMaskedRunLength);
    header.Height /= 2;
  }
  if (header.BitsOffset > packed.size()) Fail(ReadReason::DibRowsPastEnd);
  const std::span<const std::uint8_t> bits = packed.subspan(header.BitsOffset);
  const CheckedDib dib = CheckDib(header, bits.size());
  ReadDibPixels(dib, packed, bits, bitmap);
  const std::uint64_t used = std::min<std::uint64_t>(dib.PixelBytes, bits.size());
  return PackedDib{header, bits.subspan(static_cast<std::size_t>(used))};
}
