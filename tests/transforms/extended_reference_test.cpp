// The rotation's portable arithmetic against the 80-bit extended type that
// it replaces, where the machine has that type (x86-64): every rounding step
// on random, halfway and near-halfway values and at the ends of the ranges,
// and the radians, sines and cosines of whole and other angles.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "transforms/extended.h"
#include "transforms/rotate.h"
#include "transforms/rotate_numbers.h"
#include "tests/transforms/extended_reference.h"

namespace {

using extended_reference::kHasExtendedType;
using extended_reference::Reference;

// The extended value as the portable type holds it; zero without a sign.
Extended FromLongDouble(long double x) {
  if (x == 0) return Extended{};
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(x), &exponent);
  return Extended{x < 0, static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
}

long double ToLongDouble(const Extended& x) {
  const long double m = std::ldexp(static_cast<long double>(x.Significand), x.Exponent);
  return x.Negative ? -m : m;
}

std::string Show(long double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", x);
  return text;
}

// Counts the inputs of one step and the ones that differ, keeping the first
// few of those to show.
struct Tally {
  explicit Tally(const char* step) : Step(step) {}

  const char* Step;
  std::int64_t Inputs = 0;
  std::int64_t Differ = 0;
  std::vector<std::string> Examples;

  void Check(bool same, const std::string& what) {
    ++Inputs;
    if (same) return;
    ++Differ;
    if (Examples.size() < 5) Examples.push_back(what);
  }
  void Print() const {
    std::printf("  %-44s %10lld inputs %6lld differ%s\n", Step, static_cast<long long>(Inputs),
                static_cast<long long>(Differ), Examples.empty() ? "" : ", for example:");
    for (const std::string& e : Examples) std::printf("      %s\n", e.c_str());
  }
};

class ExtendedReference : public testing::Test {
 protected:
  void SetUp() override {
    if (!kHasExtendedType) GTEST_SKIP() << "no 80-bit extended type on this machine to compare with";
  }

  std::mt19937_64 random_{20261224};

