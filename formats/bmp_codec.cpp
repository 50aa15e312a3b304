#include "formats/bmp_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "raster/exceptions.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// No real writer declares more colours than this; a larger count is a
// broken header, not a big table.
constexpr std::uint64_t kMaxDeclaredColours = 65536;

[[noreturn]] void NotValid() { throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid")); }
[[noreturn]] void EndsEarly() { throw EReadError(QStringLiteral("Stream read error")); }

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t S32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

void PutU16(std::uint8_t*& p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p += 2;
}
void PutU32(std::uint8_t*& p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  p += 4;
}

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
    default:
      return false;
  }
}

// A channel mask must be one run of set bits (or nothing) inside the pixel.
bool IsSingleRun(std::uint32_t mask) {
  if (mask == 0) return true;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

bool MasksAreValid(const ChannelMasks& m, int bitsPerPixel) {
  const std::uint64_t inside = (std::uint64_t{1} << bitsPerPixel) - 1;
  const std::uint32_t all[] = {m.Red, m.Green, m.Blue, m.Alpha};
  std::uint32_t seen = 0;
  for (std::uint32_t mask : all) {
    if (!IsSingleRun(mask) || mask > inside || (mask & seen) != 0) return false;
    seen |= mask;
  }
  // Each of red, green and blue needs bits of its own: a pixel without one
  // of them cannot hold the colours of a picture.
  return m.Red != 0 && m.Green != 0 && m.Blue != 0;
}

bool SameColourMasks(const ChannelMasks& a, const ChannelMasks& b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

bool IsRunLength(BmpCompression c) { return c == BmpCompression::Rle8 || c == BmpCompression::Rle4; }

std::vector<TColor> ReadColourTable(std::span<const std::uint8_t> bytes, const BmpHeader& header) {
  std::vector<TColor> table(header.TableEntries);
  const std::uint8_t* p = bytes.data() + header.TableOffset;
  for (std::size_t i = 0; i < table.size(); ++i, p += header.TableEntrySize) table[i] = RGB(p[2], p[1], p[0]);
  return table;
}

// Plain rows: one copy per row, turned top-down; the last row of the file
// may lack its padding, which some writers leave out.
std::vector<std::uint8_t> ReadPlainRows(std::span<const std::uint8_t> bytes, const BmpHeader& header,
                                        std::size_t stride) {
  const std::size_t height = static_cast<std::size_t>(header.Height);
  std::vector<std::uint8_t> rows;
  rows.reserve(stride * height);
  const std::uint8_t* base = bytes.data() + header.PixelOffset;
  const std::size_t available = bytes.size() - header.PixelOffset;
  for (std::size_t y = 0; y < height; ++y) {
    const std::size_t fileRow = header.TopDown ? y : height - 1 - y;
    const std::size_t offset = fileRow * stride;
    const std::size_t length = std::min(stride, available - offset);
    rows.insert(rows.end(), base + offset, base + offset + length);
    if (length < stride) rows.resize(rows.size() + (stride - length), 0);
  }
  return rows;
}

// Run-length codes, bottom-up. Whatever leaves the rows is stopped at the
// edge, so nothing is written outside them. A run past the row's end is cut
// there, as some encoders write them; a literal or a delta that leaves the
// picture comes only from a broken stream, which is reported. Pixels the
// stream never reaches keep colour index 0.
bool DecodeRunLength(std::span<const std::uint8_t> data, const BmpHeader& header, std::size_t stride,
                     std::uint8_t* rows) {
  const std::int64_t width = header.Width, height = header.Height;
  const bool fourBits = header.Compression == BmpCompression::Rle4;
  std::int64_t x = 0, y = 0;
  std::uint8_t* row = rows + static_cast<std::size_t>(height - 1) * stride;
  auto put4 = [&](std::int64_t column, std::uint32_t index) {
    std::uint8_t& b = row[column >> 1];
    b = (column & 1) ? static_cast<std::uint8_t>((b & 0xF0) | index) : static_cast<std::uint8_t>((b & 0x0F) | (index << 4));
  };
  auto moveDown = [&](std::int64_t rowsDown) {
    y += rowsDown;
    if (y < height) row = rows + static_cast<std::size_t>(height - 1 - y) * stride;
  };
  const std::size_t n = data.size();
  std::size_t i = 0;
  bool overran = false;
  while (i + 1 < n && y < height) {
    const std::uint32_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      const std::int64_t end = std::min<std::int64_t>(x + count, width);
      if (!fourBits) {
        if (x < end) std::memset(row + x, static_cast<int>(value), static_cast<std::size_t>(end - x));
      } else {
        for (std::int64_t c = x; c < end; ++c) put4(c, ((c - x) & 1) ? (value & 0xF) : (value >> 4));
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
        return overran;
      case 2:  // delta: right and down
        if (i + 2 > n) return overran;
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
        } else {
          for (std::int64_t c = x; c < end; ++c) {
            const std::int64_t k = c - x;
            const std::uint8_t b = literal[k >> 1];
            put4(c, (k & 1) ? (b & 0xF) : (b >> 4));
          }
        }
        x += value;
        i += (literalBytes + 1) & ~std::size_t{1};
        break;
      }
    }
  }
  return overran;
}

