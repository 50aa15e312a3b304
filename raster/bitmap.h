// A raster bitmap in any layout a Windows bitmap file can hold: 1, 2, 4 and
// 8 bits per pixel with a colour table, 16 and 32 bits with channel masks,
// and 24 bits. Rows are kept top-down, each padded to a multiple of 4 bytes.
//
// Copies share their pixels, copy-on-write. The rows are held in blocks of a
// few rows, and a bitmap made by Assign holds the same blocks as its source
// until one of the two writes: the first write to a block then gives the
// writer a copy of that block alone. Every write reaches the pixels through
// the writable row access (Row, ScanLine, SetRawPixel, SetPixel, RowTable),
// which makes that copy; the const row access reads whatever block is there
// and never copies.
#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "raster/graphic.h"
#include "raster/pixel_layout.h"
#include "raster/pixel_memory.h"
#include "raster/types.h"

enum class TPixelFormat { pf1bit, pf2bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit };

// Allocates without zeroing: whoever makes a pixel store writes every byte
// of it (padding too), and a large store is first touched by the workers that
// fill it, which spreads the cost of its fresh pages over the cores. Large
// stores come from raster/pixel_memory.h, which keeps the last one for the
// next of its size; under AddressSanitizer and MemorySanitizer every store
// comes from the heap, whose overruns and unwritten bytes they report. In
// builds with checks a new store holds kUnwrittenByte until it is written.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (!kStoresOnHeap && n > kLargeStoreBytes / sizeof(T)) return static_cast<T*>(AllocateLargeStore(n * sizeof(T)));
    T* store = std::allocator<T>::allocate(n);
    MarkUnwritten(store, n * sizeof(T));
    return store;
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (!kStoresOnHeap && n > kLargeStoreBytes / sizeof(T)) return FreeLargeStore(p, n * sizeof(T));
    std::allocator<T>::deallocate(p, n);
  }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The pixel bytes of a bitmap. PixelStore(n) leaves the bytes undefined.
using PixelStore = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// A store of n zero bytes. Use it rather than the vector's own filling,
// which for this allocator goes byte by byte. A large one is a new mapping
// whose pages cost memory only as they are written.
PixelStore ZeroPixels(std::size_t n);

// One block of rows, which bitmaps holding the same pixels share.
struct PixelBlock;

// Blocks hold as many whole rows as fit in this many bytes, rounded down to
// a power of two, and at least one row: a first write after a snapshot
// copies this much around each row it touches. Measured with a pen stroke
// right after a snapshot of an 8192 x 8192 picture: 1.29 ms with 16 KiB,
// 1.09 ms with 64 KiB, 1.30 ms with 256 KiB (the stroke alone: 0.6 ms);
// sharing costs about a microsecond per 100 blocks.
constexpr std::size_t kPixelBlockBytes = std::size_t{64} << 10;

// Bitmaps larger than this many bytes are refused with EOutOfMemory, so that
// a file header, a rotation or a resize cannot exhaust the machine's memory;
// the message names the limit, not the memory.
constexpr std::int64_t kMaxBitmapBytes = std::int64_t{1} << 30;

// What a bitmap read from a file needs so that saving writes it back alike.
struct FileTraits {
  bool CoreHeader = false;  // the file had the 12-byte information header
  // The whole file, while no pixel, size or format has changed since it was
  // read: saving then writes these bytes again (run-length files).
  std::shared_ptr<const std::vector<std::uint8_t>> UnchangedFile;
  // The colour table a file of 16 bits or more per pixel carried, as a hint
  // for screens of few colours; written again until the picture is rotated.
  std::vector<TColor> SpareColourTable;
  // The file's pixel density in pixels per metre, 0 where none is given:
  // other programs print the picture at the size it makes.
  std::int32_t XPixelsPerMetre = 0;
  std::int32_t YPixelsPerMetre = 0;
};

class TCanvas;

class TBitmap final : public TGraphic {
 public:
  TBitmap();  // empty, 0 x 0, in the device format
  TBitmap(std::int32_t width, std::int32_t height, PixelLayout layout = PixelLayout::Device(), TColor fill = clWhite);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Becomes a copy of source: size, layout, pixels and file traits. The
  // surface, if one was made, keeps its settings. The pixels are shared, not
  // copied: whichever of the two writes a block first gets its own copy.
  void Assign(const TBitmap& source);

  GraphicKind Kind() const override { return GraphicKind::Bitmap; }
  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  void Draw(QImage& target, const QRect& exposed, std::int64_t areaWidth, std::int64_t areaHeight,
            bool stretch) const override;

