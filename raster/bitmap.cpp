#include "raster/bitmap.h"

#include <QImage>
#include <QRect>
#include <cstring>
#include <new>

#include "raster/canvas.h"
#include "raster/exceptions.h"
#include "raster/layout_converter.h"
#include "raster/messages.h"
#include "raster/parallel.h"

void ThrowPictureTooLarge(std::int64_t width, std::int64_t height) {
  throw EOutOfMemory(message::PictureTooLarge(width, height));
}

void CheckBitmapSize(std::int64_t width, std::int64_t height, int bitsPerPixel) {
  if (width < 0 || height < 0) throw EOutOfMemory(message::NegativePictureSize());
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
    pixels_ = CopyPixels(source.pixels_);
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

void TBitmap::Reset(std::int32_t width, std::int32_t height, PixelLayout layout, PixelStore rows) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  layout_ = std::move(layout);
  stride_ = StrideFor(width_, layout_.BitsPerPixel);
  pixels_ = std::move(rows);
  const std::size_t given = pixels_.size(), needed = stride_ * static_cast<std::size_t>(height_);
  pixels_.resize(needed);
  if (given < needed) std::memset(pixels_.data() + given, 0, needed - given);
}

PixelStore ZeroPixels(std::size_t n) {
  PixelStore pixels(n);
  if (n > 0) std::memset(pixels.data(), 0, n);
  return pixels;
}

PixelStore CopyPixels(const PixelStore& pixels) {
  PixelStore copy(pixels.size());
  if (!pixels.empty()) std::memcpy(copy.data(), pixels.data(), pixels.size());
  return copy;
}

TColor TBitmap::NewPixelColour() const { return canvas_ ? canvas_->Brush.Color : clWhite; }

void TBitmap::Reallocate(std::int32_t width, std::int32_t height, TColor fill) {
  CheckBitmapSize(width, height, layout_.BitsPerPixel);
  const std::size_t newStride = StrideFor(width, layout_.BitsPerPixel);
  PixelStore fresh;
  try {
    fresh = ZeroPixels(newStride * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(width, height);
  }
  const std::int32_t oldWidth = width_, oldHeight = height_;
  const std::size_t oldStride = stride_;
  PixelStore old = std::move(pixels_);
  pixels_ = std::move(fresh);
  width_ = width;
  height_ = height;
  stride_ = newStride;

  // Copy what lies inside both sizes, then paint the rest with the fill.
  const std::int32_t keepWidth = std::min(oldWidth, width), keepHeight = std::min(oldHeight, height);
  const int bits = layout_.BitsPerPixel;
  const std::size_t keepBits = static_cast<std::size_t>(keepWidth) * bits;
  const std::int32_t wholeBytePixels = static_cast<std::int32_t>(keepBits / 8 * 8 / bits);
  for (std::int32_t y = 0; y < keepHeight; ++y) {
    const std::uint8_t* src = old.data() + static_cast<std::size_t>(y) * oldStride;
    // A row without whole bytes to keep may have no storage at all.
    if (keepBits >= 8) std::memcpy(Row(y), src, keepBits / 8);
    // Sub-byte pixels at the end of a kept row: copy one by one.
    for (std::int32_t x = wholeBytePixels; x < keepWidth; ++x) SetRawPixel(x, y, ReadStored(src, x, bits));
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
  LayoutConverter convert(layout_, target);
  for (std::int32_t y = 0; y < height_; ++y) convert.ConvertSpan(Row(y), 0, converted.Row(y), 0, width_);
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
  const PixelLayout screen = PixelLayout::Screen();
  // The target's rows are reached from here: scanLine() may detach the
  // image, which only one thread may do.
  std::uint8_t* const first = target.bits();
  const auto bytesPerLine = static_cast<std::size_t>(target.bytesPerLine());
  // Bands of target rows for the workers, each with a converter of its own,
  // since a converter remembers the last value it made.
  ParallelFor(rows, RowGrain(4 * static_cast<std::size_t>(columns)), [&](std::int64_t begin, std::int64_t end) {
    LayoutConverter convert(layout_, screen);
    for (std::int64_t j = begin; j < end; ++j) {
      const auto y = static_cast<std::int32_t>((exposed.top() + j) * height_ / shownHeight);
      convert.ConvertColumns(Row(y), sourceColumn.data(), columns,
                             reinterpret_cast<std::uint32_t*>(first + static_cast<std::size_t>(j) * bytesPerLine));
    }
  });
}
