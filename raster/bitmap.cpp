#include "raster/bitmap.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstring>
#include <deque>
#include <new>

#include "raster/canvas.h"
#include "raster/exceptions.h"
#include "raster/layout_converter.h"
#include "raster/messages.h"
#include "raster/parallel.h"

void ThrowPictureTooLarge(std::int64_t width, std::int64_t height) {
  throw EOutOfMemory(message::PictureTooLarge(width, height));
}

QString SizeCapMessage(std::int64_t width, std::int64_t height) {
  return message::PictureBeyondSizeCap(width, height, kMaxBitmapBytes);
}

void CheckBitmapSize(std::int64_t width, std::int64_t height, int bitsPerPixel) {
  if (width < 0 || height < 0) throw EOutOfMemory(message::NegativePictureSize());
  const std::int64_t stride = ((width * bitsPerPixel + 31) / 32) * 4;
  // Checked in steps so that the product cannot overflow.
  if (width > kMaxBitmapBytes || height > kMaxBitmapBytes || (height > 0 && stride > kMaxBitmapBytes / height)) {
    throw EOutOfMemory(SizeCapMessage(width, height));
  }
}

std::size_t TBitmap::StrideFor(std::int32_t width, int bitsPerPixel) {
  return static_cast<std::size_t>(((static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32) * 4);
}

namespace {

// The bytes of blocks that were copied and have gone, kept for the next
// copies: fresh memory costs its page faults at the first write, several
// times the copy itself, and the allocator hands large freed areas back to
// the system. Up to kKeptBytes are kept; frees and takes may come from any
// thread.
class SpareBlocks {
 public:
  std::unique_ptr<std::uint8_t[]> Take(std::size_t bytes) {
    {
      const std::lock_guard lock(mutex_);
      for (std::size_t i = spare_.size(); i-- > 0;) {
        if (spare_[i].Bytes != bytes) continue;
        std::unique_ptr<std::uint8_t[]> memory = std::move(spare_[i].Memory);
        spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(i));  // mostly the last
        kept_ -= bytes;
        return memory;
      }
    }
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[bytes]);
  }
  void Give(std::unique_ptr<std::uint8_t[]> memory, std::size_t bytes) noexcept {
    const std::lock_guard lock(mutex_);
    if (kept_ + bytes > kKeptBytes) {
      // The oldest go first: the newest are the likeliest to be in the caches.
      while (!spare_.empty() && kept_ + bytes > kKeptBytes) {
        kept_ -= spare_.front().Bytes;
        spare_.pop_front();
      }
      if (bytes > kKeptBytes) return;
    }
    try {
      spare_.push_back(Spare{std::move(memory), bytes});
      kept_ += bytes;
    } catch (const std::bad_alloc&) {
      // Not kept: freed here.
    }
  }

 private:
  static constexpr std::size_t kKeptBytes = std::size_t{64} << 20;
  struct Spare {
    std::unique_ptr<std::uint8_t[]> Memory;
    std::size_t Bytes;
  };
  std::mutex mutex_;
  std::deque<Spare> spare_;
  std::size_t kept_ = 0;
};

// Never destroyed: blocks held by static objects may go after every
// function's statics have.
SpareBlocks& Spares() {
  static SpareBlocks* const spares = new SpareBlocks;
  return *spares;
}

}  // namespace

struct PixelBlock {
  PixelBlock() = default;
  PixelBlock(const PixelBlock&) = delete;
  PixelBlock& operator=(const PixelBlock&) = delete;
  ~PixelBlock() {
    if (Own) Spares().Give(std::move(Own), OwnBytes);
  }
  std::shared_ptr<const PixelStore> Store;  // the store the block lies in, when it was made as part of one
  std::unique_ptr<std::uint8_t[]> Own;      // the block's own bytes otherwise
  std::size_t OwnBytes = 0;
  std::uint8_t* Data = nullptr;
};

