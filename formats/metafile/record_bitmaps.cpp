// The pictures of metafile bitmap records, read by the device-independent
// bitmap reader and made into images the painter draws.
#include <QRect>
#include <algorithm>

#include "formats/dib.h"
#include "formats/metafile/record_list.h"

namespace metafile::detail {

std::shared_ptr<const QImage> ReadRecordBitmap(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
                                               bool alpha, Budget& budget) {
  try {
    // The picture's size counts against the document before it is decoded.
    const DibHeader header = ReadDibHeader(info);
    budget.Add(0, static_cast<std::size_t>(header.Width) * static_cast<std::size_t>(header.Height) * 8);
    TBitmap bitmap;
    if (bits.empty()) {
      ReadPackedDib(info, bitmap);
    } else {
      ReadDib(info, bits, bitmap);
    }
    if (bitmap.Empty()) return nullptr;
    const bool withAlpha = alpha && bitmap.BitsPerPixel() == 32;
    auto image = std::make_shared<QImage>(bitmap.Width(), bitmap.Height(),
                                          withAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image->isNull()) return nullptr;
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
  } catch (const ReadFailure&) {
    return nullptr;
  }
}

std::shared_ptr<const QImage> LeaveOut(const QImage& image, std::uint32_t colour) {
  auto result = std::make_shared<QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  const QRgb leftOut = qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
  for (int y = 0; y < result->height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result->scanLine(y));
    for (int x = 0; x < result->width(); ++x) {
      if (row[x] == leftOut) row[x] = 0;
    }
  }
  return result;
}

std::shared_ptr<const QImage> Masked(const QImage& image, const QImage& mask, QPoint offset) {
  auto result = std::make_shared<QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  for (int y = 0; y < result->height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result->scanLine(y));
    const int my = y + offset.y();
    for (int x = 0; x < result->width(); ++x) {
      const int mx = x + offset.x();
      const bool shown = mask.rect().contains(mx, my) && qGray(mask.pixel(mx, my)) >= 128;
      if (!shown) row[x] = 0;
    }
  }
  return result;
}

}  // namespace metafile::detail
