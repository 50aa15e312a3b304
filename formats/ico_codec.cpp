#include "formats/ico_codec.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "formats/byte_source.h"
#include "formats/byte_reader.h"
#include "formats/dib.h"
#include "formats/png_picture.h"
#include "raster/bitmap.h"
#include "raster/exceptions.h"
#include "raster/messages.h"
#include "raster/qt_colour.h"

namespace {

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kDirectoryEntrySize = 16;
constexpr std::uint16_t kIconType = 1;  // 2 is a cursor
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// What of an image tells its size and depth: a PNG's signature and the
// start of its first chunk, or the start of an information header.
constexpr std::uint64_t kImageHeaderBytes = 26;
// What of an image holds its information header, masks and colour table:
// the largest header (124 bytes) and the largest table a header may
// declare (65,536 entries of 4 bytes). Only this part is copied to be
// mended; the rows are read where they are.
constexpr std::uint64_t kDibHeaderRegion = 124 + 4 * 65536;
// A PNG image's bytes are asked for in steps at least this much larger, so
// that an image of many small chunks takes few steps.
constexpr std::uint64_t kPngStepDivisor = 4;

[[noreturn]] void NotValid(ReadReason reason) { ThrowEditorFailure(reason, PictureKind::Icon); }

// PNG's fields are big-endian.
std::uint32_t BigEndian32(std::span<const std::uint8_t> b) { return qFromBigEndian<std::uint32_t>(b.data()); }

// Whether the image the entry names lies inside a file of fileSize bytes.
bool InsideFile(const IconEntry& entry, std::uint64_t fileSize) {
  return entry.Offset <= fileSize && entry.Size <= fileSize - entry.Offset;
}

// The image's bytes that bytes (the file's first ones) hold: up to its
// size, fewer where bytes end first.
std::span<const std::uint8_t> ImageBytesHeld(const IconEntry& entry, std::span<const std::uint8_t> bytes) {
  if (entry.Offset >= bytes.size()) return {};
  return bytes.subspan(entry.Offset, std::min<std::size_t>(entry.Size, bytes.size() - entry.Offset));
}

// Size and depth from the image's own header, where it can be read; the
// directory's values stay otherwise (the image then fails when decoded).
void TakeImageHeader(IconEntry& entry, std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
  // An image outside the file, told apart without a throw: a directory may
  // hold thousands of such entries.
  if (!InsideFile(entry, fileSize)) return;
  try {
    ByteReader data(ImageBytesHeld(entry, bytes));
    if (HasPngSignature(data.Bytes())) {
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

// How the walk over a PNG image's chunks in data ends: at the closing
// chunk, exactly at the end of data after a whole chunk, or in a chunk
// that data holds only part of. Position is where the closing chunk ends,
// or how far data must reach for the walk to go on.
struct PngWalk {
  enum { Closed, Exhausted, CutShort } End;
  std::uint64_t Position;
};

PngWalk WalkPngChunks(std::span<const std::uint8_t> data) {
  constexpr std::uint8_t kEnd[4] = {'I', 'E', 'N', 'D'};
  constexpr std::uint64_t kChunkHead = 8, kCheckSum = 4;
  std::uint64_t position = sizeof kPngSignature;
  if (position > data.size()) return {PngWalk::CutShort, position};
  for (;;) {
    if (position == data.size()) return {PngWalk::Exhausted, position + kChunkHead};
    if (position + kChunkHead > data.size()) return {PngWalk::CutShort, position + kChunkHead};
    const auto at = static_cast<std::size_t>(position);
    const std::uint32_t length = BigEndian32(data.subspan(at, 4));
    const bool end = std::memcmp(data.data() + at + 4, kEnd, sizeof kEnd) == 0;
    position += kChunkHead + length + kCheckSum;
    if (position > data.size()) return {PngWalk::CutShort, position};
    if (end) return {PngWalk::Closed, position};
  }
}

// Whether every chunk up to the image's end lies inside the data. The PNG
// reader sets aside a chunk's declared length before it finds the bytes
// missing, so a few hundred bytes could make it ask for gigabytes.
bool PngChunksInside(std::span<const std::uint8_t> data) { return WalkPngChunks(data).End != PngWalk::CutShort; }

// Some writers give a width or height of 0, or count only the colour row of
// a one-row image: the directory gives what is missing. header holds the
// start of the image, as much of it as the file has.
void MendDibHeader(std::vector<std::uint8_t>& header, const IconEntry& entry) {
  try {
    ByteReader fields(header);
    if (fields.U32() >= 16) {  // not the core header: 32-bit width and height
      const std::int32_t width = fields.I32(), height = fields.I32();
      auto put = [&](std::size_t at, std::int32_t value) { qToLittleEndian(value, header.data() + at); };
      if (width == 0) put(4, entry.DirectoryWidth);
      if (height == 0) put(8, 2 * entry.DirectoryHeight);
      if (height == 1 || height == -1) put(8, 2 * height);
    }
  } catch (const ReadFailure&) {
    // Too short for these fields: the header reader reports it.
  }
}

// A device-independent image's header, mended, with its masks and colour
// table: a copy of the image's first bytes, which ReadDibHeader reads.
struct IconDibHeader {
  std::vector<std::uint8_t> Bytes;
  DibHeader Header;  // the height of the colour rows
};

// Throws ReadFailure as the header reader does, NotValid for a height that
// leaves no room for the mask's rows or colour rows that run-length codes
// hide the end of.
IconDibHeader ReadIconDibHeader(std::span<const std::uint8_t> data, const IconEntry& entry) {
  IconDibHeader result;
  result.Bytes.assign(
      data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(data.size(), kDibHeaderRegion)));
  MendDibHeader(result.Bytes, entry);
  result.Header = ReadDibHeader(result.Bytes);
  if (result.Header.Height < 2) throw ReadFailure{ReadReason::DibMaskedHeight};
  if (result.Header.IsRunLength()) throw ReadFailure{ReadReason::DibMaskedRunLength};
  result.Header.Height /= 2;  // the colour rows, then as many rows of the AND mask
  return result;
}

// How many of the image's first bytes decoding it reads, at most its size,
// judged from data (what the file's first bytes hold of it); more than
// data holds when those are not enough to tell.
std::uint64_t DibBytesUsed(std::span<const std::uint8_t> data, const IconEntry& entry) {
  const std::uint64_t headerPart = std::min<std::uint64_t>(entry.Size, kDibHeaderRegion);
  if (data.size() < headerPart) return headerPart;
  try {
    const DibHeader header = ReadIconDibHeader(data, entry).Header;
    // Rows that pass the image's end fail on the header part alone.
    if (header.BitsOffset > entry.Size) return headerPart;
    const std::uint64_t rows = DibBitsSize(header, entry.Size - header.BitsOffset);
    const std::uint64_t mask = TBitmap::StrideFor(header.Width, 1) * static_cast<std::uint64_t>(header.Height);
    return std::max(headerPart, std::min<std::uint64_t>(entry.Size, header.BitsOffset + rows + mask));
  } catch (const ReadFailure&) {
    return headerPart;  // the same failure from the same bytes
  }
}

// How much of the file from a PNG image's start its decoding reads: to the
// end of its closing chunk, which may lie past the size the directory
// gives; at most rest, the file's bytes from the image on.
std::uint64_t PngBytesUsed(std::span<const std::uint8_t> data, std::uint64_t rest) {
  const PngWalk walk = WalkPngChunks(data);
  if (walk.End == PngWalk::Closed) return walk.Position;
  if (data.size() >= rest) return rest;
  return std::min(rest, std::max(walk.Position, data.size() + data.size() / kPngStepDivisor));
}

// PNG images are decoded after their chunks are checked, their size once
// the header has it.
QImage DecodePngImage(std::span<const std::uint8_t> data) {
  if (!PngChunksInside(data)) NotValid(ReadReason::IconPngChunkCut);
  const PngPicture png = DecodePng(data, [](std::int32_t width, std::int32_t height) {
    try {
      CheckBitmapSize(width, height, 32);
    } catch (const EOutOfMemory& e) {
      throw ReasonedFailure<EOutOfMemory>(e.Message(), ReadReason::IconPngBeyondSizeCap);
    }
    return true;
  });
  if (png.Stop == PngStop::Header) NotValid(ReadReason::IconPngSize);
  if (png.Stop != PngStop::None) NotValid(ReadReason::IconPngUndecodable);
  return png.Image.convertToFormat(QImage::Format_ARGB32);
}

// One image's bytes: its first ones held in memory (at least the part
// before its rows, where the image has that many), the rest taken where
// they lie.
struct ImageBytes {
  std::span<const std::uint8_t> Held;
  std::uint64_t Length = 0;          // all of them
  const ByteSource* File = nullptr;  // where they lie,
  std::uint64_t Offset = 0;          // from this offset on
};

// Reads the image's bytes from offset into into, as many as the image has
// there, and gives how many it read.
std::size_t ReadImageBytes(const ImageBytes& bytes, std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset >= bytes.Length) return 0;
  into = into.first(static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), bytes.Length - offset)));
  return bytes.File->ReadAt(bytes.Offset + offset, into);
}

