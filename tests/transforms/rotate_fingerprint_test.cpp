// Rotation gives the same numbers and pixels on every machine: fingerprints
// of thousands of angles, and, where the processor has them, the extended
// types' own results as the reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "raster/bitmap.h"
#include "transforms/rotate.h"
#include "transforms/rotate_numbers.h"
#include "tests/transforms/extended_reference.h"
#include "tests/transforms/rotation_pixels.h"

namespace {

// FNV-1a of the bytes given, a fingerprint of many results at once.
class Fnv {
 public:
  void Add(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3;
  }
  template <typename T>
  void Add(const T& value) {
    Add(&value, sizeof value);
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325;
};

// The whole angles whose numbers are checked, and the picture and angles
// whose pixels are.
constexpr int kNumberAngles = 3600;
void MakeFingerprintSource(TBitmap& source) {
  source.Reset(61, 37, PixelLayout::Rgb24(), {});
  for (std::int32_t y = 0; y < 37; ++y) {
    std::uint8_t* row = source.Row(y);
    for (std::size_t i = 0; i < 3 * 61; ++i)
      row[i] = static_cast<std::uint8_t>((i * 131 + static_cast<std::size_t>(y) * 71) >> 2);
  }
}
std::vector<double> PixelAngles() {
  std::vector<double> angles;
  for (int a = -720; a <= 720; ++a) angles.push_back(a);
  for (double a : {3599.0, -3599.0, 1000001.0, 123.4, -0.5, double{INT32_MAX}, double{INT32_MIN}}) angles.push_back(a);
  return angles;
}

std::uint64_t NumbersFingerprint() {
  Fnv f;
  for (int angle = -kNumberAngles; angle <= kNumberAngles; ++angle) {
    const double r1 = CornerRadians(angle), r2 = TurnBackRadians(angle);
    const SinCos a = SinAndCos(r1), b = SinAndCos(r2);
    for (double d : {r1, r2, a.Sin, a.Cos, b.Sin, b.Cos}) f.Add(d);
    for (const TPoint& p : RotateCorners(TRect{0, 0, 722, 527}, TPoint{0, 0}, angle)) {
      f.Add(p.X);
      f.Add(p.Y);
    }
  }
  return f.Value();
}

std::uint64_t PixelsFingerprint() {
  TBitmap source;
  MakeFingerprintSource(source);
  Fnv f;
  for (double angle : PixelAngles()) {
    TBitmap b;
    b.Assign(source);
    RotateBitmap(b, kMargin, angle);
    f.Add(b.Width());
    f.Add(b.Height());
    for (std::int32_t y = 0; y < b.Height(); ++y) f.Add(b.Row(y), 3 * static_cast<std::size_t>(b.Width()));
  }
  return f.Value();
}

using extended_reference::Reference;

// The first of an angle's numbers that differs from the extended type's, or "".
std::string NumbersDifference(int angle) {
  std::ostringstream s;
  s.precision(17);
  const double r1 = CornerRadians(angle), r2 = TurnBackRadians(angle);
  if (r1 != Reference::CornerRadians(angle))
    s << "corner radians " << r1 << ", want " << Reference::CornerRadians(angle);
  else if (r2 != Reference::TurnBackRadians(angle))
    s << "turn-back radians " << r2 << ", want " << Reference::TurnBackRadians(angle);
  if (!s.str().empty()) return s.str();
  for (double r : {r1, r2}) {
    const SinCos got = SinAndCos(r), want = Reference::SinAndCos(r);
    if (got.Sin != want.Sin || got.Cos != want.Cos) {
      s << "sine and cosine of " << r << ": " << got.Sin << ", " << got.Cos << ", want " << want.Sin << ", "
        << want.Cos;
      return s.str();
    }
  }
  const TRect rect{0, 0, 722, 527};
  const Corners got = RotateCorners(rect, TPoint{0, 0}, angle),
                want = Reference::RotateCorners(rect, TPoint{0, 0}, angle);
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      s << "corner " << i << " (" << got[i].X << ", " << got[i].Y << "), want (" << want[i].X << ", " << want[i].Y
        << ")";
      return s.str();
    }
  }
  return "";
}

// The turn by angle with every number formed in the extended type: the
// plain definition, on the reference's numbers.
Pixels ExtendedRotation(const TBitmap& source, double angle) {
  if (!IsGeneralAngle(angle)) return PlainRotation(source, angle);
  const std::int32_t w = source.Width(), h = source.Height();
  const TRect bounds = CornerBounds(Reference::RotateCorners(TRect{0, 0, w, h}, TPoint{0, 0}, angle));
  const SinCos sc = Reference::SinAndCos(Reference::TurnBackRadians(angle));
  Pixels p{static_cast<std::int32_t>(bounds.Width()), static_cast<std::int32_t>(bounds.Height()), {}};
  for (std::int32_t y = 0; y < p.Height; ++y) {
    for (std::int32_t x = 0; x < p.Width; ++x) {
      const std::int64_t u = std::int64_t{bounds.Left} + x, v = std::int64_t{bounds.Top} + y;
      const std::int32_t sx = Reference::RoundedSumOfProducts(u, sc.Cos, -v, sc.Sin);
      const std::int32_t sy = Reference::RoundedSumOfProducts(u, sc.Sin, v, sc.Cos);
      const bool inside = sx > -1 && sx < w && sy > -1 && sy < h;
      p.Colours.push_back(inside ? source.GetPixel(sx, sy) : kMargin);
    }
  }
  return p;
}

// The numbers of every whole angle from -3600 to 3600 and the pixels of a
// small picture turned by every whole angle from -720 to 720 and a few
// others must be those of the 80-bit extended type that the rotation used
// to compute with on x86-64, on every machine. Where the machine has that
// type they are computed with it, and a failure names the first angle and
// the value or pixel that differs; elsewhere they are held as fingerprints
// taken there.
TEST(RotateBitmap, SameNumbersAndPixelsOnEveryMachine) {
  if (!extended_reference::kHasExtendedType) {
    EXPECT_EQ(NumbersFingerprint(), 0xf374cf74bdf65cbbu);
    EXPECT_EQ(PixelsFingerprint(), 0x2e5dfce68e833137u);
    return;
  }
  for (int angle = -kNumberAngles; angle <= kNumberAngles; ++angle) {
    const std::string difference = NumbersDifference(angle);
    ASSERT_EQ(difference, "") << "angle " << angle;
  }
  TBitmap source;
  MakeFingerprintSource(source);
  for (double angle : PixelAngles()) {
    TBitmap b;
    b.Assign(source);
    RotateBitmap(b, kMargin, angle);
    ASSERT_EQ(Difference(ExtendedRotation(source, angle), PixelsOf(b)), "") << "angle " << angle;
  }
}

// The fingerprints themselves, where they were taken: the constants that
// the machines without the extended type are held to.
TEST(RotateBitmap, FingerprintsAreTheExtendedTypesOnX86) {
  if (!extended_reference::kHasExtendedType) GTEST_SKIP() << "no 80-bit extended type on this machine";
  EXPECT_EQ(NumbersFingerprint(), 0xf374cf74bdf65cbbu);
  EXPECT_EQ(PixelsFingerprint(), 0x2e5dfce68e833137u);
}

}  // namespace
