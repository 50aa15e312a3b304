// The pictures of bitmap records that the bitmap reader cannot take as
// they stand: device-dependent bitmaps of the old Windows format, colour
// tables of palette indices, and tables shorter than the pixels' values.
#include <algorithm>
#include <array>
#include <cstring>

#include "formats/dib.h"
#include "formats/metafile/record_list.h"
#include "raster/exceptions.h"

namespace metafile::detail {
namespace {

// The sixteen colours of the standard display, by index, as 4-bit
// device-dependent pictures use them.
constexpr std::array<TColor, 16> kDisplayColours = {
    RGB(0, 0, 0),     RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),  RGB(0, 0, 128), RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0),    RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};

QRgb Rgb(TColor colour) { return qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

// An 8-bit device-dependent value: the system palette holds the default
// palette's first ten colours at its start and the last ten at its end;
// the values between name no colour the file can rely on and show black.
QRgb SystemPaletteColour(std::uint32_t value) {
  if (value < 10) return Rgb(kDefaultPalette[value]);
  if (value >= 246) return Rgb(kDefaultPalette[value - 236]);
  return qRgb(0, 0, 0);
}

// The value of a pixel of 8 bits or fewer, and the colour it names.
std::uint32_t DeviceIndex(const std::uint8_t* row, std::int32_t x, int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    default: return row[x];
  }
}

QRgb DeviceIndexColour(std::uint32_t index, int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return index ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    case 4: return Rgb(kDisplayColours[index & 0xF]);
    default: return SystemPaletteColour(index);
  }
}

QRgb DevicePixel(const std::uint8_t* row, std::int32_t x, int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8: return DeviceIndexColour(DeviceIndex(row, x, bitsPerPixel), bitsPerPixel);
    case 16: {
      const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
      auto five = [](std::uint32_t c) { return static_cast<int>((c << 3) | (c >> 2)); };
      return qRgb(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
    }
    case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: return qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
  }
}

// Whether the first bytes are the size of an information header, which
// a device-independent bitmap starts with and a device-dependent one does
// not (it starts with its type, width and height).
bool StartsWithInformationHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return false;
  ByteReader r(bytes);
  switch (r.U32()) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: return true;
    default: return false;
  }
}

}  // namespace

DevicePicture ReadDeviceBitmap(std::span<const std::uint8_t> header, std::span<const std::uint8_t> bits, Budget& budget,
                               Kept kept) {
  ByteReader r(header);
  r.Skip(2);  // type
  const std::int16_t width = r.I16(), height = r.I16(), widthBytes = r.I16();
  const std::uint8_t planes = r.U8(), bitsPerPixel = r.U8();
  constexpr std::array<int, 6> kDepths = {1, 4, 8, 16, 24, 32};
  if (width <= 0 || height <= 0 || planes != 1 ||
      std::find(kDepths.begin(), kDepths.end(), bitsPerPixel) == kDepths.end()) {
    throw ReadFailure{ReadReason::MetaDeviceBitmap};
  }
  // Each row must hold its pixels; rows the record lacks at its end, as
  // some writers cut them, are left black.
  if (std::int64_t{widthBytes} * 8 < std::int64_t{width} * bitsPerPixel || bits.empty()) {
    throw ReadFailure{ReadReason::MetaDeviceBitmap};
  }
  budget.Add(0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 8);
  const auto stride = static_cast<std::size_t>(widthBytes);
  const std::int32_t rows = static_cast<std::int32_t>(std::min<std::size_t>(height, bits.size() / stride));
  if (kept == Kept::PatternIndices && bitsPerPixel <= 8) {
    auto image = std::make_shared<QImage>(width, height, QImage::Format_Indexed8);
    if (image->isNull()) throw ReadFailure{ReadReason::DibNoMemoryForRows};
    QList<QRgb> table(1 << bitsPerPixel);
    for (qsizetype v = 0; v < table.size(); ++v)
      table[v] = DeviceIndexColour(static_cast<std::uint32_t>(v), bitsPerPixel);
    image->setColorTable(table);
    image->fill(0);  // black at every depth
    for (std::int32_t y = 0; y < rows; ++y) {
      const std::uint8_t* row = bits.data() + static_cast<std::size_t>(y) * stride;
      std::uint8_t* out = image->scanLine(y);
      for (std::int32_t x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(DeviceIndex(row, x, bitsPerPixel));
    }
    return {std::move(image), bitsPerPixel == 1};
  }
  auto image = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
  if (image->isNull()) throw ReadFailure{ReadReason::DibNoMemoryForRows};
  image->fill(Qt::black);
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::uint8_t* row = bits.data() + static_cast<std::size_t>(y) * stride;
    auto* out = reinterpret_cast<QRgb*>(image->scanLine(y));
    for (std::int32_t x = 0; x < width; ++x) out[x] = DevicePixel(row, x, bitsPerPixel);
  }
  return {std::move(image), bitsPerPixel == 1};
}