// Colour rows are converted in bands of about this many bytes, read from
// where they lie, so that a large image is held once, as the icon's picture.
constexpr std::size_t kIconBandBytes = std::size_t{8} << 20;

// A device-independent image: colour rows, then the AND mask, whose set bits
// make a pixel transparent over a black colour and inverting over another.
// 32-bit images with any alpha use their alpha and not the mask.
std::unique_ptr<TIcon> DecodeDibImage(const ImageBytes& bytes, const IconEntry& entry, TIcon::Source source) {
  try {
    const IconDibHeader info = ReadIconDibHeader(bytes.Held, entry);
    const DibHeader& header = info.Header;
    if (header.BitsOffset > bytes.Length) throw ReadFailure{ReadReason::DibRowsPastEnd};
    const std::uint64_t bitsLength = bytes.Length - header.BitsOffset;
    const CheckedDib dib = CheckDib(header, bitsLength);
    const std::int32_t width = header.Width, height = header.Height;
    const std::size_t stride = header.Stride(), maskStride = TBitmap::StrideFor(width, 1);
    source.BitsPerPixel = header.BitsPerPixel;
    // Alpha only where the pixel keeps a byte for it; until a pixel shows
    // some, each keeps its alpha byte, and the mask is applied at the end.
    const bool alphaByte = header.BitsPerPixel == 32 && header.Compression == BmpCompression::Rgb;
    bool hasAlpha = false;

    QImage image(width, height, QImage::Format_ARGB32);
    QImage inverted;
    if (image.isNull()) throw ReadFailure{ReadReason::DibNoMemoryForRows};
    auto masked = [&](QRgb* out, std::int32_t y, std::int32_t x, TColor c, bool set) {
      if (!set) {
        out[x] = ToQRgb(c);
        return;
      }
      out[x] = 0;
      if (c == clBlack) return;
      if (inverted.isNull()) {
        inverted = QImage(width, height, QImage::Format_RGB32);
        if (inverted.isNull()) throw ReadFailure{ReadReason::DibNoMemoryForRows};
        inverted.fill(0u);
      }
      reinterpret_cast<QRgb*>(inverted.scanLine(y))[x] = ToQRgb(c);
    };

    // Stored rows, band by band: the colour rows, and as much of the mask's
    // rows as the image holds (a mask cut short leaves the rest opaque).
    const auto bandRows = static_cast<std::int32_t>(std::clamp<std::size_t>(kIconBandBytes / stride, 1, height));
    const std::uint64_t maskStart = header.BitsOffset + dib.PixelBytes;
    std::vector<std::uint8_t> colourBytes(stride * static_cast<std::size_t>(bandRows));
    std::vector<std::uint8_t> maskBytes(maskStride * static_cast<std::size_t>(bandRows));
    for (std::int32_t first = 0; first < height; first += bandRows) {
      const std::int32_t rows = std::min(bandRows, height - first);
      const std::uint64_t from = header.BitsOffset + static_cast<std::uint64_t>(first) * stride;
      // The last row may lack its padding.
      const std::uint64_t wanted = std::min<std::uint64_t>(stride * static_cast<std::size_t>(rows), maskStart - from);
      const std::span<std::uint8_t> colour = std::span(colourBytes).first(static_cast<std::size_t>(wanted));
      const std::size_t got = ReadImageBytes(bytes, from, colour);
      if (got < std::min<std::uint64_t>(wanted, bitsLength - (from - header.BitsOffset)))
        throw ReadFailure{ReadReason::DibRowsCut};  // the file shrank since it was judged
      std::fill(colour.begin() + static_cast<std::ptrdiff_t>(got), colour.end(), 0);
      std::fill(maskBytes.begin(), maskBytes.end(), 0);
      const std::size_t maskHeld =
          alphaByte ? 0
                    : ReadImageBytes(bytes, maskStart + static_cast<std::uint64_t>(first) * maskStride,
                                     std::span(maskBytes).first(maskStride * static_cast<std::size_t>(rows)));
      DibHeader bandHeader = header;
      bandHeader.Height = rows;
      TBitmap band;
      ReadDibPixels(CheckedDib{bandHeader, colour.size()}, info.Bytes, colour, band);
      for (std::int32_t s = first; s < first + rows; ++s) {
        const std::int32_t y = header.TopDown ? s : height - 1 - s;
        const std::int32_t b = header.TopDown ? s - first : first + rows - 1 - s;
        const std::uint8_t* row = band.Row(b);
        const std::size_t maskRow = static_cast<std::size_t>(s - first) * maskStride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = 0; x < width; ++x) {
          const TColor c = band.GetPixel(x, b);
          if (alphaByte) {
            const std::uint8_t alpha = row[4 * static_cast<std::size_t>(x) + 3];
            hasAlpha |= alpha != 0;
            out[x] = ToQRgb(c, alpha);
            continue;
          }
          const std::size_t at = maskRow + static_cast<std::size_t>(x) / 8;
          masked(out, y, x, c, at < maskHeld && ReadStored<1>(maskBytes.data() + maskRow, x) != 0);
        }
      }
    }
    // A 32-bit image whose alpha bytes are all 0 takes its mask after all,
    // read again band by band.
    for (std::int32_t first = 0; alphaByte && !hasAlpha && first < height; first += bandRows) {
      const std::int32_t rows = std::min(bandRows, height - first);
      std::fill(maskBytes.begin(), maskBytes.end(), 0);
      const std::size_t maskHeld =
          ReadImageBytes(bytes, maskStart + static_cast<std::uint64_t>(first) * maskStride,
                         std::span(maskBytes).first(maskStride * static_cast<std::size_t>(rows)));
      for (std::int32_t s = first; s < first + rows; ++s) {
        const std::int32_t y = header.TopDown ? s : height - 1 - s;
        const std::size_t maskRow = static_cast<std::size_t>(s - first) * maskStride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = 0; x < width; ++x) {
          const std::size_t at = maskRow + static_cast<std::size_t>(x) / 8;
          const TColor c = RGB(qRed(out[x]), qGreen(out[x]), qBlue(out[x]));
          masked(out, y, x, c, at < maskHeld && ReadStored<1>(maskBytes.data() + maskRow, x) != 0);
        }
      }
    }
    return std::make_unique<TIcon>(std::move(image), std::move(inverted), source);
  } catch (const ReadFailure& failure) {
    // The image's bytes are its entry's: one that ends inside them is a
    // broken image, not a short file.
    const ReadFault fault = failure.Fault == ReadFault::TooLarge ? ReadFault::TooLarge : ReadFault::NotValid;
    ThrowEditorFailure(ReadFailure{fault, failure.Reason}, PictureKind::Icon, entry.Width, entry.Height);
  }
}

}  // namespace