  // A finite double of any exponent, subnormals included.
  double AnyDouble() {
    for (;;) {
      const std::uint64_t bits = random_();
      if (((bits >> 52) & 0x7FF) == 0x7FF) continue;
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
  }
  // An integer of a random bit length, either sign.
  std::int64_t AnyInteger(int maxBits = 63) {
    const int bits = static_cast<int>(random_() % static_cast<std::uint64_t>(maxBits + 1));
    const std::int64_t magnitude = bits == 0 ? 0 : static_cast<std::int64_t>(random_() >> (64 - bits));
    return random_() & 1 ? -magnitude : magnitude;
  }
  // An odd number of exactly the given bits.
  std::uint64_t Odd(int bits) {
    if (bits == 1) return 1;
    return (random_() >> (65 - bits)) | (std::uint64_t{1} << (bits - 1)) | 1;
  }

  void CheckProduct(Tally& t, std::int64_t a, double b) {
    const long double want = static_cast<long double>(a) * b;
    t.Check(ExtendedProduct(a, b) == FromLongDouble(want), std::to_string(a) + " x " + Show(b) + " = " + Show(want) +
                                                               ", got " + Show(ToLongDouble(ExtendedProduct(a, b))));
  }
  void CheckSum(Tally& t, long double p, long double q) {
    const long double want = p + q;
    const Extended got = ExtendedSum(FromLongDouble(p), FromLongDouble(q));
    t.Check(got == FromLongDouble(want),
            Show(p) + " + " + Show(q) + " = " + Show(want) + ", got " + Show(ToLongDouble(got)));
  }
  void CheckRound(Tally& t, long double x) {
    t.Check(RoundToInt32(FromLongDouble(x)) == Reference::Round(x), "round " + Show(x));
  }
};

TEST_F(ExtendedReference, ProductsRoundAsTheExtendedType) {
  Tally random{"product, random"}, halfway{"product, halfway and next to it"}, ends{"product, ends of the ranges"};
  for (int i = 0; i < 2000000; ++i) CheckProduct(random, AnyInteger(), AnyDouble());
  // An odd integer of k bits times an odd double significand of j bits has
  // k + j - 1 or k + j bits: with 65 it is exactly halfway between two
  // 64-bit values, with 66 a quarter from one; one more or less moves off.
  for (int i = 0; i < 1000000; ++i) {
    const int k = 13 + static_cast<int>(random_() % 50);
    const int j = std::min(53, 66 - k + static_cast<int>(random_() % 2));
    const auto a = static_cast<std::int64_t>(Odd(k) + (random_() % 3) - 1);
    const double b = std::ldexp(static_cast<double>(Odd(j)), static_cast<int>(random_() % 200) - 100);
    CheckProduct(halfway, random_() & 1 ? -a : a, random_() & 1 ? -b : b);
  }
  const std::int64_t integers[] = {
      0,         1,         -1,           INT32_MIN, INT32_MAX, std::int64_t{INT32_MIN} * 2, std::int64_t{1} << 32,
      INT64_MAX, INT64_MIN, INT64_MIN + 1};
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            -0.5,
                            0.8660254037844386,
                            DBL_MIN,
                            -DBL_MIN,
                            DBL_TRUE_MIN,
                            -DBL_TRUE_MIN,
                            std::nextafter(DBL_MIN, 0.0),
                            DBL_MAX,
                            -DBL_MAX,
                            6.123233995736766e-17};
  for (std::int64_t a : integers) {
    for (double b : doubles) CheckProduct(ends, a, b);
  }
  for (const Tally* t : {&random, &halfway, &ends}) {
    t->Print();
    EXPECT_EQ(t->Differ, 0) << t->Step;
  }
}

TEST_F(ExtendedReference, SumsRoundAsTheExtendedType) {
  Tally random{"sum, random products"}, apart{"sum, exponents 0 to 140 apart"}, halfway{"sum, halfway and next to it"};
  for (int i = 0; i < 2000000; ++i) {
    CheckSum(random, static_cast<long double>(AnyInteger(33)) * AnyDouble(),
             static_cast<long double>(AnyInteger(33)) * AnyDouble());
  }
  std::uniform_int_distribution<int> gap(0, 140);
  for (int i = 0; i < 1000000; ++i) {
    const long double p = static_cast<long double>(AnyInteger()) * std::ldexp(1.0 + (random_() >> 12) * 0x1p-52, 0);
    const long double q = std::ldexp(static_cast<long double>(AnyInteger()), -gap(random_));
    CheckSum(apart, p, q);
  }
  // p a 64-bit significand at 2^0 .. 2^63; q half its last place, exactly
  // or a little off either way, with either sign.
  for (int i = 0; i < 1000000; ++i) {
    const long double p =
        std::ldexp(static_cast<long double>(random_() | (std::uint64_t{1} << 63)), -static_cast<int>(random_() % 64));
    int e = 0;
    std::frexp(p, &e);
    const int offBits = static_cast<int>(random_() % 80);
    long double q = std::ldexp(1.0L, e - 65);
    if (offBits < 70) q += (random_() & 1 ? 1 : -1) * std::ldexp(1.0L, e - 66 - offBits);
    CheckSum(halfway, random_() & 1 ? -p : p, random_() & 1 ? -q : q);
  }
  for (const Tally* t : {&random, &apart, &halfway}) {
    t->Print();
    EXPECT_EQ(t->Differ, 0) << t->Step;
  }
}

TEST_F(ExtendedReference, RoundingToAnIntegerAsTheExtendedType) {
  Tally random{"round to integer, random"}, halfway{"round to integer, halfway and next to it"},
      ends{"round to integer, ends of the ranges"};
  for (int i = 0; i < 1000000; ++i) {
    CheckRound(random, std::ldexp(static_cast<long double>(AnyInteger()), -static_cast<int>(random_() % 96)));
  }
  std::uniform_int_distribution<std::int64_t> whole(-(std::int64_t{1} << 32), std::int64_t{1} << 32);
  for (int i = 0; i < 1000000; ++i) {
    const long double h = static_cast<long double>(whole(random_)) + 0.5L;
    for (long double x : {h, std::nextafter(h, 0.0L), std::nextafter(h, 1e30L), std::nextafter(h, -1e30L)}) {
      CheckRound(halfway, x);
    }
  }
  const long double ends_[] = {0.5L,
                               -0.5L,
                               1.5L,
                               -1.5L,
                               2.5L,
                               INT32_MAX,
                               INT32_MIN,
                               INT32_MAX + 0.5L,
                               INT32_MIN - 0.5L,
                               INT32_MAX + 0.49L,
                               INT32_MIN - 0.51L,
                               0x1p62L,
                               -0x1p63L,
                               std::ldexp(1.0L, -64),
                               std::ldexp(1.0L, -65),
                               DBL_TRUE_MIN,
                               -DBL_TRUE_MIN,
                               std::nextafter(0.5L, 0.0L),
                               std::nextafter(0.5L, 1.0L),
                               LDBL_MAX,
                               -LDBL_MAX};
  for (long double x : ends_) CheckRound(ends, x);
  for (const Tally* t : {&random, &halfway, &ends}) {
    t->Print();
    EXPECT_EQ(t->Differ, 0) << t->Step;
  }
}

// Whole angles from -3600 to 3600, and their tenths, must give the 80-bit
// type's numbers. Elsewhere a few sines and cosines differ, and only those:
// the C library's extended sine and cosine are not always correctly rounded,
// and where one is a last bit off and that bit decides the double, MPFR's
// correctly rounded value gives the other neighbour.
TEST_F(ExtendedReference, RadiansSinesAndCosinesOfAngles) {
  struct Range {
    const char* Name;
    std::vector<double> Angles;
    bool MustAgree;
  };
  std::vector<Range> ranges;
  ranges.push_back({"whole angles -3600 .. 3600", {}, true});
  for (int a = -3600; a <= 3600; ++a) ranges.back().Angles.push_back(a);
  ranges.push_back({"whole angles 3601 .. 100000", {}, false});
  for (int a = 3601; a <= 100000; ++a) {
    ranges.back().Angles.push_back(a);
    ranges.back().Angles.push_back(-a);
  }
  ranges.push_back({"tenths -3600 .. 3600", {}, true});
  for (int a = -36000; a <= 36000; ++a) ranges.back().Angles.push_back(a / 10.0);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const auto& [name, low, high] :
       {std::tuple{"random |angle| 0.1 .. 3600", -1.0, std::log10(3600.0)},
        std::tuple{"random 3600 .. 1e4", std::log10(3600.0), 4.0}, std::tuple{"random 1e4 .. 1e9", 4.0, 9.0},
        std::tuple{"random 1e9 .. 1e308", 9.0, 308.0}, std::tuple{"random 1e-320 .. 0.1", -320.0, -1.0}}) {
    ranges.push_back({name, {}, false});
    for (int i = 0; i < 200000; ++i) {
      const double magnitude = std::pow(10.0, low + (high - low) * unit(random_));
      ranges.back().Angles.push_back(random_() & 1 ? -magnitude : magnitude);
    }
  }
  ranges.push_back(
      {"ends", {INT32_MIN, INT32_MAX, -DBL_TRUE_MIN, DBL_TRUE_MIN, DBL_MIN, DBL_MAX, -DBL_MAX, 0.0, -0.0}, false});
  std::printf("  %-28s %8s %18s %14s %14s\n", "angles", "count", "corner radians", "turn back", "sin or cos");
  for (const Range& range : ranges) {
    Tally corner{"corner radians"}, back{"turn-back radians"}, sines{"sine or cosine"};
    for (double angle : range.Angles) {
      const double r1 = CornerRadians(angle), r2 = TurnBackRadians(angle);
      const std::string at = "angle " + Show(angle);
      corner.Check(r1 == Reference::CornerRadians(angle), at);
      back.Check(r2 == Reference::TurnBackRadians(angle), at);
      for (double r : {r1, r2}) {
        const SinCos got = SinAndCos(r), want = Reference::SinAndCos(r);
        sines.Check(got.Sin == want.Sin && got.Cos == want.Cos, at + ", radians " + Show(r));
      }
    }
    std::printf("  %-28s %8zu %18lld %14lld %14lld\n", range.Name, range.Angles.size(),
                static_cast<long long>(corner.Differ), static_cast<long long>(back.Differ),
                static_cast<long long>(sines.Differ));
    for (const Tally* t : {&corner, &back, &sines}) {
      for (const std::string& e : t->Examples) std::printf("      %s: %s\n", t->Step, e.c_str());
      if (range.MustAgree) {
        EXPECT_EQ(t->Differ, 0) << range.Name << ": " << t->Step;
      }
    }
  }
}

// The rounded values that pick pixels and corners, over the turn-back pairs
// of every whole angle and offsets up to the largest picture's.
TEST_F(ExtendedReference, RoundedSumsOfProductsOfWholeAngles) {
  Tally t{"round(a x b + c x d), whole angles"};
  std::uniform_int_distribution<std::int64_t> offset(-(std::int64_t{1} << 31), std::int64_t{1} << 31);
  for (int angle = -3600; angle <= 3600; ++angle) {
    for (const SinCos sc : {SinAndCos(TurnBackRadians(angle)), SinAndCos(CornerRadians(angle))}) {
      for (int i = 0; i < 100; ++i) {
        const std::int64_t u = i < 50 ? offset(random_) % 20000 : offset(random_),
                           v = offset(random_) % (i < 50 ? 20000 : INT32_MAX);
        const long double want = static_cast<long double>(u) * sc.Cos - static_cast<long double>(v) * sc.Sin;
        t.Check(RoundedSumOfProducts(u, sc.Cos, -v, sc.Sin) == Reference::Round(want),
                "angle " + std::to_string(angle) + " u " + std::to_string(u) + " v " + std::to_string(v));
      }
    }
  }
  t.Print();
  EXPECT_EQ(t.Differ, 0);
}

}  // namespace