namespace {

// The least a band of block copies copies: waking a worker costs more than
// copying a few blocks of warm memory. A pen stroke right after a snapshot
// of an 8192 x 8192 picture took 3.6 ms with bands of 256 KiB, 1.1 ms with
// 1 and 4 MiB.
constexpr std::size_t kCopyBandBytes = std::size_t{1} << 20;

// The block shift for rows of stride bytes: as many whole rows as fit in
// kPixelBlockBytes, rounded down to a power of two, at least one.
int BlockShiftFor(std::size_t stride) {
  constexpr int kMostShift = 30;  // rows without bytes: one block for any height
  if (stride == 0) return kMostShift;
  const std::size_t rows = std::max<std::size_t>(1, kPixelBlockBytes / stride);
  int shift = 0;
  while ((std::size_t{2} << shift) <= rows) ++shift;
  return shift;
}

std::unique_ptr<std::atomic<bool>[]> Flags(std::size_t count, bool value) {
  auto flags = std::make_unique<std::atomic<bool>[]>(count);
  for (std::size_t i = 0; i < count; ++i) flags[i].store(value, std::memory_order_relaxed);
  return flags;
}

}  // namespace

TBitmap::TBitmap() : layout_(PixelLayout::Device()) {}

TBitmap::TBitmap(std::int32_t width, std::int32_t height, PixelLayout layout, TColor fill)
    : layout_(std::move(layout)) {
  Reallocate(std::max(width, 0), std::max(height, 0), fill);
}

TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  // Room for the tables first, so that a failure leaves both bitmaps alone.
  std::vector<std::shared_ptr<PixelBlock>> blocks;
  std::vector<std::uint8_t*> rows;
  std::unique_ptr<std::atomic<bool>[]> owned;
  try {
    blocks = source.blocks_;
    rows = source.rows_;
    owned = Flags(source.blocks_.size(), false);
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(source.width_, source.height_);
  }
  // From now on neither side may write a block in place.
  for (std::size_t i = 0; i < source.blocks_.size(); ++i) source.owned_[i].store(false, std::memory_order_relaxed);
  blocks_ = std::move(blocks);
  rows_ = std::move(rows);
  owned_ = std::move(owned);
  blockShift_ = source.blockShift_;
  width_ = source.width_;
  height_ = source.height_;
  layout_ = source.layout_;
  stride_ = source.stride_;
  traits_ = source.traits_;
  Changed(TRect{0, 0, width_, height_});
  traits_.UnchangedFile = source.traits_.UnchangedFile;  // a copy is no change
}

void TBitmap::Reset(std::int32_t width, std::int32_t height, PixelLayout layout, PixelStore rows) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::size_t stride = StrideFor(width, layout.BitsPerPixel);
  const int shift = BlockShiftFor(stride);
  const std::size_t given = rows.size(), needed = stride * static_cast<std::size_t>(height);
  const std::size_t count = height == 0 ? 0 : (static_cast<std::size_t>(height - 1) >> shift) + 1;
  std::vector<std::shared_ptr<PixelBlock>> blocks;
  std::vector<std::uint8_t*> addresses;
  std::unique_ptr<std::atomic<bool>[]> owned;
  try {
    rows.resize(needed);
    if (given < needed) std::memset(rows.data() + given, 0, needed - given);
    const auto store = std::make_shared<const PixelStore>(std::move(rows));
    // The store's bytes are written through the blocks, which own it
    // together: it goes when the last of them is copied or dropped.
    auto* const first = const_cast<std::uint8_t*>(store->data());
    blocks.reserve(count);
    for (std::size_t b = 0; b < count; ++b) {
      auto block = std::make_shared<PixelBlock>();
      block->Store = store;
      block->Data = first + (b << shift) * stride;
      blocks.push_back(std::move(block));
    }
    addresses.resize(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < addresses.size(); ++y) addresses[y] = first + y * stride;
    owned = Flags(count, true);
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(width, height);
  }
  width_ = width;
  height_ = height;
  layout_ = std::move(layout);
  stride_ = stride;
  blockShift_ = shift;
  blocks_ = std::move(blocks);
  rows_ = std::move(addresses);
  owned_ = std::move(owned);
}

