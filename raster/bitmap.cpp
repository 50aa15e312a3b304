#include "raster/bitmap.h"

#include <QImage>
#include <QRect>
#include <bit>
#include <cstring>
#include <new>

#include "raster/canvas.h"
#include "raster/exceptions.h"

PixelLayout PixelLayout::Device() { return BitFields(32, {0xFF0000, 0x00FF00, 0x0000FF, 0}); }
PixelLayout PixelLayout::Rgb24() { return BitFields(24, {0xFF0000, 0x00FF00, 0x0000FF, 0}); }
PixelLayout PixelLayout::Rgb555() { return BitFields(16, {0x7C00, 0x03E0, 0x001F, 0}); }
PixelLayout PixelLayout::Rgb565() { return BitFields(16, {0xF800, 0x07E0, 0x001F, 0}); }

PixelLayout PixelLayout::Indexed(int bits, std::vector<TColor> palette) {
  PixelLayout layout;
  layout.BitsPerPixel = bits;
  layout.Palette = std::move(palette);
  return layout;
}

PixelLayout PixelLayout::BitFields(int bits, ChannelMasks masks) {
  PixelLayout layout;
  layout.BitsPerPixel = bits;
  layout.Masks = masks;
  return layout;
}

namespace {

// One channel of a masked pixel value: where it sits and how wide it is.
struct Channel {
  int shift = 0;
  int bits = 0;
  explicit Channel(std::uint32_t mask) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    bits = std::popcount(mask);
  }
  // Expands a stored value to 8 bits, to the nearest 8-bit value.
  int Expand(std::uint32_t raw) const {
    if (bits == 0) return 0;
    const std::uint64_t max = (std::uint64_t{1} << bits) - 1;
    const std::uint64_t v = (raw >> shift) & max;
    return static_cast<int>((v * 255 + max / 2) / max);
  }
  // The stored value nearest to an 8-bit value.
  std::uint32_t Reduce(int value) const {
    if (bits == 0) return 0;
    const std::uint64_t max = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(value) * max + 127) / 255) << shift;
  }
};