std::vector<IconEntry> ReadIconDirectory(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> fileSize) {
  ByteReader reader(bytes);
  std::vector<IconEntry> entries;
  try {
    const std::uint16_t reserved = reader.U16(), type = reader.U16(), count = reader.U16();
    if (reserved != 0) NotValid(ReadReason::IconReserved);
    if (type != kIconType) NotValid(ReadReason::IconType);
    if (count == 0) NotValid(ReadReason::IconNoImages);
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
    ThrowEditorFailure(ReadReason::IconDirectoryCut, PictureKind::Icon);
  }
  for (IconEntry& entry : entries) TakeImageHeader(entry, bytes, fileSize.value_or(bytes.size()));
  return entries;
}

std::size_t ChooseIconEntry(const std::vector<IconEntry>& entries) {
  auto distance = [](const IconEntry& e) {
    return std::abs(std::int64_t{e.Width} - 32) + std::abs(std::int64_t{e.Height} - 32);
  };
  std::size_t best = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::int64_t d = distance(entries[i]), bestDistance = distance(entries[best]);
    if (d < bestDistance || (d == bestDistance && entries[i].BitsPerPixel > entries[best].BitsPerPixel)) best = i;
  }
  return best;
}

namespace {

// What an icon's reading uses of the file's first bytes: of the image shown,
// all that decoding it reads, or of a device-independent one only what
// comes before its rows.
std::uint64_t IconBytesUsed(std::span<const std::uint8_t> start, std::uint64_t fileSize, bool rows) {
  if (start.size() >= fileSize) return fileSize;
  std::vector<IconEntry> entries;
  try {
    entries = ReadIconDirectory(start, fileSize);
  } catch (const EReadError&) {
    // The directory: a 6-byte header, then 16 bytes per entry, 65,535 at most.
    return std::min<std::uint64_t>(fileSize, kDirectoryHeaderSize + kDirectoryEntrySize * 0xFFFF);
  }
  // First the start of every image, whose header takes part in the choice;
  // then, of the one shown, only what decoding it reads.
  std::uint64_t needed = kDirectoryHeaderSize + kDirectoryEntrySize * entries.size();
  for (const IconEntry& entry : entries) {
    if (InsideFile(entry, fileSize))
      needed = std::max(needed, entry.Offset + std::min<std::uint64_t>(entry.Size, kImageHeaderBytes));
  }
  if (needed > start.size()) return needed;
  const IconEntry& chosen = entries[ChooseIconEntry(entries)];
  if (!InsideFile(chosen, fileSize)) return needed;  // not valid, whatever follows
  const std::span<const std::uint8_t> held = ImageBytesHeld(chosen, start);
  const std::uint64_t used = chosen.Png ? PngBytesUsed(start.subspan(chosen.Offset), fileSize - chosen.Offset)
                             : rows     ? DibBytesUsed(held, chosen)
                                        : std::min<std::uint64_t>(chosen.Size, kDibHeaderRegion);
  return std::max(needed, chosen.Offset + used);
}

}  // namespace

