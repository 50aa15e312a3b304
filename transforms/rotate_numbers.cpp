#include "transforms/rotate_numbers.h"

// MPFR declares its intmax_t functions only after <cstdint>.
#include <cstdint>

#include <mpfr.h>

#include "transforms/extended.h"
#include "transforms/rotate.h"

namespace {

// pi/180 = 0.017453292519943295769 and pi = 3.14159265358979323851, each
// to the nearest number with a 64-bit significand: significand x 2^exponent.
constexpr std::uint64_t kPiOver180Significand = 0x8efa351294e9c8ae;
constexpr std::intmax_t kPiOver180Exponent = -69;
constexpr std::uint64_t kPiSignificand = 0xc90fdaa22168c235;
constexpr std::intmax_t kPiExponent = -62;

// An MPFR number of 64-bit precision; every operation on it rounds to
// nearest, halfway to even, as the extended format does, but the same on
// every processor.
class Precise {
 public:
  Precise() { mpfr_init2(value_, 64); }
  explicit Precise(double x) : Precise() { mpfr_set_d(value_, x, MPFR_RNDN); }  // exact
  Precise(std::uintmax_t significand, std::intmax_t exponent) : Precise() {
    mpfr_set_uj_2exp(value_, significand, exponent, MPFR_RNDN);
  }
  ~Precise() { mpfr_clear(value_); }
  Precise(const Precise&) = delete;
  Precise& operator=(const Precise&) = delete;

  mpfr_ptr get() { return value_; }
  double ToDouble() const { return mpfr_get_d(value_, MPFR_RNDN); }

 private:
  mpfr_t value_;
};

}  // namespace

std::int32_t RoundedSumOfProducts(std::int64_t a, double b, std::int64_t c, double d) {
  return RoundToInt32(ExtendedSum(ExtendedProduct(a, b), ExtendedProduct(c, d)));
}

double CornerRadians(double angle) {
  Precise r(angle);
  Precise k(kPiOver180Significand, kPiOver180Exponent);
  mpfr_mul(r.get(), r.get(), k.get(), MPFR_RNDN);
  return r.ToDouble();
}

double TurnBackRadians(double angle) {
  Precise r(-angle);
  Precise pi(kPiSignificand, kPiExponent);
  mpfr_mul(r.get(), r.get(), pi.get(), MPFR_RNDN);
  mpfr_div_ui(r.get(), r.get(), 180, MPFR_RNDN);
  return r.ToDouble();
}

// MPFR rounds sine and cosine correctly, each to 64 bits, then to a double.
SinCos SinAndCos(double x) {
  Precise r(x), s, c;
  mpfr_sin_cos(s.get(), c.get(), r.get(), MPFR_RNDN);
  return SinCos{s.ToDouble(), c.ToDouble()};
}

std::int32_t IntMin(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
std::int32_t IntMax(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

// The turned offsets can pass 32 bits before the centre is added back;
// the sum saturates to 32 bits, as each rounding does.
TPoint RotatePoint(std::int32_t x, std::int32_t y, TPoint centre, SinCos sc) {
  const std::int64_t dx = std::int64_t{x} - centre.X, dy = std::int64_t{y} - centre.Y;
  auto clamp = [](std::int64_t v) {
    return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  };
  return TPoint{clamp(std::int64_t{RoundedSumOfProducts(dx, sc.Cos, -dy, sc.Sin)} + centre.X),
                clamp(std::int64_t{RoundedSumOfProducts(dx, sc.Sin, dy, sc.Cos)} + centre.Y)};
}

Corners RotateCorners(const TRect& rect, TPoint centre, double angle) {
  const SinCos sc = SinAndCos(CornerRadians(angle));
  return Corners{RotatePoint(rect.Left, rect.Top, centre, sc), RotatePoint(rect.Right, rect.Top, centre, sc),
                 RotatePoint(rect.Right, rect.Bottom, centre, sc), RotatePoint(rect.Left, rect.Bottom, centre, sc)};
}

TRect CornerBounds(const Corners& p) {
  return TRect{
      IntMin(IntMin(p[0].X, p[1].X), IntMin(p[2].X, p[3].X)), IntMin(IntMin(p[0].Y, p[1].Y), IntMin(p[2].Y, p[3].Y)),
      IntMax(IntMax(p[0].X, p[1].X), IntMax(p[2].X, p[3].X)), IntMax(IntMax(p[0].Y, p[1].Y), IntMax(p[2].Y, p[3].Y))};
}