int SquaredDistance(TColor a, TColor b) {
  const int dr = RedOf(a) - RedOf(b), dg = GreenOf(a) - GreenOf(b), db = BlueOf(a) - BlueOf(b);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

void ThrowPictureTooLarge(std::int64_t width, std::int64_t height) {
  throw EOutOfMemory(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels").arg(width).arg(height));
}

void CheckBitmapSize(std::int64_t width, std::int64_t height, int bitsPerPixel) {
  if (width < 0 || height < 0) throw EOutOfMemory(QStringLiteral("A picture cannot have a negative size"));
  const std::int64_t stride = ((width * bitsPerPixel + 31) / 32) * 4;
  // Checked in steps so that the product cannot overflow.
  if (width > kMaxBitmapBytes || height > kMaxBitmapBytes || (height > 0 && stride > kMaxBitmapBytes / height)) {
    ThrowPictureTooLarge(width, height);
  }
}

std::size_t TBitmap::StrideFor(std::int32_t width, int bitsPerPixel) {
  return static_cast<std::size_t>(((static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32) * 4);
}

TBitmap::TBitmap() : layout_(PixelLayout::Device()) {}

TBitmap::TBitmap(std::int32_t width, std::int32_t height, PixelLayout layout, TColor fill)
    : layout_(std::move(layout)) {
  Reallocate(std::max(width, 0), std::max(height, 0), fill);
}

TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  CheckBitmapSize(source.width_, source.height_, source.layout_.BitsPerPixel);
  try {
    pixels_ = source.pixels_;
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(source.width_, source.height_);
  }
  width_ = source.width_;
  height_ = source.height_;
  layout_ = source.layout_;
  stride_ = source.stride_;
  traits_ = source.traits_;
  Changed(TRect{0, 0, width_, height_});
  traits_.UnchangedFile = source.traits_.UnchangedFile;  // a copy is no change
}

void TBitmap::Reset(std::int32_t width, std::int32_t height, PixelLayout layout, std::vector<std::uint8_t> rows) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  layout_ = std::move(layout);
  stride_ = StrideFor(width_, layout_.BitsPerPixel);
  pixels_ = std::move(rows);
  pixels_.resize(stride_ * static_cast<std::size_t>(height_));
}

TColor TBitmap::NewPixelColour() const { return canvas_ ? canvas_->Brush.Color : clWhite; }

void TBitmap::Reallocate(std::int32_t width, std::int32_t height, TColor fill) {
  CheckBitmapSize(width, height, layout_.BitsPerPixel);
  const std::size_t newStride = StrideFor(width, layout_.BitsPerPixel);
  std::vector<std::uint8_t> fresh;
  try {
    fresh.assign(newStride * static_cast<std::size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(width, height);
  }
  const std::int32_t oldWidth = width_, oldHeight = height_;
  const std::size_t oldStride = stride_;
  std::vector<std::uint8_t> old = std::move(pixels_);
  pixels_ = std::move(fresh);
  width_ = width;
  height_ = height;
  stride_ = newStride;

  // Copy what lies inside both sizes, then paint the rest with the fill.
  const std::int32_t keepWidth = std::min(oldWidth, width), keepHeight = std::min(oldHeight, height);
  const std::size_t keepBits = static_cast<std::size_t>(keepWidth) * layout_.BitsPerPixel;
  for (std::int32_t y = 0; y < keepHeight; ++y) {
    // A row without whole bytes to keep may have no storage at all.
    if (keepBits >= 8) std::memcpy(Row(y), old.data() + static_cast<std::size_t>(y) * oldStride, keepBits / 8);
    for (std::size_t bit = keepBits / 8 * 8; bit < keepBits; bit += layout_.BitsPerPixel) {
      const auto x = static_cast<std::int32_t>(bit / layout_.BitsPerPixel);
      const std::uint8_t* src = old.data() + static_cast<std::size_t>(y) * oldStride;
      // Sub-byte pixels at the end of a kept row: copy one by one.
      const int shift = 8 - layout_.BitsPerPixel - static_cast<int>(bit % 8);
      const std::uint32_t mask = (1u << layout_.BitsPerPixel) - 1;
      SetRawPixel(x, y, (src[bit / 8] >> shift) & mask);
    }
  }
  if (width == 0 || height == 0) return;
  const std::uint32_t raw = Encode(fill);
  // The strip to the right of the kept rows, pixel by pixel; the rows below
  // them are copies of one filled row.
  for (std::int32_t y = 0; y < keepHeight; ++y) {
    for (std::int32_t x = keepWidth; x < width; ++x) SetRawPixel(x, y, raw);
  }
  if (keepHeight < height) {
    for (std::int32_t x = 0; x < width; ++x) SetRawPixel(x, keepHeight, raw);
    for (std::int32_t y = keepHeight + 1; y < height; ++y) std::memcpy(Row(y), Row(keepHeight), stride_);
  }
}

void TBitmap::SetWidth(std::int32_t width) { SetSize(width, height_); }
void TBitmap::SetHeight(std::int32_t height) { SetSize(width_, height); }

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  Reallocate(width, height, NewPixelColour());
  Changed(TRect{0, 0, width_, height_});
}

TPixelFormat TBitmap::PixelFormat() const {
  switch (layout_.BitsPerPixel) {
    case 1: return TPixelFormat::pf1bit;
    case 2: return TPixelFormat::pf2bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 16: return TPixelFormat::pf16bit;
    case 24: return TPixelFormat::pf24bit;
    default: return TPixelFormat::pf32bit;
  }
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  PixelLayout target;
  if (format == TPixelFormat::pf24bit) {
    target = PixelLayout::Rgb24();
  } else if (format == TPixelFormat::pf32bit) {
    target = PixelLayout::Device();
  } else {
    throw EInvalidOperation(QStringLiteral("Unsupported pixel format"));
  }
  if (layout_ == target) return;
  CheckBitmapSize(width_, height_, target.BitsPerPixel);
  TBitmap converted(0, 0, target);
  converted.Reallocate(width_, height_, clBlack);
  for (std::int32_t y = 0; y < height_; ++y) {
    std::uint8_t* out = converted.Row(y);
    for (std::int32_t x = 0; x < width_; ++x) {
      const TColor c = GetPixel(x, y);
      if (target.BitsPerPixel == 24) {
        out[3 * x] = static_cast<std::uint8_t>(BlueOf(c));
        out[3 * x + 1] = static_cast<std::uint8_t>(GreenOf(c));
        out[3 * x + 2] = static_cast<std::uint8_t>(RedOf(c));
      } else {
        converted.SetRawPixel(x, y, converted.Encode(c));
      }
    }
  }
  pixels_ = std::move(converted.pixels_);
  layout_ = std::move(target);
  stride_ = converted.stride_;
  traits_.CoreHeader = false;
  Changed(TRect{0, 0, width_, height_});
}

std::uint8_t* TBitmap::ScanLine(std::int32_t row) {
  if (row < 0 || row >= height_) throw EInvalidOperation(QStringLiteral("Scan line index out of range"));
  traits_.UnchangedFile.reset();
  return Row(row);
}

const std::uint8_t* TBitmap::ScanLine(std::int32_t row) const {
  if (row < 0 || row >= height_) throw EInvalidOperation(QStringLiteral("Scan line index out of range"));
  return Row(row);
}

std::uint32_t TBitmap::RawPixel(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* row = Row(y);
  switch (layout_.BitsPerPixel) {
    case 32: {
      std::uint32_t v;
      std::memcpy(&v, row + 4 * static_cast<std::size_t>(x), 4);
      return v;
    }
    case 24: {
      const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
      return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 8: return row[x];
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 0x3;
    default: return (row[x >> 3] >> (7 - (x & 7))) & 0x1;
  }
}

void TBitmap::SetRawPixel(std::int32_t x, std::int32_t y, std::uint32_t raw) {
  std::uint8_t* row = Row(y);
  switch (layout_.BitsPerPixel) {
    case 32: std::memcpy(row + 4 * static_cast<std::size_t>(x), &raw, 4); break;
    case 24: {
      std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
      p[0] = static_cast<std::uint8_t>(raw);
      p[1] = static_cast<std::uint8_t>(raw >> 8);
      p[2] = static_cast<std::uint8_t>(raw >> 16);
      break;
    }
    case 16:
      row[2 * x] = static_cast<std::uint8_t>(raw);
      row[2 * x + 1] = static_cast<std::uint8_t>(raw >> 8);
      break;
    case 8: row[x] = static_cast<std::uint8_t>(raw); break;
    case 4: {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0xF << shift)) | ((raw & 0xF) << shift));
      break;
    }
    case 2: {
      const int shift = 6 - 2 * (x & 3);
      row[x >> 2] = static_cast<std::uint8_t>((row[x >> 2] & ~(0x3 << shift)) | ((raw & 0x3) << shift));
      break;
    }
    default: {
      const int shift = 7 - (x & 7);
      row[x >> 3] = static_cast<std::uint8_t>((row[x >> 3] & ~(1 << shift)) | ((raw & 1) << shift));
      break;
    }
  }
}

