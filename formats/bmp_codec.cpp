#include "formats/bmp_codec.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "raster/parallel.h"

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

// The bitmap file's messages for the kinds of the device-independent part.
[[noreturn]] void Report(const ReadFailure& failure, std::int64_t width = 0, std::int64_t height = 0) {
  ThrowEditorFailure(failure, PictureKind::Bitmap, width, height);
}

void PutU16(std::uint8_t*& p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p += 2;
}
void PutU32(std::uint8_t*& p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  p += 4;
}

bool SameColourMasks(const ChannelMasks& a, const ChannelMasks& b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

// The file header, then the device-independent part's header with the
// file's pixel offset; failures are still ReadFailures here.
BmpHeader ReadHeaders(std::span<const std::uint8_t> bytes) {
  ByteReader file(bytes);
  if (bytes.empty()) throw ReadFailure{ReadReason::BmpEmpty};
  if (bytes[0] != 'B' || (bytes.size() > 1 && bytes[1] != 'M')) throw ReadFailure{ReadReason::BmpSignature};
  // The file header and the information header's size field.
  if (bytes.size() < kBmpFileHeaderSize + 4) throw ReadFailure{ReadReason::BmpFileHeaderCut};
  file.Skip(2);
  const std::uint32_t fileSizeField = file.U32();
  file.Skip(4);  // two reserved words
  const std::uint32_t pixelOffsetField = file.U32();
  // Without an offset the rows follow the colour table.
  std::optional<std::int64_t> bitsOffset;
  if (pixelOffsetField != 0) bitsOffset = std::int64_t{pixelOffsetField} - std::int64_t{kBmpFileHeaderSize};
  BmpHeader header;
  static_cast<DibHeader&>(header) = ReadDibHeader(file.Rest(), bitsOffset);
  header.PixelOffset = kBmpFileHeaderSize + header.BitsOffset;
  header.FileSizeField = fileSizeField;
  return header;
}

// What the headers say, checked against the file's size before any pixel
// is read: the pixel block and the file itself announced larger than the
// file is and than the picture needs end before their content does (a last
// row short of its padding is no such file: it needs no more than it has),
// and the picture must fit the size cap. Gives the header checked against
// the pixel bits, the bytes they take included.
CheckedDib CheckSizes(const BmpHeader& header, std::uint64_t fileSize) {
  if (header.PixelOffset > fileSize) throw ReadFailure{ReadReason::BmpRowsPastFileEnd};
  const std::uint64_t bitsBytes = fileSize - header.PixelOffset;
  const std::uint64_t needed = DibBitsSize(header, bitsBytes);
  if (header.SizeImageField > std::max(bitsBytes, needed)) throw ReadFailure{ReadReason::BmpPixelBlockPastEnd};
  if (header.FileSizeField > std::max<std::uint64_t>(fileSize, header.PixelOffset + needed)) {
    throw ReadFailure{ReadReason::BmpFileSizePastEnd};
  }
  return CheckDibSize(header, needed);
}

}  // namespace

CheckedDib CheckBmpSizes(const BmpHeader& header, std::uint64_t fileSize) { return CheckSizes(header, fileSize); }

BmpHeader ReadBmpHeader(std::span<const std::uint8_t> bytes) {
  try {
    return ReadHeaders(bytes);
  } catch (const ReadFailure& failure) {
    Report(failure);  // the headers end in no size failure
  }
}

void ReadBmp(std::span<const std::uint8_t> bytes, TBitmap& bitmap) {
  if (bytes.empty()) {
    bitmap.Reset(0, 0, PixelLayout::Device(), {});
    bitmap.Traits() = FileTraits{};
    return;
  }
  const BmpHeader header = ReadBmpHeader(bytes);
  try {
    const CheckedDib dib = CheckSizes(header, bytes.size());
    const std::span<const std::uint8_t> info = bytes.subspan(kBmpFileHeaderSize);
    const std::span<const std::uint8_t> bits = bytes.subspan(header.PixelOffset);
    FileTraits traits;
    traits.CoreHeader = header.IsCoreHeader();
    traits.SpareColourTable = ReadSpareColourTable(info, header);
    traits.XPixelsPerMetre = header.XPixelsPerMetre;
    traits.YPixelsPerMetre = header.YPixelsPerMetre;
    try {
      // Run-length files are written back as they were while unchanged.
      if (header.IsRunLength()) {
        traits.UnchangedFile = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
      }
    } catch (const std::bad_alloc&) {
      throw ReadFailure{ReadReason::BmpNoMemoryForCopy};
    }
    ReadDibPixels(dib, info, bits, bitmap);
    bitmap.Traits() = std::move(traits);
  } catch (const ReadFailure& failure) {
    Report(failure, header.Width, header.Height);
  }
}

std::uint64_t BmpFileBytesUsed(std::span<const std::uint8_t> start, std::uint64_t fileSize) {
  // With fewer first bytes than promised nothing can be judged early.
  if (start.size() >= fileSize || start.size() < kBmpStartBytes) return fileSize;
  BmpHeader header;
  try {
    header = ReadHeaders(start);
  } catch (const ReadFailure& failure) {
    // Headers and colour table fit in the first bytes; should they not,
    // the reader judges the whole file.
    if (failure.Fault == ReadFault::EndsEarly) return fileSize;
    Report(failure);
  }
  try {
    CheckSizes(header, fileSize);
  } catch (const ReadFailure& failure) {
    Report(failure, header.Width, header.Height);
  }
  // The stream runs to the file's end, and an unchanged run-length file is
  // saved back whole.
  if (header.IsRunLength()) return fileSize;
  // The rows (within the size cap, checked above), and as far as the two
  // size fields reach: the reader compares them with what it has.
  const std::uint64_t rowsEnd = header.PixelOffset + std::uint64_t{header.Stride()} * std::uint64_t(header.Height);
  return std::min(fileSize, std::max({rowsEnd, std::uint64_t{header.FileSizeField},
                                      std::uint64_t{header.PixelOffset} + header.SizeImageField}));
}

