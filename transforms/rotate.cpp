#include "transforms/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "raster/canvas.h"
#include "raster/exceptions.h"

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

enum class TWay { None, Quarter, Half, AnyAngle };

TWay ChooseWay(double angle) {
  const double whole = std::trunc(angle);
  if (angle - whole != 0) return TWay::AnyAngle;
  // Whole angles beyond 32 bits are none of the special values.
  if (whole < INT32_MIN || whole > INT32_MAX) return TWay::AnyAngle;
  switch (static_cast<std::int32_t>(whole)) {
    case -360: case 0: case 360: case 720: return TWay::None;
    case 90: case 270: return TWay::Quarter;
    case 180: return TWay::Half;
    default: return TWay::AnyAngle;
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
struct TRows {
  std::uint8_t* First;
  std::size_t Stride;
  std::uint8_t* operator[](std::int64_t y) const { return First + std::size_t(y) * Stride; }
};

// Scratch room for one block, rows packed, with the one byte of slack that
// CopyPixels reads past the last pixel.
using TBlockBuffer = std::vector<std::uint8_t>;
TBlockBuffer NewBlockBuffer() { return TBlockBuffer(3 * std::size_t(kBlock) * kBlock + 1); }

void ReadBlock(const TRows& rows, const TRect& block, TBlockBuffer& buffer) {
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
void WriteTurned(const TBlockBuffer& buffer, const TRect& block, std::int32_t w, std::int32_t h, bool clockwise,
                 const TRows& result) {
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

// A zeroed 24-bit pixel store for a w x h result, or EOutOfMemory.
std::vector<std::uint8_t> NewPixels(std::int64_t w, std::int64_t h) {
  CheckBitmapSize(w, h, 24);
  try {
    return std::vector<std::uint8_t>(TBitmap::StrideFor(static_cast<std::int32_t>(w), 24) * std::size_t(h));
  } catch (const std::bad_alloc&) {
    ThrowPictureTooLarge(w, h);
  }
}

void Replace(TBitmap& bitmap, std::int64_t w, std::int64_t h, std::vector<std::uint8_t> pixels) {
  bitmap.Reset(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), bitmap.Layout(), std::move(pixels));
  bitmap.Changed(TRect{0, 0, bitmap.Width(), bitmap.Height()});
}

// A square turns in place, block by block: the blocks of the quarter
// [0, ceil(N/2)) x [0, floor(N/2)) and the three places each is turned to
// cover every pixel but the fixed centre exactly once. The four blocks of a
// set are moved round with two buffers.
void TurnSquareInPlace(TBitmap& bitmap, bool clockwise) {
  const std::int32_t n = bitmap.Width();
  const TRows rows{bitmap.Row(0), bitmap.Stride()};
  TBlockBuffer held = NewBlockBuffer(), next = NewBlockBuffer();
  const std::int32_t columns = (n + 1) / 2, lines = n / 2;
  for (std::int32_t top = 0; top < lines; top += kBlock) {
    for (std::int32_t left = 0; left < columns; left += kBlock) {
      TRect block{left, top, std::min(left + kBlock, columns), std::min(top + kBlock, lines)};
      ReadBlock(rows, block, held);
      for (int step = 0; step < 4; ++step) {
        const TRect to = TurnedBlock(block, n, n, clockwise);
        if (step < 3) ReadBlock(rows, to, next);
        WriteTurned(held, block, n, n, clockwise, rows);
        held.swap(next);
        block = to;
      }
    }
  }
  bitmap.Changed(TRect{0, 0, n, n});
}

// 90 and 270 degrees. Another shape needs a store of its own, made at its
// final size in one step: setting the width and then the height would pass
// through H x H pixels, which for a tall thin picture (1 x 100000) is far
// more than the picture or its result and fails. The source is read block by
// block from the picture's own pixels until the new ones replace them.
void RotateQuarter(TBitmap& bitmap, bool clockwise) {
  const std::int32_t w = bitmap.Width(), h = bitmap.Height();
  if (w == 0 || h == 0) {
    bitmap.SetSize(h, w);
    return;
  }
  if (w == h) return TurnSquareInPlace(bitmap, clockwise);
  std::vector<std::uint8_t> pixels = NewPixels(h, w);
  const TRows source{bitmap.Row(0), bitmap.Stride()};
  const TRows result{pixels.data(), TBitmap::StrideFor(h, 24)};
  TBlockBuffer buffer = NewBlockBuffer();
  for (std::int32_t left = 0; left < w; left += kBlock) {
    for (std::int32_t top = 0; top < h; top += kBlock) {
      const TRect block{left, top, std::min(left + kBlock, w), std::min(top + kBlock, h)};
      ReadBlock(source, block, buffer);
      WriteTurned(buffer, block, w, h, clockwise, result);
    }
  }
  Replace(bitmap, h, w, std::move(pixels));
}

// result (x, y) = source (W - 1 - x, H - 1 - y), in place: rows y and
// H - 1 - y trade places, each reversed, through one row of scratch.
void RotateHalf(TBitmap& bitmap) {
  const std::int32_t w = bitmap.Width(), h = bitmap.Height();
  if (w == 0 || h == 0) return;
  std::vector<std::uint8_t> held(3 * std::size_t(w) + 1);
  for (std::int32_t y = 0; y < (h + 1) / 2; ++y) {
    std::uint8_t* top = bitmap.Row(y);
    std::uint8_t* bottom = bitmap.Row(h - 1 - y);
    std::memcpy(held.data(), top, 3 * std::size_t(w));
    if (bottom != top) ReverseRow(top, bottom, w);
    ReverseRow(bottom, held.data(), w);
  }
  bitmap.Changed(TRect{0, 0, w, h});
}

// The rounded value of a x b - c x d for one result pixel, formed as the
// definition forms it: extended precision, halfway to even.
std::int32_t ExactRound(std::int64_t a, double b, std::int64_t c, double d) {
  return RoundToInt(static_cast<long double>(a) * b - static_cast<long double>(c) * d);
}

constexpr double kRoundingShift = 0x1.8p52;  // adding it rounds |x| < 2^51 to an integer

}  // namespace

double CornerRadians(double angle) { return static_cast<double>(angle * kPiOver180); }

double TurnBackRadians(double angle) { return static_cast<double>((-static_cast<long double>(angle) * kPi) / 180); }

TSinCos SinAndCos(double x) {
  const long double r = x;
  return TSinCos{static_cast<double>(std::sin(r)), static_cast<double>(std::cos(r))};
}

std::int32_t IntMin(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
std::int32_t IntMax(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

TPoint RotatePoint(std::int32_t x, std::int32_t y, TPoint centre, TSinCos sc) {
  const long double dx = std::int64_t{x} - centre.X, dy = std::int64_t{y} - centre.Y;
  const std::int64_t rx = std::int64_t{RoundToInt(dx * sc.Cos - dy * sc.Sin)} + centre.X;
  const std::int64_t ry = std::int64_t{RoundToInt(dx * sc.Sin + dy * sc.Cos)} + centre.Y;
  return TPoint{RoundToInt(rx), RoundToInt(ry)};
}

TCorners RotateCorners(const TRect& rect, TPoint centre, double angle) {
  const TSinCos sc = SinAndCos(CornerRadians(angle));
  return TCorners{RotatePoint(rect.Left, rect.Top, centre, sc), RotatePoint(rect.Right, rect.Top, centre, sc),
                  RotatePoint(rect.Right, rect.Bottom, centre, sc), RotatePoint(rect.Left, rect.Bottom, centre, sc)};
}

TRect CornerBounds(const TCorners& p) {
  return TRect{IntMin(IntMin(p[0].X, p[1].X), IntMin(p[2].X, p[3].X)),
               IntMin(IntMin(p[0].Y, p[1].Y), IntMin(p[2].Y, p[3].Y)),
               IntMax(IntMax(p[0].X, p[1].X), IntMax(p[2].X, p[3].X)),
               IntMax(IntMax(p[0].Y, p[1].Y), IntMax(p[2].Y, p[3].Y))};
}

// Each result pixel (x, y) stands for the point (u, v) = (L + x, T + y) of
// the turned plane and takes the source pixel
//   sx = round(u C - v S), sy = round(u S + v C),
// (S, C) the sine and cosine of the turn back, each value formed in extended
// precision and rounded halfway to even. The loop forms the two values in
// doubles and uses the extended formula only where that cannot decide.
//
// Why the double value decides elsewhere. Let t = u C - v S exactly, with
// |u| <= U and |v| <= V, and |C|, |S| <= 1. The extended value rounds two
// products and a difference, each with relative error at most 2^-64:
// |e - t| <= 2 (U + V) 2^-64 (1 + 2^-64). The double value likewise, with
// 2^-53: |a - t| <= 2 (U + V) 2^-53 (1 + 2^-53) (less with a fused
// multiply-add). So |a - e| < (U + V) 2^-50 =: eps. Let r be a rounded to the
// nearest integer; when |a - r| < 1/2 - eps, then |e - r| < 1/2 and e rounds
// to r as well, whatever way its halfway cases go. Otherwise the extended
// formula decides. Here U + V <= 2^32, so eps <= 2^-18, and the rounding by
// kRoundingShift is exact since |a| < 2^33.
void RotateAnyAngle(TBitmap& bitmap, TColor marginColour, double angle) {
  const std::int32_t srcW = bitmap.Width(), srcH = bitmap.Height();
  const TSinCos sc = SinAndCos(TurnBackRadians(angle));
  TRect bounds = CornerBounds(RotateCorners(TRect{0, 0, srcW, srcH}, TPoint{0, 0}, angle));
  // A picture without pixels stays without pixels, rather than turning into
  // a block of margin.
  if (srcW == 0 || srcH == 0) bounds = TRect{};
  const std::int64_t w = bounds.Width(), h = bounds.Height();
  std::vector<std::uint8_t> pixels = NewPixels(w, h);
  bitmap.Canvas().Brush.Color = marginColour;
  const std::uint32_t raw = bitmap.Encode(marginColour);
  const std::uint8_t margin[3] = {std::uint8_t(raw), std::uint8_t(raw >> 8), std::uint8_t(raw >> 16)};
  const TRows source{srcH > 0 ? bitmap.Row(0) : nullptr, bitmap.Stride()};
  const TRows result{pixels.data(), TBitmap::StrideFor(static_cast<std::int32_t>(w), 24)};
  const double maxU = static_cast<double>(std::max(std::abs(std::int64_t{bounds.Left}), std::abs(std::int64_t{bounds.Right})));
  for (std::int64_t y = 0; y < h; ++y) {
    const std::int64_t v = bounds.Top + y;
    const double vS = static_cast<double>(v) * sc.Sin, vC = static_cast<double>(v) * sc.Cos;
    const double undecided = 0.5 - (maxU + static_cast<double>(std::abs(v))) * 0x1p-50;
    std::uint8_t* out = result[y];
    for (std::int64_t x = 0; x < w; ++x, out += 3) {
      const std::int64_t u = bounds.Left + x;
      const double ax = static_cast<double>(u) * sc.Cos - vS;
      const double ay = static_cast<double>(u) * sc.Sin + vC;
      const double rx = (ax + kRoundingShift) - kRoundingShift;
      const double ry = (ay + kRoundingShift) - kRoundingShift;
      std::int64_t sx = static_cast<std::int64_t>(rx), sy = static_cast<std::int64_t>(ry);
      if (std::abs(ax - rx) >= undecided) sx = ExactRound(u, sc.Cos, v, sc.Sin);
      if (std::abs(ay - ry) >= undecided) sy = ExactRound(u, sc.Sin, -v, sc.Cos);
      const bool inside = sx >= 0 && sx < srcW && sy >= 0 && sy < srcH;
      std::memcpy(out, inside ? source[sy] + 3 * sx : margin, 3);
    }
  }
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
    case TWay::None: break;
    case TWay::Quarter: RotateQuarter(bitmap, angle == 90); break;
    case TWay::Half: RotateHalf(bitmap); break;
    case TWay::AnyAngle: RotateAnyAngle(bitmap, marginColour, angle); break;
  }
  bitmap.Traits().SpareColourTable.clear();  // a turned picture is no longer the file's
}