DevicePicture ReadPatternBitmap(std::span<const std::uint8_t> bytes, Budget& budget) {
  if (StartsWithInformationHeader(bytes))
    return {ReadRecordBitmap(bytes, {}, false, budget, false, Kept::PatternIndices), false};
  // The old header: type, width, height, row bytes, planes, bits per pixel.
  constexpr std::size_t kHeader = 10;
  if (bytes.size() < kHeader) throw ReadFailure{ReadReason::BytesEnd};
  return ReadDeviceBitmap(bytes.first(kHeader), bytes.subspan(kHeader), budget, Kept::PatternIndices);
}

std::optional<MendedDib> MendColourTable(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                                         bool paletteIndices) {
  // The table is cut to what the bytes hold; its length is worked out here.
  const DibHeader header = ReadDibHeader(info, static_cast<std::int64_t>(info.size()));
  const int depth = header.BitsPerPixel;
  if (depth > 8) return std::nullopt;
  const std::size_t full = std::size_t{1} << depth;
  const std::size_t tableOffset = header.TableOffset;
  const std::size_t stored = header.IsCoreHeader() ? 3 : 4;  // an entry as the reader takes it
  const std::size_t given = paletteIndices ? 2 : stored;     // an entry as the file gives it
  std::size_t declared = full;
  if (!header.IsCoreHeader() && info.size() >= 36) {
    ByteReader r(info);
    r.Seek(32);
    const std::uint32_t used = r.U32();
    if (used != 0) declared = std::min<std::size_t>(used, full);
  }
  const std::size_t available = (info.size() - tableOffset) / given;
  std::size_t entries = std::min(declared, available);
  std::span<const std::uint8_t> pixels = bits;
  if (bits.empty()) {
    // A packed bitmap: a table that leaves too few bytes for the rows is
    // shorter than declared, as some writers give a count of 0 with a
    // short table. Run-length rows have no size to tell it by.
    const std::size_t rest = info.size() - tableOffset;
    if (!header.IsRunLength()) {
      const std::uint64_t rows = std::uint64_t{header.Stride()} * static_cast<std::uint64_t>(header.Height);
      if (rest < declared * given + rows && rest >= rows) entries = static_cast<std::size_t>((rest - rows) / given);
    }
    pixels = info.subspan(tableOffset + entries * given);
  }
  if (!paletteIndices && entries == full) return std::nullopt;  // a whole table: the reader takes it as it is
  MendedDib mended;
  mended.Info.assign(info.begin(), info.begin() + static_cast<std::ptrdiff_t>(tableOffset));
  // The table now has every entry, which a count of 0 says.
  if (!header.IsCoreHeader() && mended.Info.size() >= 36) std::memset(mended.Info.data() + 32, 0, 4);
  const std::uint8_t* p = info.data() + tableOffset;
  for (std::size_t i = 0; i < full; ++i) {
    std::array<std::uint8_t, 4> entry{};  // past the table: black
    if (i < entries) {
      if (paletteIndices) {
        const TColor colour = PaletteIndexColour(static_cast<std::uint32_t>(p[2 * i] | (p[2 * i + 1] << 8)));
        entry = {static_cast<std::uint8_t>(BlueOf(colour)), static_cast<std::uint8_t>(GreenOf(colour)),
                 static_cast<std::uint8_t>(RedOf(colour)), 0};
      } else {
        std::memcpy(entry.data(), p + i * stored, stored);
      }
    } else if (paletteIndices) {
      entry[0] = 0xFF;  // no index: shown black when played
    }
    mended.Info.insert(mended.Info.end(), entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(stored));
  }
  mended.Bits = pixels;
  return mended;
}

}  // namespace metafile::detail
