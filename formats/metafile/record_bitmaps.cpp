// The pictures of metafile bitmap records, read by the device-independent
// bitmap reader (or, for JPEG pictures, Qt's reader, and for PNG pictures
// libpng) and made into images the painter draws.
#include <QBuffer>
#include <QImageReader>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "formats/dib.h"
#include "formats/metafile/record_list.h"
#include "formats/png_picture.h"
#include "raster/exceptions.h"

namespace metafile::detail {
namespace {

// The Qt image format of a header that says its bits are a whole JPEG or
// PNG stream, or nothing. Only the information header of 40 bytes and its
// longer versions can say so: in the two-dimensional variant's headers the
// same numbers mean other codings.
std::optional<const char*> CompressedFormat(std::span<const std::uint8_t> info) {
  if (info.size() < 40) return std::nullopt;
  ByteReader r(info);
  const std::uint32_t headerSize = r.U32();
  if (headerSize < 40 || headerSize == 64 || headerSize > info.size()) return std::nullopt;
  r.Seek(16);
  switch (static_cast<BmpCompression>(r.U32())) {
    case BmpCompression::Jpeg: return "jpeg";
    case BmpCompression::Png: return "png";
    default: return std::nullopt;
  }
}

// A JPEG or PNG picture: the stream is the bits, or in a packed bitmap what
// follows the header, cut to the size the header gives. Its own size passes
// the same caps as any other picture's before it is decoded. Throws
// ReadFailure as ReadRecordBitmap does.
std::shared_ptr<const QImage> ReadCompressedPicture(std::span<const std::uint8_t> info,
                                                    std::span<const std::uint8_t> bits, const char* format,
                                                    Budget& budget) {
  ByteReader header(info);
  const std::uint32_t headerSize = header.U32();
  header.Seek(20);
  const std::uint32_t sizeImage = header.U32();
  std::span<const std::uint8_t> stream = bits.empty() ? info.subspan(headerSize) : bits;
  if (sizeImage != 0 && sizeImage < stream.size()) stream = stream.first(sizeImage);
  auto admit = [&budget](std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) throw ReadFailure{ReadReason::MetaPictureUndecodable};
    try {
      CheckBitmapSize(width, height, 32);
    } catch (const EOutOfMemory&) {
      throw ReadFailure{ReadReason::DibBeyondSizeCap};
    }
    budget.Add(0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 8);
    return true;
  };
  QImage decoded;
  if (std::strcmp(format, "png") == 0) {
    decoded = DecodePng(stream, admit).Image;
  } else {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(stream.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!reader.canRead()) throw ReadFailure{ReadReason::MetaPictureUndecodable};
    admit(size.width(), size.height());
    decoded = reader.read();
    if (decoded.size() != size) throw ReadFailure{ReadReason::MetaPictureUndecodable};
  }
  if (decoded.isNull()) throw ReadFailure{ReadReason::MetaPictureUndecodable};
  // A PNG picture's own transparency is kept.
  return std::make_shared<QImage>(
      decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32));
}

// The bitmap's indices as an 8-bit picture, with a colour table made by
// the same conversion that gives the picture its colours otherwise.
std::shared_ptr<const QImage> IndexedPicture(const TBitmap& bitmap) {
  const int values = 1 << bitmap.BitsPerPixel();
  TBitmap every(values, 1, bitmap.Layout());
  for (int v = 0; v < values; ++v) every.SetRawPixel(v, 0, static_cast<std::uint32_t>(v));
  QImage colours(values, 1, QImage::Format_RGB32);
  every.Draw(colours, colours.rect(), values, 1, false);
  QList<QRgb> table(values);
  for (int v = 0; v < values; ++v) table[v] = colours.pixel(v, 0);
  auto image = std::make_shared<QImage>(bitmap.Width(), bitmap.Height(), QImage::Format_Indexed8);
  if (image->isNull()) throw ReadFailure{ReadReason::DibNoMemoryForRows};
  image->setColorTable(table);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = image->scanLine(y);
    if (bitmap.BitsPerPixel() == 8) {
      std::memcpy(row, bitmap.Row(y), static_cast<std::size_t>(bitmap.Width()));
    } else {
      for (std::int32_t x = 0; x < bitmap.Width(); ++x) row[x] = static_cast<std::uint8_t>(bitmap.RawPixel(x, y));
    }
  }
  return image;
}

}  // namespace

std::shared_ptr<const QImage> ReadRecordBitmap(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                                               bool alpha, Budget& budget, bool paletteIndices, Kept kept) {
  if (const auto format = CompressedFormat(info)) return ReadCompressedPicture(info, bits, *format, budget);
  const std::optional<MendedDib> mended = MendColourTable(info, bits, paletteIndices);
  if (mended) {
    info = mended->Info;
    bits = mended->Bits;
  }
  // The picture's size counts against the document before it is decoded.
  const DibHeader header = ReadDibHeader(info);
  budget.Add(0, static_cast<std::size_t>(header.Width) * static_cast<std::size_t>(header.Height) * 8);
  TBitmap bitmap;
  if (bits.empty()) {
    ReadPackedDib(info, bitmap);
  } else {
    ReadDib(info, bits, bitmap);
  }
  if ((kept == Kept::PatternIndices || paletteIndices) && bitmap.BitsPerPixel() <= 8) return IndexedPicture(bitmap);
  const bool withAlpha = alpha && bitmap.BitsPerPixel() == 32;
  auto image = std::make_shared<QImage>(bitmap.Width(), bitmap.Height(),
                                        withAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (image->isNull()) throw ReadFailure{ReadReason::DibNoMemoryForRows};
  if (!withAlpha) {
    bitmap.Draw(*image, image->rect(), bitmap.Width(), bitmap.Height(), false);
    return image;
  }
  // Blending pixels are stored with their colour already multiplied by
  // their opacity; a colour above its opacity is cut to it.
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t raw = bitmap.RawPixel(x, y);
      const int a = static_cast<int>(raw >> 24);
      row[x] = qRgba(std::min(qRed(raw), a), std::min(qGreen(raw), a), std::min(qBlue(raw), a), a);
    }
  }
  return image;
}

namespace {

// The image as premultiplied colours to change: converted in place when
// image was its only holder, else a copy.
QImage Blending(std::shared_ptr<const QImage> image) {
  QImage result = *image;
  image.reset();
  result.convertTo(QImage::Format_ARGB32_Premultiplied);
  return result;
}

}  // namespace

std::shared_ptr<const QImage> LeaveOut(std::shared_ptr<const QImage> image, std::uint32_t colour) {
  QImage result = Blending(std::move(image));
  const QRgb leftOut = qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
  for (int y = 0; y < result.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      if (row[x] == leftOut) row[x] = 0;
    }
  }
  return std::make_shared<const QImage>(std::move(result));
}

std::shared_ptr<const QImage> Masked(std::shared_ptr<const QImage> image, const QImage& mask, QPoint offset) {
  QImage result = Blending(std::move(image));
  for (int y = 0; y < result.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
    const int my = y + offset.y();
    if (my < 0 || my >= mask.height()) {
      std::fill(row, row + result.width(), QRgb{0});
      continue;
    }
    for (int x = 0; x < result.width(); ++x) {
      const int mx = x + offset.x();
      const bool shown = mx >= 0 && mx < mask.width() && qGray(mask.pixel(mx, my)) >= 128;
      if (!shown) row[x] = 0;
    }
  }
  return std::make_shared<const QImage>(std::move(result));
}

}  // namespace metafile::detail