TColor TBitmap::DecodeMasked(std::uint32_t raw) const {
  const ChannelMasks& m = layout_.Masks;
  return RGB(Channel(m.Red).Expand(raw), Channel(m.Green).Expand(raw), Channel(m.Blue).Expand(raw));
}

TColor TBitmap::Decode(std::uint32_t raw) const {
  if (layout_.IsIndexed()) return raw < layout_.Palette.size() ? layout_.Palette[raw] : clBlack;
  if (layout_.Masks == PixelLayout::Rgb24().Masks) {  // the common 24- and 32-bit case
    return RGB(static_cast<int>(raw >> 16), static_cast<int>(raw >> 8), static_cast<int>(raw));
  }
  return DecodeMasked(raw);
}

std::uint32_t TBitmap::Encode(TColor colour) const {
  colour &= 0xFFFFFF;
  if (layout_.IsIndexed()) {
    // The nearest entry of the table; the first one when several are as near.
    std::uint32_t best = 0;
    int bestDistance = 1 << 30;
    const std::size_t usable = std::min<std::size_t>(layout_.Palette.size(), std::size_t{1} << layout_.BitsPerPixel);
    for (std::size_t i = 0; i < usable; ++i) {
      const int d = SquaredDistance(colour, layout_.Palette[i]);
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<std::uint32_t>(i);
        if (d == 0) break;
      }
    }
    return best;
  }
  const ChannelMasks& m = layout_.Masks;
  // A drawn pixel is opaque: its alpha bits, if the layout has them, are set.
  return Channel(m.Red).Reduce(RedOf(colour)) | Channel(m.Green).Reduce(GreenOf(colour)) |
         Channel(m.Blue).Reduce(BlueOf(colour)) | m.Alpha;
}

