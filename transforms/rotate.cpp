#include "transforms/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "raster/canvas.h"
#include "raster/exceptions.h"
#include "raster/parallel.h"

// Halfway values decide pixels, so the arithmetic must be the 80-bit
// extended format with its 64-bit significand.
static_assert(std::numeric_limits<long double>::digits == 64, "rotation needs the x87 extended format");

namespace {

constexpr long double kPiOver180 = 0.017453292519943295769L;
constexpr long double kPi = 3.14159265358979323851L;

// Round to nearest, halfway to even (the default rounding mode), saturated
// to 32 bits: corners of rectangles far larger than any picture must not
// overflow.
std::int32_t RoundToInt(long double value) {
  const long double r = std::nearbyint(value);
  if (!(r >= static_cast<long double>(INT32_MIN))) return INT32_MIN;  // NaN too
  if (r > static_cast<long double>(INT32_MAX)) return INT32_MAX;
  return static_cast<std::int32_t>(r);
}

enum class Way { None, Quarter, Half, AnyAngle };

Way ChooseWay(double angle) {
  const double whole = std::trunc(angle);
  if (angle - whole != 0) return Way::AnyAngle;
  // Whole angles beyond 32 bits are none of the special values.
  if (whole < INT32_MIN || whole > INT32_MAX) return Way::AnyAngle;
  switch (static_cast<std::int32_t>(whole)) {
    case -360: case 0: case 360: case 720: return Way::None;
    case 90: case 270: return Way::Quarter;
    case 180: return Way::Half;
    default: return Way::AnyAngle;
  }
}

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

// Pixel rows: the first row's address and the distance between rows.
struct Rows {
  std::uint8_t* First;
  std::size_t Stride;
  std::uint8_t* operator[](std::int64_t y) const { return First + std::size_t(y) * Stride; }
};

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

// A 24-bit pixel store for a w x h result, its bytes not yet written, or
// EOutOfMemory.
PixelStore NewPixels(std::int64_t w, std::int64_t h) {
  CheckBitmapSize(w, h, 24);
  try {
    return PixelStore(TBitmap::StrideFor(static_cast<std::int32_t>(w), 24) * std::size_t(h));
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(w, h);
  }
}

// Zeroes the bytes after the last pixel of each row of a new store, so that
// a saved file holds the same bytes whoever wrote the pixels.
void ClearPadding(const Rows& rows, std::int64_t width, std::int64_t begin, std::int64_t end) {
  const std::size_t used = 3 * std::size_t(width);
  if (rows.Stride == used) return;
  for (std::int64_t y = begin; y < end; ++y) std::memset(rows[y] + used, 0, rows.Stride - used);
}

void Replace(TBitmap& bitmap, std::int64_t w, std::int64_t h, PixelStore pixels) {
  bitmap.Reset(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), bitmap.Layout(), std::move(pixels));
  bitmap.Changed(TRect{0, 0, bitmap.Width(), bitmap.Height()});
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
  const Rows rows{bitmap.Row(0), bitmap.Stride()};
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
  const Rows source{bitmap.Row(0), bitmap.Stride()};
  const Rows result{pixels.data(), TBitmap::StrideFor(h, 24)};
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
  Replace(bitmap, h, w, std::move(pixels));
}

