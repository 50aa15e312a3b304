#include "transforms/rotate.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "raster/canvas.h"
#include "raster/parallel.h"
#include "transforms/result_rows.h"
#include "transforms/rotate_numbers.h"

namespace {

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
  const std::uint8_t* const* const source = t.Source.Table;
  const std::uint8_t* const margin = t.Margin;
  const std::uint32_t e = w.Undecided;
  std::int64_t fx = w.Fx + from * w.StepX, fy = w.Fy + from * w.StepY;
  out += 3 * from;
  for (std::int64_t k = from; k < to; ++k, out += 3, fx += w.StepX, fy += w.StepY) {
    std::int64_t sx = fx >> 32, sy = fy >> 32;
    const bool undecided = static_cast<std::uint32_t>(static_cast<std::uint32_t>(fx) + e) < 2 * e ||
                           static_cast<std::uint32_t>(static_cast<std::uint32_t>(fy) + e) < 2 * e;
    if (undecided) [[unlikely]] {
      sx = RoundedSumOfProducts(w.U0 + k, c, -w.V, s);
      sy = RoundedSumOfProducts(w.U0 + k, s, w.V, c);
    }
    const bool inside = Inside || (static_cast<std::uint64_t>(sx) < srcW && static_cast<std::uint64_t>(sy) < srcH);
    std::memcpy(out, inside ? source[sy] + 3 * std::size_t(sx) : margin, 3);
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
  const std::vector<std::uint8_t*> resultRows = RowsOf(pixels, TBitmap::StrideFor(static_cast<std::int32_t>(w), 24), h);
  TurnBack t{SinAndCos(TurnBackRadians(angle)),
             bounds,
             srcW,
             srcH,
             w,
             ReadOnlyRows(bitmap),
             Rows{resultRows.data(), TBitmap::StrideFor(static_cast<std::int32_t>(w), 24)},
             {},
             static_cast<double>(std::max(std::abs(std::int64_t{bounds.Left}), std::abs(std::int64_t{bounds.Right})))};
  const std::uint32_t raw = bitmap.Encode(marginColour);
  t.Margin[0] = std::uint8_t(raw);
  t.Margin[1] = std::uint8_t(raw >> 8);
  t.Margin[2] = std::uint8_t(raw >> 16);
  ParallelFor(h, RowGrain(t.Result.Stride), [&](std::int64_t begin, std::int64_t end) { TurnBackRows(t, begin, end); });
  bitmap.Canvas().Brush.Color = marginColour;
  ReplacePixels(bitmap, w, h, std::move(pixels));
}
