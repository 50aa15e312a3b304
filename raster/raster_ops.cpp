#include "raster/raster_ops.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "raster/bitmap.h"

// A stored pixel value is moved to and from its bytes with memcpy, which
// puts its low byte first only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "grafedit needs a little-endian machine");

std::uint32_t ColourBits(const TBitmap& bitmap) {
  const ChannelMasks& m = bitmap.Layout().Masks;
  return m.Red | m.Green | m.Blue;
}

RasterOp StoreOp(const TBitmap& bitmap, TColor colour) {
  RasterOp op;
  op.kind = RasterOp::Kind::Store;
  op.Value = bitmap.Encode(colour);
  return op;
}

RasterOp NotXorOp(const TBitmap& bitmap, TColor colour) {
  RasterOp op;
  if (!bitmap.Layout().IsIndexed()) {
    op.kind = RasterOp::Kind::Xor;
    op.Value = ~bitmap.Encode(colour) & ColourBits(bitmap);
    return op;
  }
  op.kind = RasterOp::Kind::Map;
  // XOR with a constant is its own inverse; the table keeps that: an entry
  // goes to the nearest entry of its result where that entry comes back to
  // its colour, and the other entries are paired among themselves, nearest
  // first (an entry left over stays as it is).
  const std::uint32_t count = 1u << bitmap.BitsPerPixel();
  std::array<TColor, 256> colours{}, wanted{};
  std::array<bool, 256> paired{};
  for (std::uint32_t i = 0; i < count; ++i) {
    colours[i] = bitmap.Decode(i);
    wanted[i] = ~(colour ^ colours[i]) & 0xFFFFFF;
    op.Table[i] = static_cast<std::uint8_t>(bitmap.Encode(wanted[i]));
  }
  for (std::uint32_t i = 0; i < count; ++i) paired[i] = colours[op.Table[op.Table[i]]] == colours[i];
  for (std::uint32_t i = 0; i < count; ++i) {
    if (paired[i]) continue;
    std::uint32_t best = i;
    int bestDistance = 1 << 30;
    for (std::uint32_t j = i + 1; j < count; ++j) {
      if (paired[j]) continue;
      const int d = ColourDistance(wanted[i], colours[j]);
      if (d < bestDistance) {
        bestDistance = d;
        best = j;
      }
    }
    op.Table[i] = static_cast<std::uint8_t>(best);
    op.Table[best] = static_cast<std::uint8_t>(i);
    paired[i] = paired[best] = true;
  }
  return op;
}

RasterOp InvertOp(const TBitmap& bitmap) { return NotXorOp(bitmap, clBlack); }

namespace {

std::uint32_t Applied(const RasterOp& op, std::uint32_t raw) {
  switch (op.kind) {
    case RasterOp::Kind::Store: return op.Value;
    case RasterOp::Kind::Xor: return raw ^ op.Value;
    case RasterOp::Kind::Map: return op.Table[raw & 0xFF];
  }
  return raw;
}

// Fills bytes bytes at p with copies of the first `start` bytes, already
// written, in blocks that double up to a size that stays in the cache.
void RepeatStart(std::uint8_t* p, std::size_t start, std::size_t bytes) {
  for (std::size_t done = start; done < bytes;) {
    const std::size_t block = std::min({done, bytes - done, std::size_t{3072}});
    std::memcpy(p + done, p, block);
    done += block;
  }
}

void Span32(std::uint8_t* p, std::int32_t n, const RasterOp& op) {
  if (op.kind == RasterOp::Kind::Store) {
    const std::int32_t start = std::min(n, 16);
    for (std::int32_t i = 0; i < start; ++i) std::memcpy(p + 4 * static_cast<std::size_t>(i), &op.Value, 4);
    RepeatStart(p, 4 * static_cast<std::size_t>(start), 4 * static_cast<std::size_t>(n));
    return;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint32_t v;
    std::memcpy(&v, p + 4 * static_cast<std::size_t>(i), 4);
    v ^= op.Value;
    std::memcpy(p + 4 * static_cast<std::size_t>(i), &v, 4);
  }
}

void Span24(std::uint8_t* p, std::int32_t n, const RasterOp& op) {
  const auto b0 = static_cast<std::uint8_t>(op.Value), b1 = static_cast<std::uint8_t>(op.Value >> 8),
             b2 = static_cast<std::uint8_t>(op.Value >> 16);
  const std::size_t bytes = 3 * static_cast<std::size_t>(n);
  if (op.kind == RasterOp::Kind::Store) {
    if (b0 == b1 && b1 == b2) {
      std::memset(p, b0, bytes);
      return;
    }
    // The first pixels, then copies of what is written, in blocks that
    // double up to a size that stays in the cache: always whole pixels.
    const std::size_t start = std::min<std::size_t>(bytes, 48);
    for (std::size_t i = 0; i < start; i += 3) {
      p[i] = b0;
      p[i + 1] = b1;
      p[i + 2] = b2;
    }
    RepeatStart(p, start, bytes);
    return;
  }
  for (std::size_t i = 0; i < bytes; i += 3) {
    p[i] ^= b0;
    p[i + 1] ^= b1;
    p[i + 2] ^= b2;
  }
}

void Span16(std::uint8_t* p, std::int32_t n, const RasterOp& op) {
  const auto value = static_cast<std::uint16_t>(op.Value);
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint16_t v;
    std::memcpy(&v, p + 2 * static_cast<std::size_t>(i), 2);
    v = op.kind == RasterOp::Kind::Store ? value : static_cast<std::uint16_t>(v ^ value);
    std::memcpy(p + 2 * static_cast<std::size_t>(i), &v, 2);
  }
}

void Span8(std::uint8_t* p, std::int32_t n, const RasterOp& op) {
  if (op.kind == RasterOp::Kind::Store) {
    std::memset(p, static_cast<std::uint8_t>(op.Value), static_cast<std::size_t>(n));
    return;
  }
  for (std::int32_t i = 0; i < n; ++i) p[i] = op.Table[p[i]];
}

}  // namespace

void ApplyPixel(TBitmap& bitmap, std::int32_t x, std::int32_t y, const RasterOp& op) {
  bitmap.SetRawPixel(x, y, Applied(op, bitmap.RawPixel(x, y)));
}

void ApplySpan(TBitmap& bitmap, std::int32_t y, std::int32_t x0, std::int32_t x1, const RasterOp& op) {
  if (x1 <= x0) return;
  std::uint8_t* row = bitmap.Row(y);
  const std::int32_t n = x1 - x0;
  switch (bitmap.BitsPerPixel()) {
    case 32: Span32(row + 4 * static_cast<std::size_t>(x0), n, op); return;
    case 24: Span24(row + 3 * static_cast<std::size_t>(x0), n, op); return;
    case 16: Span16(row + 2 * static_cast<std::size_t>(x0), n, op); return;
    case 8: Span8(row + x0, n, op); return;
    default:
      for (std::int32_t x = x0; x < x1; ++x) ApplyPixel(bitmap, x, y, op);
  }
}

void ChangedArea::Report(TBitmap& bitmap) const {
  if (!IsEmpty()) bitmap.Changed(box_);
}