// Whether any pixel of the rows names an entry past the colour table.
bool UsesIndexPastTable(const std::vector<std::uint8_t>& rows, const BmpHeader& header, std::size_t stride) {
  const int bits = header.BitsPerPixel;
  if (header.TableEntries >= (std::size_t{1} << bits)) return false;
  const std::uint32_t mask = (1u << bits) - 1;
  for (std::int64_t y = 0; y < header.Height; ++y) {
    const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * stride;
    for (std::int64_t x = 0; x < header.Width; ++x) {
      const std::int64_t bit = x * bits;
      const std::uint32_t index = (row[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
      if (index >= header.TableEntries) return true;
    }
  }
  return false;
}

}  // namespace

BmpHeader ReadBmpHeader(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  const std::uint8_t* p = bytes.data();
  if (size == 0) EndsEarly();
  if (p[0] != 'B' || (size > 1 && p[1] != 'M')) NotValid();
  if (size < kFileHeaderSize + 4) EndsEarly();

  BmpHeader header;
  const std::uint32_t pixelOffsetField = U32(p + 10);
  header.HeaderSize = U32(p + 14);
  if (!IsKnownHeaderSize(header.HeaderSize)) NotValid();
  if (size < kFileHeaderSize + header.HeaderSize) EndsEarly();
  const std::uint8_t* h = p + kFileHeaderSize;
  const bool core = header.HeaderSize == kCoreHeaderSize;
  // The two-dimensional variant gives compression 3 and 4 other meanings.
  const bool twoDimensional = header.HeaderSize == 16 || header.HeaderSize == 64;

  std::int64_t width, height;
  std::uint32_t planes, compression = 0, sizeImage = 0, coloursUsed = 0;
  if (core) {
    width = U16(h + 4);
    height = U16(h + 6);
    planes = U16(h + 8);
    header.BitsPerPixel = U16(h + 10);
  } else {
    width = S32(h + 4);
    height = S32(h + 8);
    planes = U16(h + 12);
    header.BitsPerPixel = U16(h + 14);
    if (header.HeaderSize >= 40) {
      compression = U32(h + 16);
      sizeImage = U32(h + 20);
      coloursUsed = U32(h + 32);
      // Densities beyond 25,400 dots per inch belong to no real picture: such
      // a header is broken, whatever its pixels say.
      constexpr std::int32_t kMaxPixelsPerMetre = 1000000;
      if (S32(h + 24) > kMaxPixelsPerMetre || S32(h + 28) > kMaxPixelsPerMetre) NotValid();
    }
  }
  if (planes != 1) NotValid();
  // Widened to 64 bits first, so that a height of INT32_MIN turns positive.
  if (width <= 0 || height == 0) NotValid();
  if (height < 0) {
    header.TopDown = true;
    height = -height;
  }
  if (height > INT32_MAX) NotValid();
  header.Width = static_cast<std::int32_t>(width);
  header.Height = static_cast<std::int32_t>(height);

  const int bits = header.BitsPerPixel;
  const bool knownDepth = core ? (bits == 1 || bits == 4 || bits == 8 || bits == 24)
                               : (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                                  bits == 32);
  if (!knownDepth) NotValid();

  // Huffman-coded (3) and 24-bit run-length (4) pictures of the
  // two-dimensional variant are not read.
  if (twoDimensional && compression > 2) NotValid();
  header.Compression = static_cast<BmpCompression>(compression);
  int maskCount = 0;
  switch (header.Compression) {
    case BmpCompression::Rgb: break;
    case BmpCompression::Rle8:
    case BmpCompression::Rle4:
      if (bits != (header.Compression == BmpCompression::Rle8 ? 8 : 4)) NotValid();
      if (header.TopDown) NotValid();  // run-length rows are bottom-up only
      break;
    case BmpCompression::BitFields:
    case BmpCompression::AlphaBitFields:
      if (bits != 16 && bits != 32) NotValid();
      maskCount = header.Compression == BmpCompression::BitFields ? 3 : 4;
      break;
    default: NotValid();  // JPEG, PNG and the printer formats
  }

  // Masks sit right after the 40 bytes of the information header: inside a
  // V2 and later header, after a 40-byte one.
  std::uint64_t tableOffset = kFileHeaderSize + header.HeaderSize;
  if (maskCount > 0) {
    const std::uint64_t masksEnd = kFileHeaderSize + kInfoHeaderSize + 4 * maskCount;
    if (size < masksEnd) EndsEarly();
    const std::uint8_t* m = p + kFileHeaderSize + kInfoHeaderSize;
    header.Masks.Red = U32(m);
    header.Masks.Green = U32(m + 4);
    header.Masks.Blue = U32(m + 8);
    if (maskCount == 4 || header.HeaderSize >= 56) header.Masks.Alpha = U32(m + 12);
    if (!MasksAreValid(header.Masks, bits)) NotValid();
    tableOffset = std::max(tableOffset, masksEnd);
  } else if (bits == 16) {
    header.Masks = PixelLayout::Rgb555().Masks;
  } else if (bits > 16) {
    header.Masks = PixelLayout::Rgb24().Masks;
  }

  const bool indexed = bits <= 8;
  header.TableEntrySize = core ? 3 : 4;
  if (coloursUsed > kMaxDeclaredColours) NotValid();
  const std::uint64_t fullTable = indexed ? (std::uint64_t{1} << bits) : 0;
  const std::uint64_t declared = coloursUsed != 0 ? coloursUsed : fullTable;
  // Without an offset the rows follow the table; an offset inside the table
  // shortens it, as files with a short table and the core header have it.
  const std::uint64_t pixelOffset =
      pixelOffsetField != 0 ? pixelOffsetField : tableOffset + declared * header.TableEntrySize;
  if (pixelOffset < tableOffset) NotValid();
  const std::uint64_t fits = (pixelOffset - tableOffset) / header.TableEntrySize;
  header.TableOffset = static_cast<std::size_t>(tableOffset);
  header.TableEntries = static_cast<std::size_t>(indexed ? std::min({declared, fits, fullTable}) : 0);
  if (tableOffset + header.TableEntries * header.TableEntrySize > size) EndsEarly();
  header.PixelOffset = static_cast<std::size_t>(pixelOffset);
  header.FileSizeField = U32(p + 2);
  header.SizeImageField = sizeImage;

  if (IsRunLength(header.Compression)) {
    if (pixelOffset > size) EndsEarly();
    // The stream's declared length must be there; without one it runs to the end.
    if (sizeImage != 0 && pixelOffset + sizeImage > size) EndsEarly();
    header.PixelBytes = sizeImage != 0 ? sizeImage : static_cast<std::size_t>(size - pixelOffset);
  }
  return header;
}

void ReadBmp(std::span<const std::uint8_t> bytes, TBitmap& bitmap) {
  if (bytes.empty()) {
    bitmap.Reset(0, 0, PixelLayout::Device(), {});
    bitmap.Traits() = FileTraits{};
    return;
  }
  const BmpHeader header = ReadBmpHeader(bytes);
  const int bits = header.BitsPerPixel;
  const std::size_t stride = TBitmap::StrideFor(header.Width, bits);
  const bool runLength = IsRunLength(header.Compression);

  if (!runLength) {
    // Checked before the size cap: a header that claims a huge picture in a
    // small file is a short file, not a lack of memory.
    const std::size_t rowBytes = (static_cast<std::size_t>(header.Width) * bits + 7) / 8;
    if (header.PixelOffset > bytes.size()) EndsEarly();
    const std::size_t available = bytes.size() - header.PixelOffset;
    if (available < rowBytes || static_cast<std::size_t>(header.Height - 1) > (available - rowBytes) / stride) {
      EndsEarly();
    }
  }
  // A file or a pixel block announced larger than the file is, and larger
  // than the picture needs, ends before its content does. (A last row short
  // of its padding is no such file: it needs no more than it has.)
  const std::uint64_t needed =
      runLength ? header.PixelBytes : static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(header.Height);
  const std::uint64_t present = bytes.size() - std::min(bytes.size(), header.PixelOffset);
  if (header.SizeImageField > std::max(present, needed)) EndsEarly();
  if (header.FileSizeField > std::max<std::uint64_t>(bytes.size(), header.PixelOffset + needed)) EndsEarly();
  CheckBitmapSize(header.Width, header.Height, bits);

  PixelLayout layout = bits <= 8 ? PixelLayout::Indexed(bits, ReadColourTable(bytes, header))
                                 : PixelLayout::BitFields(bits, header.Masks);
  std::vector<std::uint8_t> rows;
  FileTraits traits;
  traits.CoreHeader = header.HeaderSize == kCoreHeaderSize;
  try {
    if (runLength) {
      rows.assign(stride * static_cast<std::size_t>(header.Height), 0);
      if (DecodeRunLength(bytes.subspan(header.PixelOffset, header.PixelBytes), header, stride, rows.data())) {
        NotValid();
      }
      traits.UnchangedFile = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    } else {
      rows = ReadPlainRows(bytes, header, stride);
    }
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(header.Width, header.Height);
  }
  // An index past the table names no colour: the file is broken.
  if (bits <= 8 && UsesIndexPastTable(rows, header, stride)) NotValid();
  bitmap.Reset(header.Width, header.Height, std::move(layout), std::move(rows));
  bitmap.Traits() = std::move(traits);
}

void ReadBmp(const QByteArray& bytes, TBitmap& bitmap) {
  ReadBmp(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
          bitmap);
}

QByteArray WriteBmp(const TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  if (const auto& original = bitmap.Traits().UnchangedFile) {
    return QByteArray(reinterpret_cast<const char*>(original->data()), static_cast<qsizetype>(original->size()));
  }
  const PixelLayout& layout = bitmap.Layout();
  const int bits = layout.BitsPerPixel;
  const std::int32_t width = bitmap.Width(), height = bitmap.Height();
  const bool core = bitmap.Traits().CoreHeader && (bits == 1 || bits == 4 || bits == 8 || bits == 24) &&
                    width <= 0xFFFF && height <= 0xFFFF;
  const bool masks = !core && ((bits == 16 && !SameColourMasks(layout.Masks, PixelLayout::Rgb555().Masks)) ||
                               (bits == 32 && !SameColourMasks(layout.Masks, PixelLayout::Rgb24().Masks)));
  const std::size_t fullTable = layout.IsIndexed() ? std::size_t{1} << bits : 0;
  // The core header has no colour count, and a count of 0 means a full
  // table: both get every entry, those past the picture's table black.
  std::size_t tableEntries = std::min(layout.Palette.size(), fullTable);
  if (core || tableEntries == 0) tableEntries = fullTable;
  const std::size_t entrySize = core ? 3 : 4;
  const std::uint32_t headerSize = core ? kCoreHeaderSize : kInfoHeaderSize;
  const std::size_t pixelOffset = kFileHeaderSize + headerSize + (masks ? 12 : 0) + tableEntries * entrySize;
  const std::size_t stride = bitmap.Stride();
  CheckBitmapSize(width, height, bits);  // keeps every size below in 32 bits
  const std::size_t imageBytes = stride * static_cast<std::size_t>(height);
  const std::size_t fileSize = pixelOffset + imageBytes;

  QByteArray file(static_cast<qsizetype>(fileSize), Qt::Uninitialized);
  auto* out = reinterpret_cast<std::uint8_t*>(file.data());
  std::uint8_t* p = out;
  *p++ = 'B';
  *p++ = 'M';
  PutU32(p, static_cast<std::uint32_t>(fileSize));
  PutU32(p, 0);  // two reserved words
  PutU32(p, static_cast<std::uint32_t>(pixelOffset));
  PutU32(p, headerSize);
  if (core) {
    PutU16(p, static_cast<std::uint32_t>(width));
    PutU16(p, static_cast<std::uint32_t>(height));
    PutU16(p, 1);
    PutU16(p, static_cast<std::uint32_t>(bits));
  } else {
    PutU32(p, static_cast<std::uint32_t>(width));
    PutU32(p, static_cast<std::uint32_t>(height));
    PutU16(p, 1);
    PutU16(p, static_cast<std::uint32_t>(bits));
    PutU32(p, static_cast<std::uint32_t>(masks ? BmpCompression::BitFields : BmpCompression::Rgb));
    PutU32(p, static_cast<std::uint32_t>(imageBytes));
    PutU32(p, 0);  // pixels per metre, both directions
    PutU32(p, 0);
    PutU32(p, layout.IsIndexed() && tableEntries < fullTable ? static_cast<std::uint32_t>(tableEntries) : 0);
    PutU32(p, 0);  // important colours: all
    if (masks) {
      PutU32(p, layout.Masks.Red);
      PutU32(p, layout.Masks.Green);
      PutU32(p, layout.Masks.Blue);
    }
  }
  for (std::size_t i = 0; i < tableEntries; ++i) {
    const TColor c = i < layout.Palette.size() ? layout.Palette[i] : clBlack;
    *p++ = static_cast<std::uint8_t>(BlueOf(c));
    *p++ = static_cast<std::uint8_t>(GreenOf(c));
    *p++ = static_cast<std::uint8_t>(RedOf(c));
    if (!core) *p++ = 0;
  }
  for (std::int32_t y = 0; y < height; ++y) {
    std::memcpy(out + pixelOffset + static_cast<std::size_t>(height - 1 - y) * stride, bitmap.Row(y), stride);
  }
  return file;
}