void TBitmap::CopyBlocks(const std::vector<std::size_t>& which) {
  // The new blocks are made first, so that a failure changes nothing; the
  // workers then copy the bytes, each block on one thread, in bands of at
  // least kCopyBandBytes.
  const std::size_t blockBytes = stride_ << blockShift_;
  std::vector<std::shared_ptr<PixelBlock>> fresh(which.size());
  try {
    for (std::shared_ptr<PixelBlock>& block : fresh) {
      block = std::make_shared<PixelBlock>();
      block->Own = Spares().Take(blockBytes);
      block->OwnBytes = blockBytes;
      block->Data = block->Own.get();
    }
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(width_, height_);
  }
  const auto grain =
      static_cast<std::int64_t>(std::max<std::size_t>(1, kCopyBandBytes / std::max<std::size_t>(blockBytes, 1)));
  ParallelFor(static_cast<std::int64_t>(which.size()), grain, [&](std::int64_t begin, std::int64_t end) {
    for (auto i = static_cast<std::size_t>(begin); i < static_cast<std::size_t>(end); ++i) {
      const std::size_t b = which[i];
      const std::size_t top = b << blockShift_;
      const std::size_t rows = std::min<std::size_t>(std::size_t{1} << blockShift_, rows_.size() - top);
      if (rows * stride_ > 0) std::memcpy(fresh[i]->Data, blocks_[b]->Data, rows * stride_);
      for (std::size_t y = 0; y < rows; ++y) rows_[top + y] = fresh[i]->Data + y * stride_;
      blocks_[b] = std::move(fresh[i]);
    }
  });
}

void TBitmap::DetachBlock(std::size_t block) {
  const std::lock_guard lock(detaching_);
  if (owned_[block].load(std::memory_order_relaxed)) return;  // another thread was first
  // A block no other bitmap holds any more is written in place.
  if (blocks_[block].use_count() > 1) CopyBlocks({block});
  owned_[block].store(true, std::memory_order_release);
}

std::uint8_t* const* TBitmap::DetachRows(std::int32_t top, std::int32_t bottom) {
  top = std::max(top, 0);
  bottom = std::min(bottom, height_);
  if (top >= bottom) return rows_.data();
  const std::size_t first = static_cast<std::size_t>(top) >> blockShift_;
  const std::size_t last = static_cast<std::size_t>(bottom - 1) >> blockShift_;
  auto mine = [&](std::size_t b) { return owned_[b].load(std::memory_order_acquire); };
  std::size_t b = first;
  while (b <= last && mine(b)) ++b;
  if (b > last) return rows_.data();
  const std::lock_guard lock(detaching_);
  std::vector<std::size_t> shared;
  for (; b <= last; ++b) {
    if (mine(b)) continue;
    if (blocks_[b].use_count() > 1) {
      shared.push_back(b);
    } else {
      owned_[b].store(true, std::memory_order_release);
    }
  }
  CopyBlocks(shared);
  for (const std::size_t s : shared) owned_[s].store(true, std::memory_order_release);
  return rows_.data();
}

std::uint8_t* const* TBitmap::RowTable() {
  traits_.UnchangedFile.reset();
  return DetachRows(0, height_);
}

PixelStore ZeroPixels(std::size_t n) {
  if (!kStoresOnHeap && n > kLargeStoreBytes) {
    const ZeroedLargeStores zeroed;
    return PixelStore(n);
  }
  PixelStore pixels(n);
  if (n > 0) std::memset(pixels.data(), 0, n);
  return pixels;
}

TColor TBitmap::NewPixelColour() const { return canvas_ ? canvas_->Brush.Color : clWhite; }