std::unique_ptr<TIcon> ReadIco(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> fileSize) {
  const std::uint64_t size = fileSize.value_or(bytes.size());
  const std::vector<IconEntry> entries = ReadIconDirectory(bytes, size);
  const IconEntry& entry = entries[ChooseIconEntry(entries)];
  if (!InsideFile(entry, size)) NotValid(ReadReason::IconImageOutsideFile);
  TIcon::Source source;
  source.Entries = static_cast<int>(entries.size());
  source.Png = entry.Png;
  if (entry.Png) {
    source.BitsPerPixel = entry.BitsPerPixel;
    // Some writers leave the closing chunk out of the size they give; the
    // PNG reader finds the image's end itself, inside the file.
    // Never so: an image is taken for a PNG only from its signature, held.
    if (entry.Offset > bytes.size()) NotValid(ReadReason::IconImageNotHeld);
    return std::make_unique<TIcon>(DecodePngImage(bytes.subspan(entry.Offset)), QImage(), source);
  }
  const std::span<const std::uint8_t> image = ImageBytesHeld(entry, bytes);
  const MemorySource held(image);
  return DecodeDibImage(ImageBytes{image, image.size(), &held, 0}, entry, source);
}

namespace {

// The icon or failure of the file's first used bytes, of which held holds
// at least the part before the shown image's rows (or all of them): the
// rows of a device-independent image are read from the file band by band
// into the icon's picture, so that a large image is held once.
std::unique_ptr<TIcon> ReadIcoRows(HeldBytes& held, std::uint64_t used) {
  const std::span<const std::uint8_t> start = held.Span();
  const std::uint64_t fileSize = held.Size();
  const std::vector<IconEntry> entries = ReadIconDirectory(start, fileSize);
  const IconEntry& entry = entries[ChooseIconEntry(entries)];
  if (!InsideFile(entry, fileSize)) NotValid(ReadReason::IconImageOutsideFile);
  if (entry.Png || entry.Offset > start.size()) {
    // Not the rows of an image whose header the first bytes hold: the
    // used bytes are read whole.
    held.Hold(used);
    return ReadIco(held.Span(), fileSize);
  }
  TIcon::Source source;
  source.Entries = static_cast<int>(entries.size());
  const std::uint64_t length = std::min<std::uint64_t>(entry.Size, used - entry.Offset);
  return DecodeDibImage(ImageBytes{ImageBytesHeld(entry, start), length, &held.Source(), entry.Offset}, entry, source);
}

}  // namespace

std::unique_ptr<TIcon> ReadIcoFile(const ByteSource& source, IconRows rows) {
  HeldBytes held(source);
  for (;;) {
    const std::span<const std::uint8_t> start = held.Span();
    const std::uint64_t size = held.Size();
    // The directory, then the start of each image (their headers take part
    // in the choice), then of the image shown what decoding it reads.
    const std::uint64_t used = std::min(size, IconBytesUsed(start, size, true));
    CheckWithinReadCap(used);
    if (used <= start.size()) return ReadIco(start.first(static_cast<std::size_t>(used)), size);
    // Of a device-independent image, what comes before its rows is held.
    const std::uint64_t kept = std::min(used, IconBytesUsed(start, size, false));
    if (kept <= start.size()) return rows == IconRows::FromFile ? ReadIcoRows(held, used) : nullptr;
    held.Hold(kept);
  }
}
