#include "transforms/rotate_numbers.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "transforms/rotate.h"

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

}  // namespace

std::int32_t RoundedSumOfProducts(std::int64_t a, double b, std::int64_t c, double d) {
  return RoundToInt(static_cast<long double>(a) * b + static_cast<long double>(c) * d);
}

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

