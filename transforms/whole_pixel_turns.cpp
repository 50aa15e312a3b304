#include "transforms/whole_pixel_turns.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "raster/parallel.h"
#include "transforms/result_rows.h"

// Pixels are packed into and out of wider words with shifts, which put the
// first byte lowest only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "grafedit needs a little-endian machine");

namespace {

// Whole pixels move in square blocks of this side (measured best: smaller
// blocks read shorter pieces of more rows, larger ones leave the cache).
constexpr std::int32_t kBlock = 128;

// Copies n pixels, out[k] = in[k * step]. Four pixels at a time are packed
// into 12 bytes and stored with two moves; the rest move one by one with
// 4-byte moves whose extra byte the next pixel overwrites, and an exact
// 3-byte move for the last, so that nothing beyond the n pixels is written.
// Every pixel read but the last must have one readable byte after it.
void CopyPixels(std::uint8_t* out, const std::uint8_t* in, std::ptrdiff_t step, std::int32_t n) {
  auto load = [](const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xFFFFFF;
  };
  std::int32_t k = 0;
  for (; k + 4 < n; k += 4, out += 12, in += 4 * step) {
    const std::uint64_t a = load(in), b = load(in + step), c = load(in + 2 * step), d = load(in + 3 * step);
    const std::uint64_t low = a | (b << 24) | (c << 48);
    const auto high = static_cast<std::uint32_t>((c >> 16) | (d << 8));
    std::memcpy(out, &low, 8);
    std::memcpy(out + 8, &high, 4);
  }
  for (; k + 1 < n; ++k, out += 3, in += step) {
    std::uint32_t v;
    std::memcpy(&v, in, 4);
    std::memcpy(out, &v, 4);
  }
  if (n > 0) std::memcpy(out, in, 3);
}

// out[x] = in[n - 1 - x]. The first pixel read is the last of its row, which
// may end the picture's memory: it moves with 3 bytes.
void ReverseRow(std::uint8_t* out, const std::uint8_t* in, std::int32_t n) {
  if (n == 0) return;
  std::memcpy(out, in + 3 * std::size_t(n - 1), 3);
  if (n > 1) CopyPixels(out + 3, in + 3 * std::size_t(n - 2), -3, n - 1);
}

// Scratch room for one block, rows packed, with the one byte of slack that
// CopyPixels reads past the last pixel.
using BlockBuffer = std::vector<std::uint8_t>;
BlockBuffer NewBlockBuffer() { return BlockBuffer(3 * std::size_t(kBlock) * kBlock + 1); }

void ReadBlock(const Rows& rows, const TRect& block, BlockBuffer& buffer) {
  const std::size_t rowBytes = 3 * std::size_t(block.Width());
  for (std::int32_t y = block.Top; y < block.Bottom; ++y) {
    std::memcpy(buffer.data() + std::size_t(y - block.Top) * rowBytes, rows[y] + 3 * std::size_t(block.Left), rowBytes);
  }
}

// Where a quarter turn of a w x h source takes the source block.
TRect TurnedBlock(const TRect& b, std::int32_t w, std::int32_t h, bool clockwise) {
  if (clockwise) return TRect{h - b.Bottom, b.Left, h - b.Top, b.Right};
  return TRect{b.Top, w - b.Right, b.Bottom, w - b.Left};
}

// Writes the source block held in buffer, turned, into the result rows.
// 90: result (i, y) = source (y, H - 1 - i); 270: result (i, y) = source (W - 1 - y, i).
void WriteTurned(const BlockBuffer& buffer, const TRect& block, std::int32_t w, std::int32_t h, bool clockwise,
                 const Rows& result) {
  const TRect to = TurnedBlock(block, w, h, clockwise);
  const auto pitch = static_cast<std::ptrdiff_t>(3 * block.Width());
  const auto n = static_cast<std::int32_t>(block.Height());
  for (std::int32_t y = to.Top; y < to.Bottom; ++y) {
    // The result row is one source column of the block, read upwards (90)
    // or downwards (270).
    const std::int32_t column = clockwise ? y - block.Left : w - 1 - y - block.Left;
    const std::uint8_t* in = buffer.data() + 3 * std::size_t(column) + (clockwise ? (n - 1) * pitch : 0);
    CopyPixels(result[y] + 3 * std::size_t(to.Left), in, clockwise ? -pitch : pitch, n);
  }
}

// One scratch block for each band, made before any band writes a pixel, so
// that a failure to get scratch room leaves a picture turned in place whole.
std::vector<BlockBuffer> BlockBuffers(std::size_t count) {
  std::vector<BlockBuffer> buffers;
  buffers.reserve(count);
  for (std::size_t i = 0; i < count; ++i) buffers.push_back(NewBlockBuffer());
  return buffers;
}

// A square turns in place, block by block: the blocks of the quarter
// [0, ceil(N/2)) x [0, floor(N/2)) and the three places each is turned to
// cover every pixel but the fixed centre exactly once. The four blocks of a
// set are moved round with two buffers. The sets touch separate pixels, so
// the workers share them out.
void TurnSquareInPlace(TBitmap& bitmap, bool clockwise) {
  const std::int32_t n = bitmap.Width();
  const Rows rows{bitmap.RowTable(), bitmap.Stride()};
  const std::int32_t columns = (n + 1) / 2, lines = n / 2;
  const std::int64_t blocksAcross = (columns + kBlock - 1) / kBlock, blocksDown = (lines + kBlock - 1) / kBlock;
  // A set of blocks moves four blocks' worth of rows.
  const std::vector<Band> bands =
      SplitIntoBands(blocksAcross * blocksDown, RowGrain(4 * 3 * std::size_t(kBlock) * kBlock));
  std::vector<BlockBuffer> held = BlockBuffers(bands.size()), next = BlockBuffers(bands.size());
  ForEachBand(bands.size(), [&](std::size_t band) {
    for (std::int64_t set = bands[band].Begin; set < bands[band].End; ++set) {
      const auto top = static_cast<std::int32_t>(set / blocksAcross * kBlock);
      const auto left = static_cast<std::int32_t>(set % blocksAcross * kBlock);
      TRect block{left, top, std::min(left + kBlock, columns), std::min(top + kBlock, lines)};
      ReadBlock(rows, block, held[band]);
      for (int step = 0; step < 4; ++step) {
        const TRect to = TurnedBlock(block, n, n, clockwise);
        if (step < 3) ReadBlock(rows, to, next[band]);
        WriteTurned(held[band], block, n, n, clockwise, rows);
        held[band].swap(next[band]);
        block = to;
      }
    }
  });
  bitmap.Changed(TRect{0, 0, n, n});
}

}  // namespace