void TBitmap::Reallocate(std::int32_t width, std::int32_t height, TColor fill) {
  CheckBitmapSize(width, height, layout_.BitsPerPixel);
  const int bits = layout_.BitsPerPixel;
  const std::size_t stride = StrideFor(width, bits);
  PixelStore fresh;
  std::vector<std::uint8_t> filledRow;
  try {
    fresh = PixelStore(stride * static_cast<std::size_t>(height));
    filledRow.assign(stride, 0);
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(width, height);
  }
  // What lies inside both sizes is kept, the rest painted with the fill; the
  // rows below the kept ones are copies of one filled row. The workers make
  // bands of rows, each byte of the new store written once, padding zeroed.
  const std::int32_t keepWidth = std::min(width_, width), keepHeight = std::min(height_, height);
  const std::uint32_t raw = Encode(fill);
  for (std::int32_t x = 0; x < width; ++x) WriteStored(filledRow.data(), x, bits, raw);
  const std::size_t keepBits = static_cast<std::size_t>(keepWidth) * bits;
  const auto wholeBytePixels = static_cast<std::int32_t>(keepBits / 8 * 8 / bits);
  const TBitmap& old = *this;
  // A width of 0 leaves rows of no bytes and a store with no storage at all.
  if (stride > 0)
    ParallelFor(height, RowGrain(stride), [&](std::int64_t begin, std::int64_t end) {
      for (auto y = static_cast<std::int32_t>(begin); y < end; ++y) {
        std::uint8_t* row = fresh.data() + static_cast<std::size_t>(y) * stride;
        if (y >= keepHeight) {
          std::memcpy(row, filledRow.data(), stride);
          continue;
        }
        std::memset(row, 0, stride);
        const std::uint8_t* src = old.Row(y);
        // A row without whole bytes to keep may have no storage at all.
        if (keepBits >= 8) std::memcpy(row, src, keepBits / 8);
        // Sub-byte pixels at the end of a kept row: copied one by one.
        for (std::int32_t x = wholeBytePixels; x < keepWidth; ++x) WriteStored(row, x, bits, ReadStored(src, x, bits));
        for (std::int32_t x = keepWidth; x < width; ++x) WriteStored(row, x, bits, raw);
      }
    });
  Reset(width, height, layout_, std::move(fresh));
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
    throw EInvalidOperation(message::UnsupportedPixelFormat());
  }
  if (layout_ == target) return;
  CheckBitmapSize(width_, height_, target.BitsPerPixel);
  const std::size_t stride = StrideFor(width_, target.BitsPerPixel);
  PixelStore converted;
  try {
    converted = PixelStore(stride * static_cast<std::size_t>(height_));
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(width_, height_);
  }
  // Bands of rows, each with a converter of its own, since a converter
  // remembers the last value it made.
  const TBitmap& source = *this;
  if (stride > 0)
    ParallelFor(height_, RowGrain(stride), [&](std::int64_t begin, std::int64_t end) {
      LayoutConverter convert(layout_, target);
      for (auto y = static_cast<std::int32_t>(begin); y < end; ++y) {
        std::uint8_t* row = converted.data() + static_cast<std::size_t>(y) * stride;
        std::memset(row, 0, stride);
        convert.ConvertSpan(source.Row(y), 0, row, 0, width_);
      }
    });
  Reset(width_, height_, std::move(target), std::move(converted));
  traits_.CoreHeader = false;
  Changed(TRect{0, 0, width_, height_});
}

std::uint8_t* TBitmap::ScanLine(std::int32_t row) {
  if (row < 0 || row >= height_) throw EInvalidOperation(message::ScanLineOutOfRange());
  traits_.UnchangedFile.reset();
  return Row(row);
}

const std::uint8_t* TBitmap::ScanLine(std::int32_t row) const {
  if (row < 0 || row >= height_) throw EInvalidOperation(message::ScanLineOutOfRange());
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
