#include "formats/ico_codec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QtEndian>
#include <cstdlib>
#include <cstring>

#include "formats/byte_reader.h"
#include "formats/dib.h"
#include "raster/bitmap.h"
#include "raster/qt_colour.h"

namespace {

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kDirectoryEntrySize = 16;
constexpr std::uint16_t kIconType = 1;  // 2 is a cursor
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void NotValid() { ThrowEditorFailure(ReadFault::NotValid, PictureKind::Icon); }

bool IsPng(std::span<const std::uint8_t> data) {
  return data.size() >= sizeof kPngSignature && std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// PNG's fields are big-endian.
std::uint32_t BigEndian32(std::span<const std::uint8_t> b) { return qFromBigEndian<std::uint32_t>(b.data()); }

// Size and depth from the image's own header, where it can be read; the
// directory's values stay otherwise (the image then fails when decoded).
void TakeImageHeader(IconEntry& entry, std::span<const std::uint8_t> file) {
  // An image outside the file, told apart without a throw: a directory may
  // hold thousands of such entries.
  if (entry.Offset > file.size() || entry.Size > file.size() - entry.Offset) return;
  try {
    ByteReader data = ByteReader(file).Sub(entry.Offset, entry.Size);
    if (IsPng(data.Bytes())) {
      entry.Png = true;
      data.Skip(sizeof kPngSignature + 8);  // the first chunk's length and type
      const std::uint32_t width = BigEndian32(data.Take(4)), height = BigEndian32(data.Take(4));
      const int bitDepth = data.U8(), colourType = data.U8();
      const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
      if (width > 0 && width <= INT32_MAX) entry.Width = static_cast<std::int32_t>(width);
      if (height > 0 && height <= INT32_MAX) entry.Height = static_cast<std::int32_t>(height);
      entry.BitsPerPixel = bitDepth * channels;
      return;
    }
    const std::uint32_t headerSize = data.U32();
    std::int64_t width, height;
    if (headerSize == 12) {
      width = data.U16();
      height = data.U16();
    } else {
      width = data.I32();
      height = data.I32();
    }
    data.Skip(2);  // planes
    entry.BitsPerPixel = data.U16();
    if (width > 0) entry.Width = static_cast<std::int32_t>(width);
    if (height >= 2) entry.Height = static_cast<std::int32_t>(height / 2);  // the mask's rows counted too
  } catch (const ReadFailure&) {
  }
}

// Whether every chunk up to the image's end lies inside the data. The PNG
// reader sets aside a chunk's declared length before it finds the bytes
// missing, so a few hundred bytes could make it ask for gigabytes.
bool PngChunksInside(std::span<const std::uint8_t> data) {
  constexpr std::uint8_t kEnd[4] = {'I', 'E', 'N', 'D'};
  ByteReader reader(data);
  try {
    reader.Skip(sizeof kPngSignature);
    while (!reader.AtEnd()) {
      const std::uint32_t length = BigEndian32(reader.Take(4));
      const bool end = std::memcmp(reader.Take(4).data(), kEnd, sizeof kEnd) == 0;
      reader.Skip(std::uint64_t{length} + 4);  // the data and its check sum
      if (end) break;
    }
  } catch (const ReadFailure&) {
    return false;
  }
  return true;
}

// PNG images go to Qt's PNG reader, after their chunks and size are checked.
QImage DecodePng(std::span<const std::uint8_t> data) {
  if (!PngChunksInside(data)) NotValid();
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  QBuffer header(&bytes);
  header.open(QIODevice::ReadOnly);
  const QSize size = QImageReader(&header, "png").size();
  if (!size.isValid() || size.isEmpty()) NotValid();
  CheckBitmapSize(size.width(), size.height(), 32);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImage image;
  if (!QImageReader(&buffer, "png").read(&image) || image.isNull()) NotValid();
  return image.convertToFormat(QImage::Format_ARGB32);
}

// A device-independent image: colour rows, then the AND mask, whose set bits
// make a pixel transparent over a black colour and inverting over another.
// 32-bit images with any alpha use their alpha and not the mask.
std::unique_ptr<TIcon> DecodeDibImage(std::span<const std::uint8_t> data, const IconEntry& entry,
                                      TIcon::Source source) {
  // Some writers leave the header's width and height at 0, or count only
  // the colour row of a one-row image: the directory gives what is missing.
  std::vector<std::uint8_t> copy(data.begin(), data.end());
  try {
    ByteReader header(copy);
    if (header.U32() >= 16) {  // not the core header: 32-bit width and height
      const std::int32_t width = header.I32(), height = header.I32();
      auto put = [&](std::size_t at, std::int32_t value) { qToLittleEndian(value, copy.data() + at); };
      if (width == 0) put(4, entry.DirectoryWidth);
      if (height == 0) put(8, 2 * entry.DirectoryHeight);
      if (height == 1 || height == -1) put(8, 2 * height);
    }
  } catch (const ReadFailure&) {
    // Too short for these fields: the bitmap reader reports it.
  }
  TBitmap colour;
  PackedDib dib;
  try {
    dib = ReadPackedDib(copy, colour, true);
  } catch (const ReadFailure& failure) {
    // The image's bytes are its entry's: one that ends inside them is a
    // broken image, not a short file.
    const ReadFault fault = failure.Fault == ReadFault::TooLarge ? ReadFault::TooLarge : ReadFault::NotValid;
    ThrowEditorFailure(fault, PictureKind::Icon, entry.Width, entry.Height);
  }
  const std::int32_t width = colour.Width(), height = colour.Height();
  source.BitsPerPixel = colour.BitsPerPixel();

  // Alpha only where the pixel keeps a byte for it.
  const bool alphaByte = colour.BitsPerPixel() == 32 && dib.Header.Compression == BmpCompression::Rgb;
  bool hasAlpha = false;
  for (std::int32_t y = 0; alphaByte && y < height && !hasAlpha; ++y) {
    const std::uint8_t* row = colour.Row(y);
    for (std::int32_t x = 0; x < width; ++x) {
      if (row[4 * static_cast<std::size_t>(x) + 3] != 0) {
        hasAlpha = true;
        break;
      }
    }
  }

  const std::size_t maskStride = TBitmap::StrideFor(width, 1);
  const std::span<const std::uint8_t> mask = dib.After;
  QImage image(width, height, QImage::Format_ARGB32);
  QImage inverted;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::size_t maskRow = static_cast<std::size_t>(dib.Header.TopDown ? y : height - 1 - y) * maskStride;
    const std::uint8_t* row = colour.Row(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (std::int32_t x = 0; x < width; ++x) {
      const TColor c = colour.GetPixel(x, y);
      if (hasAlpha) {
        out[x] = ToQRgb(c, row[4 * static_cast<std::size_t>(x) + 3]);
        continue;
      }
      // A mask cut short leaves the rest opaque.
      const std::size_t at = maskRow + static_cast<std::size_t>(x) / 8;
      const bool masked = at < mask.size() && ReadStored<1>(mask.data() + maskRow, x) != 0;
      if (!masked) {
        out[x] = ToQRgb(c);
        continue;
      }
      out[x] = 0;
      if (c != clBlack) {
        if (inverted.isNull()) {
          inverted = QImage(width, height, QImage::Format_RGB32);
          inverted.fill(0u);
        }
        reinterpret_cast<QRgb*>(inverted.scanLine(y))[x] = ToQRgb(c);
      }
    }
  }
  return std::make_unique<TIcon>(std::move(image), std::move(inverted), source);
}

}  // namespace

std::vector<IconEntry> ReadIconDirectory(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  std::vector<IconEntry> entries;
  try {
    const std::uint16_t reserved = reader.U16(), type = reader.U16(), count = reader.U16();
    if (reserved != 0 || type != kIconType || count == 0) NotValid();
    ByteReader directory = reader.Sub(kDirectoryHeaderSize, std::uint64_t{count} * kDirectoryEntrySize);
    entries.resize(count);
    for (IconEntry& entry : entries) {
      const int width = directory.U8(), height = directory.U8();
      directory.Skip(2);  // colour count and a reserved byte
      directory.Skip(2);  // planes
      entry.BitsPerPixel = directory.U16();
      entry.Size = directory.U32();
      entry.Offset = directory.U32();
      entry.DirectoryWidth = entry.Width = width == 0 ? 256 : width;
      entry.DirectoryHeight = entry.Height = height == 0 ? 256 : height;
    }
  } catch (const ReadFailure&) {
    ThrowEditorFailure(ReadFault::EndsEarly, PictureKind::Icon);
  }
  for (IconEntry& entry : entries) TakeImageHeader(entry, bytes);
  return entries;
}

std::size_t ChooseIconEntry(const std::vector<IconEntry>& entries) {
  auto distance = [](const IconEntry& e) { return std::abs(std::int64_t{e.Width} - 32) + std::abs(std::int64_t{e.Height} - 32); };
  std::size_t best = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::int64_t d = distance(entries[i]), bestDistance = distance(entries[best]);
    if (d < bestDistance || (d == bestDistance && entries[i].BitsPerPixel > entries[best].BitsPerPixel)) best = i;
  }
  return best;
}

std::unique_ptr<TIcon> ReadIco(std::span<const std::uint8_t> bytes) {
  const std::vector<IconEntry> entries = ReadIconDirectory(bytes);
  const IconEntry& entry = entries[ChooseIconEntry(entries)];
  std::span<const std::uint8_t> data;
  try {
    data = ByteReader(bytes).Sub(entry.Offset, entry.Size).Bytes();
  } catch (const ReadFailure&) {
    NotValid();  // an image outside the file
  }
  TIcon::Source source;
  source.Entries = static_cast<int>(entries.size());
  source.Png = entry.Png;
  if (entry.Png) {
    source.BitsPerPixel = entry.BitsPerPixel;
    // Some writers leave the closing chunk out of the size they give; the
    // PNG reader finds the image's end itself, inside the file.
    return std::make_unique<TIcon>(DecodePng(bytes.subspan(entry.Offset)), QImage(), source);
  }
  return DecodeDibImage(data, entry, source);
}