// 90 and 270 degrees. Another shape needs a store of its own, made at its
// final size in one step: setting the width and then the height would pass
// through H x H pixels, which for a tall thin picture (1 x 100000) is far
// more than the picture or its result and fails. The source is read block by
// block from the picture's own pixels until the new ones replace them. Each
// worker makes a band of result rows, which is a band of source columns.
void RotateQuarter(TBitmap& bitmap, bool clockwise) {
  const std::int32_t w = bitmap.Width(), h = bitmap.Height();
  if (w == 0 || h == 0) {
    bitmap.SetSize(h, w);
    return;
  }
  if (w == h) return TurnSquareInPlace(bitmap, clockwise);
  PixelStore pixels = NewPixels(h, w);
  const Rows source = ReadOnlyRows(bitmap);
  const std::vector<std::uint8_t*> resultRows = RowsOf(pixels, TBitmap::StrideFor(h, 24), w);
  const Rows result{resultRows.data(), TBitmap::StrideFor(h, 24)};
  ParallelFor(w, RowGrain(result.Stride), [&](std::int64_t begin, std::int64_t end) {
    // Result rows begin .. end - 1 are source columns begin .. end - 1 (90)
    // or w - end .. w - 1 - begin (270).
    const auto first = static_cast<std::int32_t>(clockwise ? begin : w - end);
    const auto last = static_cast<std::int32_t>(clockwise ? end : w - begin);
    BlockBuffer buffer = NewBlockBuffer();
    for (std::int32_t left = first; left < last; left += kBlock) {
      for (std::int32_t top = 0; top < h; top += kBlock) {
        const TRect block{left, top, std::min(left + kBlock, last), std::min(top + kBlock, h)};
        ReadBlock(source, block, buffer);
        WriteTurned(buffer, block, w, h, clockwise, result);
      }
    }
    ClearPadding(result, h, begin, end);
  });
  ReplacePixels(bitmap, h, w, std::move(pixels));
}

// result (x, y) = source (W - 1 - x, H - 1 - y), in place: rows y and
// H - 1 - y trade places, each reversed, through one row of scratch. The
// pairs of rows are shared out among the workers.
void RotateHalf(TBitmap& bitmap) {
  const std::int32_t w = bitmap.Width(), h = bitmap.Height();
  if (w == 0 || h == 0) return;
  const std::vector<Band> bands = SplitIntoBands((h + 1) / 2, RowGrain(4 * 3 * std::size_t(w)));
  std::vector<std::vector<std::uint8_t>> held(bands.size(), std::vector<std::uint8_t>(3 * std::size_t(w) + 1));
  bitmap.DetachRows(0, h);
  ForEachBand(bands.size(), [&](std::size_t band) {
    for (std::int64_t y = bands[band].Begin; y < bands[band].End; ++y) {
      std::uint8_t* top = bitmap.Row(static_cast<std::int32_t>(y));
      std::uint8_t* bottom = bitmap.Row(static_cast<std::int32_t>(h - 1 - y));
      std::memcpy(held[band].data(), top, 3 * std::size_t(w));
      if (bottom != top) ReverseRow(top, bottom, w);
      ReverseRow(bottom, held[band].data(), w);
    }
  });
  bitmap.Changed(TRect{0, 0, w, h});
}
