// The rotation's numbers as the 80-bit extended type forms them, on machines
// that have that type (x86-64): the reference the portable arithmetic must
// give bit for bit, and a turn of a whole picture computed with it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "raster/types.h"
#include "transforms/rotate.h"

namespace extended_reference {

inline constexpr bool kHasExtendedType = std::numeric_limits<long double>::digits == 64;

struct Reference {
  static constexpr long double kPiOver180 = 0.017453292519943295769L;
  static constexpr long double kPi = 3.14159265358979323851L;

  static double CornerRadians(double angle) { return static_cast<double>(angle * kPiOver180); }
  static double TurnBackRadians(double angle) {
    return static_cast<double>((-static_cast<long double>(angle) * kPi) / 180);
  }
  static SinCos SinAndCos(double x) {
    const long double r = x;
    return SinCos{static_cast<double>(std::sin(r)), static_cast<double>(std::cos(r))};
  }
  static std::int32_t Round(long double value) {
    const long double r = std::nearbyint(value);
    if (!(r >= static_cast<long double>(INT32_MIN))) return INT32_MIN;
    if (r > static_cast<long double>(INT32_MAX)) return INT32_MAX;
    return static_cast<std::int32_t>(r);
  }
  // a x b + c x d, each product and the sum in the extended type, rounded.
  static std::int32_t RoundedSumOfProducts(std::int64_t a, double b, std::int64_t c, double d) {
    return Round(static_cast<long double>(a) * b + static_cast<long double>(c) * d);
  }
  static TPoint RotatePoint(std::int32_t x, std::int32_t y, TPoint centre, SinCos sc) {
    const std::int64_t dx = std::int64_t{x} - centre.X, dy = std::int64_t{y} - centre.Y;
    auto clamp = [](std::int64_t v) {
      return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    return TPoint{clamp(std::int64_t{RoundedSumOfProducts(dx, sc.Cos, -dy, sc.Sin)} + centre.X),
                  clamp(std::int64_t{RoundedSumOfProducts(dx, sc.Sin, dy, sc.Cos)} + centre.Y)};
  }
  static Corners RotateCorners(const TRect& rect, TPoint centre, double angle) {
    const SinCos sc = SinAndCos(CornerRadians(angle));
    return Corners{RotatePoint(rect.Left, rect.Top, centre, sc), RotatePoint(rect.Right, rect.Top, centre, sc),
                   RotatePoint(rect.Right, rect.Bottom, centre, sc), RotatePoint(rect.Left, rect.Bottom, centre, sc)};
  }
};

}  // namespace extended_reference