TColor TBitmap::GetPixel(std::int32_t x, std::int32_t y) const {
  if (!Contains(x, y)) return kNoColour;
  return Decode(RawPixel(x, y));
}

void TBitmap::SetPixel(std::int32_t x, std::int32_t y, TColor colour) {
  if (!Contains(x, y)) return;
  SetRawPixel(x, y, Encode(colour));
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
  return *canvas_;
}

void TBitmap::Changed(const TRect& area) {
  traits_.UnchangedFile.reset();
  if (OnChange) OnChange(area);
}

void TBitmap::Draw(QImage& target, const QRect& exposed, std::int64_t areaWidth, std::int64_t areaHeight,
                   bool stretch) const {
  if (Empty() || target.isNull()) return;
  const std::int64_t shownWidth = stretch ? areaWidth : width_;
  const std::int64_t shownHeight = stretch ? areaHeight : height_;
  if (shownWidth <= 0 || shownHeight <= 0) return;
  // Area pixel a shows picture pixel a * size / shown, by whole pixels: no
  // smoothing, and the same mapping for every exposed part.
  const int columns = std::min<std::int64_t>(exposed.width(), std::max<std::int64_t>(0, shownWidth - exposed.left()));
  const int rows = std::min<std::int64_t>(exposed.height(), std::max<std::int64_t>(0, shownHeight - exposed.top()));
  if (columns <= 0 || rows <= 0) return;
  std::vector<std::int32_t> sourceColumn(static_cast<std::size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    sourceColumn[i] = static_cast<std::int32_t>((exposed.left() + std::int64_t{i}) * width_ / shownWidth);
  }
  const bool plainRgb = !layout_.IsIndexed() && layout_.Masks == PixelLayout::Rgb24().Masks;
  std::vector<QRgb> paletteRgb;
  if (layout_.IsIndexed()) {
    paletteRgb.resize(std::size_t{1} << layout_.BitsPerPixel);
    for (std::size_t i = 0; i < paletteRgb.size(); ++i) {
      const TColor c = Decode(static_cast<std::uint32_t>(i));
      paletteRgb[i] = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    }
  }
  for (int j = 0; j < rows; ++j) {
    const auto y = static_cast<std::int32_t>((exposed.top() + std::int64_t{j}) * height_ / shownHeight);
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(j));
    const std::uint8_t* row = Row(y);
    if (plainRgb && layout_.BitsPerPixel == 32) {
      for (int i = 0; i < columns; ++i) {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * static_cast<std::size_t>(sourceColumn[i]), 4);
        out[i] = 0xFF000000u | (v & 0xFFFFFF);
      }
    } else if (plainRgb && layout_.BitsPerPixel == 24) {
      for (int i = 0; i < columns; ++i) {
        const std::uint8_t* p = row + 3 * static_cast<std::size_t>(sourceColumn[i]);
        out[i] = qRgb(p[2], p[1], p[0]);
      }
    } else if (layout_.IsIndexed()) {
      for (int i = 0; i < columns; ++i) out[i] = paletteRgb[RawPixel(sourceColumn[i], y)];
    } else {
      for (int i = 0; i < columns; ++i) {
        const TColor c = Decode(RawPixel(sourceColumn[i], y));
        out[i] = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
      }
    }
  }
}