void ReadBmp(const QByteArray& bytes, TBitmap& bitmap) {
  ReadBmp(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
          bitmap);
}

namespace {

// What a written file holds before its rows: the file header, the
// information header, the masks and the colour table. fileSize gets the
// size of the whole file.
QByteArray FileHead(const TBitmap& bitmap, std::size_t& fileSize) {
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
  // A deeper picture's spare table goes back with its count; the core
  // header has no count to give.
  const std::vector<TColor>& spare = bitmap.Traits().SpareColourTable;
  if (!layout.IsIndexed() && !core) tableEntries = spare.size();
  const std::vector<TColor>& table = layout.IsIndexed() ? layout.Palette : spare;
  const std::size_t entrySize = core ? 3 : 4;
  const std::uint32_t headerSize = core ? kCoreHeaderSize : kInfoHeaderSize;
  const std::size_t pixelOffset = kBmpFileHeaderSize + headerSize + (masks ? 12 : 0) + tableEntries * entrySize;
  const std::size_t stride = bitmap.Stride();
  CheckBitmapSize(width, height, bits);  // keeps every size below in 32 bits
  const std::size_t imageBytes = stride * static_cast<std::size_t>(height);
  fileSize = pixelOffset + imageBytes;

  QByteArray head(static_cast<qsizetype>(pixelOffset), Qt::Uninitialized);
  std::uint8_t* p = reinterpret_cast<std::uint8_t*>(head.data());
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
    PutU32(p, static_cast<std::uint32_t>(bitmap.Traits().XPixelsPerMetre));
    PutU32(p, static_cast<std::uint32_t>(bitmap.Traits().YPixelsPerMetre));
    PutU32(p, tableEntries < fullTable || !layout.IsIndexed() ? static_cast<std::uint32_t>(tableEntries) : 0);
    PutU32(p, 0);  // important colours: all
    if (masks) {
      PutU32(p, layout.Masks.Red);
      PutU32(p, layout.Masks.Green);
      PutU32(p, layout.Masks.Blue);
    }
  }
  for (std::size_t i = 0; i < tableEntries; ++i) {
    const TColor c = i < table.size() ? table[i] : clBlack;
    *p++ = static_cast<std::uint8_t>(BlueOf(c));
    *p++ = static_cast<std::uint8_t>(GreenOf(c));
    *p++ = static_cast<std::uint8_t>(RedOf(c));
    if (!core) *p++ = 0;
  }
  return head;
}

// The file's rows first .. last - 1, bottom-up from the picture's last row,
// into out; those of a large picture are copied by the workers.
void CopyFileRows(const TBitmap& bitmap, std::int64_t first, std::int64_t last, std::uint8_t* out) {
  const std::size_t stride = bitmap.Stride();
  const std::int64_t height = bitmap.Height();
  ParallelFor(last - first, RowGrain(stride), [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t i = begin; i < end; ++i) {
      std::memcpy(out + static_cast<std::size_t>(i) * stride,
                  bitmap.Row(static_cast<std::int32_t>(height - 1 - (first + i))), stride);
    }
  });
}

}  // namespace

QByteArray WriteBmp(const TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  if (const auto& original = bitmap.Traits().UnchangedFile) {
    return QByteArray(reinterpret_cast<const char*>(original->data()), static_cast<qsizetype>(original->size()));
  }
  std::size_t fileSize = 0;
  const QByteArray head = FileHead(bitmap, fileSize);
  QByteArray file(static_cast<qsizetype>(fileSize), Qt::Uninitialized);
  auto* out = reinterpret_cast<std::uint8_t*>(file.data());
  std::memcpy(out, head.constData(), static_cast<std::size_t>(head.size()));
  CopyFileRows(bitmap, 0, bitmap.Height(), out + head.size());
  return file;
}

void WriteBmpInBands(const TBitmap& bitmap, const std::function<void(std::span<const std::uint8_t>)>& write,
                     std::size_t bandBytes) {
  if (bitmap.Empty()) return;
  if (const auto& original = bitmap.Traits().UnchangedFile) return write(*original);
  std::size_t fileSize = 0;
  const QByteArray head = FileHead(bitmap, fileSize);
  write(std::span(reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(head.size())));
  const std::size_t stride = bitmap.Stride();
  const std::int64_t height = bitmap.Height();
  const auto bandRows =
      std::min<std::int64_t>(height, static_cast<std::int64_t>(std::max<std::size_t>(1, bandBytes / stride)));
  std::vector<std::uint8_t> band(static_cast<std::size_t>(bandRows) * stride);
  for (std::int64_t first = 0; first < height; first += bandRows) {
    const std::int64_t last = std::min(height, first + bandRows);
    CopyFileRows(bitmap, first, last, band.data());
    write(std::span(band).first(static_cast<std::size_t>(last - first) * stride));
  }
}