// result (x, y) = source (W - 1 - x, H - 1 - y), in place: rows y and
// H - 1 - y trade places, each reversed, through one row of scratch. The
// pairs of rows are shared out among the workers.
void RotateHalf(TBitmap& bitmap) {
  const std::int32_t w = bitmap.Width(), h = bitmap.Height();
  if (w == 0 || h == 0) return;
  const std::vector<Band> bands = SplitIntoBands((h + 1) / 2, RowGrain(4 * 3 * std::size_t(w)));
  std::vector<std::vector<std::uint8_t>> held(bands.size(), std::vector<std::uint8_t>(3 * std::size_t(w) + 1));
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

// The rounded value of a x b - c x d for one result pixel, formed as the
// definition forms it: extended precision, halfway to even.
std::int32_t ExactRound(std::int64_t a, double b, std::int64_t c, double d) {
  return RoundToInt(static_cast<long double>(a) * b - static_cast<long double>(c) * d);
}

// Each result pixel (x, y) stands for the point (u, v) = (L + x, T + y) of
// the turned plane and takes the source pixel
//   sx = round(u C - v S), sy = round(u S + v C),
// (S, C) the sine and cosine of the turn back, each value formed in extended
// precision and rounded halfway to even. The loop walks along a result row
// in fixed point with 32 fraction bits, adding C and S from one pixel to the
// next, and uses the extended formula only where the walk cannot decide.
//
// Why the walk decides elsewhere. Let t = u C - v S exactly, with |u| <= U
// and |v| <= V, and |C|, |S| <= 1. The extended value rounds two products
// and a difference, each with relative error at most 2^-64, so
// |e - t| < (U + V) 2^-62. A walk starts every kWalk pixels from the products
// in doubles, |a - t| < (U + V) 2^-51, and holds X = trunc(a 2^32) + 2^31,
// which is (t + 1/2) 2^32 to within (U + V) 2^-19 + 1; each step adds
// trunc(C 2^32), off by less than 1. So X / 2^32 is e + 1/2 to within
// E / 2^32, E = (U + V + 1) 2^-19 + kWalk + 1. When the low 32 bits of X are
// at least E away from a multiple of 2^32, e + 1/2 is not a whole number and
// lies between the same two whole numbers as X / 2^32: e is no halfway value
// and rounds to X >> 32. Otherwise the extended formula decides. Every pixel
// so gets the value of the definition, whichever thread makes it and
// wherever its walk started. A result may hold at most 2^30 bytes, so
// U + V < 2^29 and X fits in 64 bits with room to spare.
constexpr std::int64_t kWalk = 256;
constexpr std::int64_t kTileRows = 256;  // see TurnBackRows
constexpr double kFixedOne = 0x1p32;
constexpr std::int64_t kFixedHalf = std::int64_t{1} << 31;

struct TurnBack {
  SinCos Sc;
  TRect Bounds;
  std::int64_t SourceWidth, SourceHeight, Width;
  Rows Source, Result;
  std::uint8_t Margin[3];
  double MaxU;  // the largest |u| of any result column
};

// Floor and ceiling of a / b for b > 0.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0 ? 1 : 0); }
std::int64_t CeilDivide(std::int64_t a, std::int64_t b) { return a / b + (a % b != 0 && a > 0 ? 1 : 0); }

struct Span {
  std::int64_t Begin = 0;
  std::int64_t End = 0;
};

// The steps k of [0, n) at which a walk f + k d has lo <= (f + k d) >> 32 < hi:
// consecutive steps, since the walk moves one way. |f|, |d| and the bounds
// times 2^32 stay below 2^62, so nothing here overflows.
Span StepsWithin(std::int64_t f, std::int64_t d, std::int64_t lo, std::int64_t hi, std::int64_t n) {
  const std::int64_t a = lo * (std::int64_t{1} << 32) - f, b = hi * (std::int64_t{1} << 32) - f;  // a <= k d < b
  auto clamp = [n](std::int64_t k) { return std::clamp<std::int64_t>(k, 0, n); };
  if (d == 0) return a <= 0 && 0 < b ? Span{0, n} : Span{0, 0};
  if (d > 0) return Span{clamp(CeilDivide(a, d)), clamp(CeilDivide(b, d))};
  return Span{clamp(FloorDivide(-b, -d) + 1), clamp(FloorDivide(-a, -d) + 1)};
}

Span Meet(Span p, Span q) {
  const Span m{std::max(p.Begin, q.Begin), std::min(p.End, q.End)};
  return m.Begin < m.End ? m : Span{};
}

// One walk along a result row: its start, steps and where it may stop.
struct Walk {
  std::int64_t U0, V, Fx, Fy, StepX, StepY;
  std::uint32_t Undecided;  // E of the comment above
};

// Steps [from, to) of a walk. Inside: every source pixel is known to lie in
// the source; otherwise each one is checked and the margin is taken outside.
template <bool Inside>
void WalkSteps(const TurnBack& t, const Walk& w, std::int64_t from, std::int64_t to, std::uint8_t* out) {
  const double c = t.Sc.Cos, s = t.Sc.Sin;
  const auto srcW = static_cast<std::uint64_t>(t.SourceWidth), srcH = static_cast<std::uint64_t>(t.SourceHeight);
  // Locals, so that the stores of pixel bytes, which may alias anything,
  // do not make the loop load them again.
  const std::uint8_t* const source = t.Source.First;
  const std::size_t sourceStride = t.Source.Stride;
  const std::uint8_t* const margin = t.Margin;
  const std::uint32_t e = w.Undecided;
  std::int64_t fx = w.Fx + from * w.StepX, fy = w.Fy + from * w.StepY;
  out += 3 * from;
  for (std::int64_t k = from; k < to; ++k, out += 3, fx += w.StepX, fy += w.StepY) {
    std::int64_t sx = fx >> 32, sy = fy >> 32;
    const bool undecided = static_cast<std::uint32_t>(static_cast<std::uint32_t>(fx) + e) < 2 * e ||
                           static_cast<std::uint32_t>(static_cast<std::uint32_t>(fy) + e) < 2 * e;
    if (undecided) [[unlikely]] {
      sx = ExactRound(w.U0 + k, c, w.V, s);
      sy = ExactRound(w.U0 + k, s, -w.V, c);
    }
    const bool inside = Inside || (static_cast<std::uint64_t>(sx) < srcW && static_cast<std::uint64_t>(sy) < srcH);
    std::memcpy(out, inside ? source + std::size_t(sy) * sourceStride + 3 * std::size_t(sx) : margin, 3);
  }
}

void FillMargin(const std::uint8_t* margin, std::uint8_t* out, std::int64_t from, std::int64_t to) {
  for (std::int64_t k = from; k < to; ++k) std::memcpy(out + 3 * k, margin, 3);
}

// Result rows begin .. end - 1, in tiles of kTileRows rows and kWalk pixels:
// one tile's walks on neighbouring rows read neighbouring source pixels,
// which stay in the cache from one row to the next, and a tile's source
// pixels and result rows stay within the address caches (measured best at
// 256 x 256 on 4096 and 8192 pictures). A walk's value and the definition's differ
// by at most one, so the steps whose walk lies a pixel or more inside the
// source need no check of the source's edges, and those a pixel or more
// outside it take the margin without any reckoning.
void TurnBackRows(const TurnBack& t, std::int64_t begin, std::int64_t end) {
  const double c = t.Sc.Cos, s = t.Sc.Sin;
  const auto stepX = static_cast<std::int64_t>(c * kFixedOne), stepY = static_cast<std::int64_t>(s * kFixedOne);
  const std::int64_t srcW = t.SourceWidth, srcH = t.SourceHeight;
  for (std::int64_t top = begin; top < end; top += kTileRows) {
    for (std::int64_t x0 = 0; x0 < t.Width; x0 += kWalk) {
      const std::int64_t n = std::min(kWalk, t.Width - x0);
      const std::int64_t u0 = t.Bounds.Left + x0;
      for (std::int64_t y = top; y < std::min(end, top + kTileRows); ++y) {
        const std::int64_t v = t.Bounds.Top + y;
        const double ax = static_cast<double>(u0) * c - static_cast<double>(v) * s;
        const double ay = static_cast<double>(u0) * s + static_cast<double>(v) * c;
        const Walk w{u0,
                      v,
                      static_cast<std::int64_t>(ax * kFixedOne) + kFixedHalf,
                      static_cast<std::int64_t>(ay * kFixedOne) + kFixedHalf,
                      stepX,
                      stepY,
                      static_cast<std::uint32_t>((t.MaxU + static_cast<double>(std::abs(v)) + 1) * 0x1p-19) +
                          static_cast<std::uint32_t>(kWalk + 2)};
        const Span near = Meet(StepsWithin(w.Fx, stepX, -1, srcW + 1, n), StepsWithin(w.Fy, stepY, -1, srcH + 1, n));
        Span sure = Meet(StepsWithin(w.Fx, stepX, 1, srcW - 1, n), StepsWithin(w.Fy, stepY, 1, srcH - 1, n));
        if (sure.Begin >= sure.End) sure = Span{near.Begin, near.Begin};
        std::uint8_t* out = t.Result[y] + 3 * x0;
        FillMargin(t.Margin, out, 0, near.Begin);
        WalkSteps<false>(t, w, near.Begin, sure.Begin, out);
        WalkSteps<true>(t, w, sure.Begin, sure.End, out);
        WalkSteps<false>(t, w, sure.End, near.End, out);
        FillMargin(t.Margin, out, near.End, n);
      }
    }
  }
  ClearPadding(t.Result, t.Width, begin, end);
}

}  // namespace