  // Grows or shrinks at the right (bottom) edge; pixels inside both sizes
  // keep their colour, new ones take the surface's brush colour, or white
  // when no surface was made. A negative value counts as 0.
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);
  void SetSize(std::int32_t width, std::int32_t height);

  TPixelFormat PixelFormat() const;
  // Converts every pixel to the new format; only 24 and 32 bits are targets.
  void SetPixelFormat(TPixelFormat format);
  const PixelLayout& Layout() const { return layout_; }
  int BitsPerPixel() const { return layout_.BitsPerPixel; }

  std::size_t Stride() const { return stride_; }
  static std::size_t StrideFor(std::int32_t width, int bitsPerPixel);
  // Row access, row 0 at the top. Throws EInvalidOperation "Scan line index
  // out of range" outside 0 .. Height - 1. Writing through it drops the
  // unchanged-file bytes and schedules no redraw. The writable row is this
  // bitmap's own: its block is copied first when another bitmap shares it.
  std::uint8_t* ScanLine(std::int32_t row);
  const std::uint8_t* ScanLine(std::int32_t row) const;
  // Unchecked row access for the drawing primitives; the writable row as
  // ScanLine's. Threads may take writable rows of one bitmap at once; a row
  // must not be read on one thread while another writes to its block.
  std::uint8_t* Row(std::int32_t row) {
    const std::size_t block = static_cast<std::size_t>(row) >> blockShift_;
    if (!owned_[block].load(std::memory_order_acquire)) [[unlikely]]
      DetachBlock(block);
    return rows_[static_cast<std::size_t>(row)];
  }
  const std::uint8_t* Row(std::int32_t row) const { return rows_[static_cast<std::size_t>(row)]; }
  // The address of every row, for work that walks the whole picture. The
  // writable table makes every row this bitmap's own first, the shared
  // blocks copied by the workers; the const one never copies.
  std::uint8_t* const* RowTable();
  const std::uint8_t* const* RowTable() const { return rows_.data(); }
  // Makes rows top .. bottom - 1 (limited to the bitmap) this bitmap's own,
  // the shared blocks among them copied by the workers: for an operation
  // about to write many rows. Gives the row table, whose entries for those
  // rows may be written through until the bitmap is next shared or resized.
  std::uint8_t* const* DetachRows(std::int32_t top, std::int32_t bottom);
  // The rows of one block, a power of two.
  std::int32_t BlockRows() const { return std::int32_t{1} << blockShift_; }

  bool Contains(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // The colour of a pixel; kNoColour outside the bitmap. An index past the
  // colour table reads as black.
  TColor GetPixel(std::int32_t x, std::int32_t y) const;
  // Stores the nearest colour the layout can hold; nothing outside. Does not
  // notify: callers report the changed area with Changed().
  void SetPixel(std::int32_t x, std::int32_t y, TColor colour);

  // Raw stored values, as the layout's Encode and Decode give them.
  std::uint32_t Encode(TColor colour) const { return layout_.Encode(colour); }  // the nearest storable colour
  TColor Decode(std::uint32_t raw) const { return layout_.Decode(raw); }
  std::uint32_t RawPixel(std::int32_t x, std::int32_t y) const { return ReadStored(Row(y), x, layout_.BitsPerPixel); }
  void SetRawPixel(std::int32_t x, std::int32_t y, std::uint32_t raw) {
    WriteStored(Row(y), x, layout_.BitsPerPixel, raw);
  }

  // The drawing surface, made in the fresh state at the first request.
  TCanvas& Canvas();

  // Reports that pixels inside area changed: drops the unchanged-file bytes
  // and tells the observer (the picture that shows this bitmap).
  void Changed(const TRect& area);
  std::function<void(const TRect&)> OnChange;

  FileTraits& Traits() { return traits_; }
  const FileTraits& Traits() const { return traits_; }

  // Replaces size, layout and pixels in one step (the readers use it).
  // rows must hold height rows of StrideFor(width, bits) bytes, top-down;
  // missing bytes at the end are zeroed. The store becomes the bitmap's
  // blocks as it is, without a copy.
  void Reset(std::int32_t width, std::int32_t height, PixelLayout layout, PixelStore rows);

 private:
  void Reallocate(std::int32_t width, std::int32_t height, TColor fill);
  TColor NewPixelColour() const;
  void DetachBlock(std::size_t block);
  void CopyBlocks(const std::vector<std::size_t>& blocks);

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  PixelLayout layout_;
  std::size_t stride_ = 0;
  int blockShift_ = 0;  // rows per block: 1 << blockShift_
  std::vector<std::shared_ptr<PixelBlock>> blocks_;
  std::vector<std::uint8_t*> rows_;  // the address of each row, in its block
  // Per block: set while no other bitmap can hold it, so that it is written
  // in place. Cleared on both sides when Assign shares the blocks, hence
  // mutable: a source shared by Assign changes no pixel.
  mutable std::unique_ptr<std::atomic<bool>[]> owned_;
  std::mutex detaching_;  // one block copy at a time on any thread
  std::unique_ptr<TCanvas> canvas_;
  FileTraits traits_;
};

// Throws EOutOfMemory when a bitmap of this size and depth is beyond
// kMaxBitmapBytes, with the message of SizeCapMessage.
void CheckBitmapSize(std::int64_t width, std::int64_t height, int bitsPerPixel);
// What the user is told of a picture beyond kMaxBitmapBytes.
QString SizeCapMessage(std::int64_t width, std::int64_t height);
// The failure of a picture whose memory could not be had.
[[noreturn]] void ThrowPictureTooLarge(std::int64_t width, std::int64_t height);
