#include "transforms/rotate.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/canvas.h"
#include "platform/exceptions.h"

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

void CopyPixel(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 3); }

// 90: result (i, y) = source (y, H - 1 - i); 270: result (i, y) = source (W - 1 - y, i).
void RotateQuarter(TBitmap& bitmap, bool clockwise) {
  TBitmap workingCopy;
  workingCopy.Assign(bitmap);
  const std::int32_t w = workingCopy.Width(), h = workingCopy.Height();
  // Both sides at once: width first and then height, one at a time, would
  // pass through H x H pixels, which for a tall thin picture is far more
  // memory than either the picture or its result needs.
  bitmap.SetSize(h, w);
  if (w == 0 || h == 0) return;
  for (std::int32_t y = 0; y < w; ++y) {
    std::uint8_t* out = bitmap.ScanLine(y);
    const std::int32_t sx = clockwise ? y : w - 1 - y;
    for (std::int32_t i = 0; i < h; ++i) {
      CopyPixel(out + 3 * std::size_t(i), workingCopy.ScanLine(clockwise ? h - 1 - i : i) + 3 * std::size_t(sx));
    }
  }
}

// result (x, y) = source (W - 1 - x, H - 1 - y).
void RotateHalf(TBitmap& bitmap) {
  TBitmap workingCopy;
  workingCopy.Assign(bitmap);
  const std::int32_t w = workingCopy.Width(), h = workingCopy.Height();
  if (w == 0) return;
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* out = bitmap.ScanLine(y);
    const std::uint8_t* in = workingCopy.ScanLine(h - 1 - y);
    for (std::int32_t x = 0; x < w; ++x) CopyPixel(out + 3 * std::size_t(x), in + 3 * std::size_t(w - 1 - x));
  }
}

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

void RotateAnyAngle(TBitmap& bitmap, TColor marginColour, double angle) {
  TBitmap workingCopy;
  workingCopy.Assign(bitmap);
  const std::int32_t srcW = workingCopy.Width(), srcH = workingCopy.Height();
  const TSinCos sc = SinAndCos(TurnBackRadians(angle));
  TRect bounds = CornerBounds(RotateCorners(TRect{0, 0, srcW, srcH}, TPoint{0, 0}, angle));
  // A picture without pixels stays without pixels, rather than turning into
  // a block of margin.
  if (srcW == 0 || srcH == 0) bounds = TRect{};
  if (bounds.Width() > INT32_MAX || bounds.Height() > INT32_MAX) {
    throw EOutOfMemory(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels")
                           .arg(bounds.Width())
                           .arg(bounds.Height()));
  }
  bitmap.SetSize(static_cast<std::int32_t>(bounds.Width()), static_cast<std::int32_t>(bounds.Height()));
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Color = marginColour;
  canvas.FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* out = bitmap.ScanLine(y);
    const long double v = std::int64_t{y} + bounds.Top;
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const long double u = std::int64_t{bounds.Left} + x;
      const std::int32_t sx = RoundToInt(u * sc.Cos - v * sc.Sin);
      const std::int32_t sy = RoundToInt(u * sc.Sin + v * sc.Cos);
      if (sx > -1 && sx < srcW && sy > -1 && sy < srcH) {
        CopyPixel(out + 3 * std::size_t(x), workingCopy.ScanLine(sy) + 3 * std::size_t(sx));
      }
    }
  }
}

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
}