double CornerRadians(double angle) { return static_cast<double>(angle * kPiOver180); }

double TurnBackRadians(double angle) { return static_cast<double>((-static_cast<long double>(angle) * kPi) / 180); }

SinCos SinAndCos(double x) {
  const long double r = x;
  return SinCos{static_cast<double>(std::sin(r)), static_cast<double>(std::cos(r))};
}

std::int32_t IntMin(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
std::int32_t IntMax(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

TPoint RotatePoint(std::int32_t x, std::int32_t y, TPoint centre, SinCos sc) {
  const long double dx = std::int64_t{x} - centre.X, dy = std::int64_t{y} - centre.Y;
  const std::int64_t rx = std::int64_t{RoundToInt(dx * sc.Cos - dy * sc.Sin)} + centre.X;
  const std::int64_t ry = std::int64_t{RoundToInt(dx * sc.Sin + dy * sc.Cos)} + centre.Y;
  return TPoint{RoundToInt(rx), RoundToInt(ry)};
}

Corners RotateCorners(const TRect& rect, TPoint centre, double angle) {
  const SinCos sc = SinAndCos(CornerRadians(angle));
  return Corners{RotatePoint(rect.Left, rect.Top, centre, sc), RotatePoint(rect.Right, rect.Top, centre, sc),
                  RotatePoint(rect.Right, rect.Bottom, centre, sc), RotatePoint(rect.Left, rect.Bottom, centre, sc)};
}

TRect CornerBounds(const Corners& p) {
  return TRect{IntMin(IntMin(p[0].X, p[1].X), IntMin(p[2].X, p[3].X)),
               IntMin(IntMin(p[0].Y, p[1].Y), IntMin(p[2].Y, p[3].Y)),
               IntMax(IntMax(p[0].X, p[1].X), IntMax(p[2].X, p[3].X)),
               IntMax(IntMax(p[0].Y, p[1].Y), IntMax(p[2].Y, p[3].Y))};
}

// The workers make bands of result rows; the new store is first touched
// there, and it replaces the picture's pixels only when every band is done.
void RotateAnyAngle(TBitmap& bitmap, TColor marginColour, double angle) {
  const std::int32_t srcW = bitmap.Width(), srcH = bitmap.Height();
  TRect bounds = CornerBounds(RotateCorners(TRect{0, 0, srcW, srcH}, TPoint{0, 0}, angle));
  // A picture without pixels stays without pixels, rather than turning into
  // a block of margin.
  if (srcW == 0 || srcH == 0) bounds = TRect{};
  const std::int64_t w = bounds.Width(), h = bounds.Height();
  PixelStore pixels = NewPixels(w, h);
  TurnBack t{SinAndCos(TurnBackRadians(angle)),
              bounds,
              srcW,
              srcH,
              w,
              Rows{srcH > 0 ? bitmap.Row(0) : nullptr, bitmap.Stride()},
              Rows{pixels.data(), TBitmap::StrideFor(static_cast<std::int32_t>(w), 24)},
              {},
              static_cast<double>(std::max(std::abs(std::int64_t{bounds.Left}), std::abs(std::int64_t{bounds.Right})))};
  const std::uint32_t raw = bitmap.Encode(marginColour);
  t.Margin[0] = std::uint8_t(raw);
  t.Margin[1] = std::uint8_t(raw >> 8);
  t.Margin[2] = std::uint8_t(raw >> 16);
  ParallelFor(h, RowGrain(t.Result.Stride), [&](std::int64_t begin, std::int64_t end) { TurnBackRows(t, begin, end); });
  bitmap.Canvas().Brush.Color = marginColour;
  Replace(bitmap, w, h, std::move(pixels));
}

// No working copy of the picture is made: the turns read the picture's own
// pixels, in place (square and half turns) or until a new store replaces
// them. A fresh picture-sized copy costs several times the turn itself, and
// the result is the same pixel for pixel. A failure leaves the pixels alone.
void RotateBitmap(TBitmap& bitmap, TColor marginColour, double angle) {
  // An infinite or undefined angle would turn every corner into nothing and
  // empty the picture; no typed angle gives one.
  if (!std::isfinite(angle)) throw EInvalidOperation(QStringLiteral("The rotation angle is not a finite number"));
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  switch (ChooseWay(angle)) {
    case Way::None: break;
    case Way::Quarter: RotateQuarter(bitmap, angle == 90); break;
    case Way::Half: RotateHalf(bitmap); break;
    case Way::AnyAngle: RotateAnyAngle(bitmap, marginColour, angle); break;
  }
  bitmap.Traits().SpareColourTable.clear();  // a turned picture is no longer the file's
}
