// Rotation: the numbers behind halfway pixels, the worked examples, the
// pixel permutations of every way, the fast loops against the plain
// definition, and the failures. The fingerprints of every machine are in
// rotate_fingerprint_test.cpp.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"
#include "raster/exceptions.h"
#include "raster/parallel.h"
#include "raster/pixel_memory_for_tests.h"
#include "transforms/rotate.h"
#include "transforms/rotate_numbers.h"
#include "tests/support/address_space.h"
#include "tests/support/bitmap_bytes.h"
#include "tests/transforms/rotation_pixels.h"

namespace {

TEST(RotateNumbers, ThirtyDegreesGiveTheStatedDoubles) {
  EXPECT_EQ(CornerRadians(30), 0.5235987755982989);
  EXPECT_EQ(TurnBackRadians(30), -0.5235987755982989);
  const SinCos corner = SinAndCos(CornerRadians(30));
  EXPECT_EQ(corner.Sin, 0.5);
  EXPECT_EQ(corner.Cos, 0.8660254037844386);
  const SinCos back = SinAndCos(TurnBackRadians(30));
  EXPECT_EQ(back.Sin, -0.5);
  EXPECT_EQ(back.Cos, 0.8660254037844386);
}

// Each product and the sum keep 64 significant bits, neither more nor
// fewer: where the exact value lies just above halfway but its 64-bit
// rounding is halfway, the even neighbour wins.
TEST(RotateNumbers, RoundedSumsOfProductsKeepSixtyFourBits) {
  struct Row {
    std::int64_t a;
    double b;
    std::int64_t c;
    double d;
    std::int32_t want;
  };
  const double fiveSixths = 5.0 / 6.0;  // 3 x this is 2.5 in doubles, above it in 64 bits
  const Row rows[] = {
      {1, 0.5, 0, 0, 0},
      {3, 0.5, 0, 0, 2},
      {-3, 0.5, 0, 0, -2},
      {1, -0.5, 0, 0.25, 0},
      {3, fiveSixths, 0, 0, 3},
      // 1026330674.5 plus 2.4e-11, which is less than half the product's last place.
      {745786219, 0x1.604cdb89cafecp+0, 0, 0, 1026330674},
      // 1026.5 plus 2^-60, which is less than half the sum's last place.
      {2053, 0.5, 1, 0x1p-60, 1026},
      {2053, 0.5, 1, 0x1p-52, 1027},
      {1, 0x0.0000000000001p-1022, 0, 0, 0},  // the smallest subnormal
      {INT32_MAX, 1, 1, 1, INT32_MAX},        // saturates
      {INT32_MIN, 1, -1, 1, INT32_MIN},
      {INT64_MIN, 0.75, INT64_MAX, 0.75, -1},  // the second product, 3 x 2^61 - 0.75, rounds to even
      {INT64_MAX, 1, 0, 0, INT32_MAX},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RoundedSumOfProducts(r.a, r.b, r.c, r.d), r.want) << r.a << " x " << r.b << " + " << r.c << " x " << r.d;
  }
}

TEST(RotateNumbers, IntMinAndIntMaxAtTheEndsOfTheRange) {
  EXPECT_EQ(IntMin(INT32_MIN, INT32_MAX), INT32_MIN);
  EXPECT_EQ(IntMax(INT32_MIN, INT32_MAX), INT32_MAX);
  EXPECT_EQ(IntMin(-3, -3), -3);
}

// Halfway values (-263.5, 0.5, -0.5) go to the even neighbour.
TEST(RotateCorners, WorkedExamplesAtThirtyDegrees) {
  struct Row {
    std::int32_t w, h;
    Corners corners;
    TRect bounds;
  };
  const Row rows[] = {
      {100, 50, {{{0, 0}, {87, 50}, {62, 93}, {-25, 43}}}, {-25, 0, 87, 93}},
      {722, 527, {{{0, 0}, {625, 361}, {362, 817}, {-264, 456}}}, {-264, 0, 625, 817}},
      {1, 1, {{{0, 0}, {1, 0}, {0, 1}, {0, 1}}}, {0, 0, 1, 1}},
      {0, 0, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, {0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
    const Corners corners = RotateCorners(TRect{0, 0, r.w, r.h}, TPoint{0, 0}, 30);
    EXPECT_EQ(corners, r.corners);
    EXPECT_EQ(CornerBounds(corners), r.bounds);
  }
}

TEST(RotateCorners, TurnAboutTheCentreAndSaturateFarOutside) {
  // A quarter turn of (0, 0, 10, 4) about (5, 2).
  const Corners turned = RotateCorners(TRect{0, 0, 10, 4}, TPoint{5, 2}, 90);
  EXPECT_EQ(turned, (Corners{{{7, -3}, {7, 7}, {3, 7}, {3, -3}}}));
  const Corners far = RotateCorners(TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, TPoint{0, 0}, 45);
  EXPECT_EQ(far[1], (TPoint{INT32_MAX, -1}));  // y: (max + min) x 0.7071 is -0.7071
  EXPECT_EQ(far[2].Y, INT32_MAX);
  EXPECT_EQ(far[0].Y, INT32_MIN);
}

TEST(RotateBitmap, WorkedExamplesAtThirtyDegrees) {
  struct Row {
    std::int32_t w, h, resultW, resultH;
    std::vector<std::pair<TPoint, TColor>> pixels;
  };
  const Row rows[] = {
      {100, 50, 112, 93, {{{0, 0}, kMargin}, {{25, 0}, Label(0, 0, 100)}, {{111, 50}, Label(99, 0, 100)}}},
      {722, 527, 889, 817, {{{264, 0}, Label(0, 0, 722)}, {{0, 0}, kMargin}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
    TBitmap b;
    MakeLabelled(b, r.w, r.h);
    RotateBitmap(b, kMargin, 30);
    EXPECT_EQ(b.Width(), r.resultW);
    EXPECT_EQ(b.Height(), r.resultH);
    for (const auto& [at, colour] : r.pixels) EXPECT_EQ(b.GetPixel(at.X, at.Y), colour) << at.X << ", " << at.Y;
  }
}

// Every way on small pictures, as the examples write the result rows.
TEST(RotateBitmap, PixelsOfEachWay) {
  struct Row {
    std::int32_t w, h;
    double angle;
    const char* rows;
  };
  const Row rows[] = {
      {3, 2, 90, "p01 p00 / p11 p10 / p21 p20"},
      {3, 2, 270, "p20 p21 / p10 p11 / p00 p01"},
      {3, 2, 180, "p21 p11 p01 / p20 p10 p00"},
      {3, 2, -90, "M M / p20 p21 / p10 p11"},
      {3, 2, 450, "M p01 / M p11 / M p21"},
      {3, 2, -180, "M M M / M p21 p11"},
      {4, 2, 30, "M p00 p10 M / p01 p01 p10 p20 / M M p21 p31 / M M M M"},
      {1, 1, 30, "p00"},
      {3, 2, -360, "p00 p10 p20 / p01 p11 p21"},
      {3, 2, 0, "p00 p10 p20 / p01 p11 p21"},
      {3, 2, 360, "p00 p10 p20 / p01 p11 p21"},
      {3, 2, 720, "p00 p10 p20 / p01 p11 p21"},
      {3, 2, 1080, "p00 p10 p20 / p01 p11 p21"},
      {3, 2, -720, "p00 p10 p20 / p01 p11 p21"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at " << r.angle);
    TBitmap b;
    MakeLabelled(b, r.w, r.h);
    RotateBitmap(b, kMargin, r.angle);
    EXPECT_EQ(Difference(Expected(r.rows, r.w), PixelsOf(b)), "");
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    // Only the general-angle path touches the brush.
    EXPECT_EQ(b.Canvas().Brush.Color, IsGeneralAngle(r.angle) ? kMargin : kOtherBrush);
  }
}

// The tiled and incremental loops against the definition, across tile
// edges, thin pictures, halfway-rich angles and the ends of the angle field.
TEST(RotateBitmap, FastLoopsMatchThePlainDefinition) {
  // Squares turn in place, odd ones about a fixed centre; 64 wide rows
  // have no padding, so the last pixel of the picture ends its memory.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1},     {2, 2},     {3, 3},    {64, 64}, {65, 65},
                                                         {130, 130}, {257, 257}, {2, 3},    {17, 5},  {65, 129},
                                                         {200, 3},   {3, 200},   {257, 190}};
  const double angles[] = {90,
                           270,
                           180,
                           30,
                           45,
                           -90,
                           -180,
                           -270,
                           450,
                           540,
                           1,
                           89,
                           60,
                           120,
                           135,
                           150,
                           330,
                           359,
                           -1234567,
                           0.5,
                           123.4,
                           1080,
                           -720,
                           double{INT32_MIN},
                           double{INT32_MAX}};
  for (const auto& [w, h] : sizes) {
    TBitmap source;
    MakeLabelled(source, w, h);
    for (double angle : angles) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << angle);
      TBitmap b;
      b.Assign(source);
      RotateBitmap(b, kMargin, angle);
      ASSERT_EQ(Difference(PlainRotation(source, angle), PixelsOf(b)), "");
    }
  }
}

// Where a double lands exactly halfway but the extended value lies just
// above it, the two round apart: with C the double nearest 5/6, 3 x C is
// 2.5 in doubles and 2.50000000000000011 in extended precision, so the
// pixel at u = 3 on the row v = 0 must take source column 3, not 2.
TEST(RotateBitmap, ExtendedPrecisionDecidesWhereDoublesLandHalfway) {
  const double wanted = 5.0 / 6.0;
  ASSERT_EQ(3 * wanted, 2.5);
  // An angle whose turn back has exactly this cosine, near -33.56 degrees.
  double angle = -std::acos(wanted) * 180 / 3.14159265358979323846;
  double up = angle, down = angle;
  bool found = false;
  for (int i = 0; i < 100000 && !found; ++i) {
    for (double candidate : {up, down}) {
      if (!found && SinAndCos(TurnBackRadians(candidate)).Cos == wanted) {
        angle = candidate;
        found = true;
      }
    }
    up = std::nextafter(up, 0.0);
    down = std::nextafter(down, -90.0);
  }
  if (!found) GTEST_SKIP() << "this sine and cosine give no angle with that cosine";
  TBitmap source;
  MakeLabelled(source, 10, 10);
  TBitmap b;
  b.Assign(source);
  RotateBitmap(b, kMargin, angle);
  const TRect bounds = CornerBounds(RotateCorners(TRect{0, 0, 10, 10}, TPoint{0, 0}, angle));
  const auto sy = static_cast<std::int32_t>(std::nearbyint(3 * SinAndCos(TurnBackRadians(angle)).Sin));
  EXPECT_EQ(b.GetPixel(3 - bounds.Left, -bounds.Top), Label(3, sy, 10)) << "angle " << angle;
  EXPECT_EQ(Difference(PlainRotation(source, angle), PixelsOf(b)), "");
}

// A 24-bit w x h picture whose bytes all differ from their neighbours.
void MakeVaried(TBitmap& b, std::int32_t w, std::int32_t h) {
  b.Reset(w, h, PixelLayout::Rgb24(), {});
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* row = b.Row(y);
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(w); ++i) {
      row[i] = static_cast<std::uint8_t>((i * 131 + static_cast<std::size_t>(y) * 71) >> 2);
    }
  }
}

// The worker count of one test, given back to the machine's count after it.
class RotateWorkersTest : public testing::Test {
 protected:
  ~RotateWorkersTest() override { SetWorkerCount(0); }
};

// The workers share out bands of rows; their result is the one-worker result
// byte for byte, for every way, at sizes from one pixel to thousands.
TEST_F(RotateWorkersTest, EveryWorkerCountGivesTheBytesOfOne) {
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1},     {2, 3},     {17, 5},      {129, 129},
                                                         {722, 527}, {527, 722}, {1001, 1001}, {2049, 1537}};
  const double angles[] = {30, 45, 89, 91, 179, 181, 359, -1, double{INT32_MAX}, double{INT32_MIN}, 90, 270, 180};
  const int workerCounts[] = {2, 3, MachineWorkerCount()};
  for (const auto& [w, h] : sizes) {
    TBitmap source;
    MakeVaried(source, w, h);
    for (const double angle : angles) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << angle);
      SetWorkerCount(1);
      TBitmap alone;
      alone.Assign(source);
      RotateBitmap(alone, kMargin, angle);
      const std::vector<std::uint8_t> want = StoredBytes(alone);
      for (const int workers : workerCounts) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        SetWorkerCount(workers);
        TBitmap shared;
        shared.Assign(source);
        RotateBitmap(shared, kMargin, angle);
        ASSERT_EQ(shared.Width(), alone.Width());
        ASSERT_EQ(shared.Height(), alone.Height());
        ASSERT_TRUE(StoredBytes(shared) == want);
      }
    }
  }
}

TEST(RotateBitmap, PictureWithoutPixelsStaysWithoutPixels) {
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{0, 0}, {0, 5}, {5, 0}};
  const double angles[] = {0, 90, 180, 270, 30, -90, -180, 1080, 0.5, double{INT32_MIN}, double{INT32_MAX}};
  for (const auto& [w, h] : sizes) {
    for (double angle : angles) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << angle);
      TBitmap b;
      b.SetSize(w, h);
      RotateBitmap(b, kMargin, angle);
      EXPECT_TRUE(b.Empty());
      if (w == 0 && h == 0) {
        EXPECT_EQ(b.Width() + b.Height(), 0);
      }
    }
  }
}

// Set one side after the other, a 1 x 100000 quarter turn would pass
// through 100000 x 100000 pixels and fail.
TEST(RotateBitmap, TallThinPictureTakesAQuarterTurn) {
  const std::int32_t h = 100000;
  for (double angle : {90.0, 270.0}) {
    SCOPED_TRACE(angle);
    TBitmap b;
    MakeLabelled(b, 1, h);
    RotateBitmap(b, kMargin, angle);
    ASSERT_EQ(b.Width(), h);
    ASSERT_EQ(b.Height(), 1);
    for (std::int32_t i : {0, 1, h / 2, h - 1}) {
      EXPECT_EQ(b.GetPixel(i, 0), Label(0, angle == 90 ? h - 1 - i : i, 1)) << i;
    }
  }
}

// 1 x 100000 at 45 degrees needs 70712 x 70711 pixels, beyond the largest
// picture: a failure that names the limit, whatever memory is free, and the
// picture as the conversion left it.
TEST(RotateBitmap, TooLargeAResultFailsAndKeepsThePicture) {
  TBitmap b;
  MakeLabelled(b, 1, 100000);
  TBitmap before;
  before.Assign(b);
  try {
    RotateBitmap(b, kMargin, 45);
    FAIL() << "no failure";
  } catch (const EOutOfMemory& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("A picture of 70712 x 70711 pixels is larger than the editor's limit of 1 GiB"));
  }
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(b.Canvas().Brush.Color, kOtherBrush);
  EXPECT_EQ(Difference(PixelsOf(before), PixelsOf(b)), "");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Turns a 4000 x 4000 picture by 45 degrees with room for 32 MiB more
// address space, too little for the 93 MiB result; ends the process with
// status 0 and the failure's message on standard error when it fails with
// EOutOfMemory.
[[noreturn]] void RotateWithoutRoom() {
  TBitmap b;
  MakeLabelled(b, 4000, 4000);
  b.SetPixelFormat(TPixelFormat::pf24bit);  // the workers and the picture first
  for_tests::ReleaseKeptStore();            // the 32-bit store, kept for the next of its size
  if (!LimitAddressSpace(std::uint64_t{32} << 20)) std::_Exit(2);
  try {
    RotateBitmap(b, kMargin, 45);
  } catch (const EOutOfMemory& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::_Exit(0);
  }
  std::_Exit(1);
}
#endif

// Memory that cannot be had for a result within the limit is what the user
// is told of then: the system refused the store, not the editor's limit.
TEST(RotateBitmapDeathTest, ResultWithinTheLimitWithoutMemoryForItSaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own mappings need more address space than the limit leaves";
#else
  if (!AddressSpaceLimitHolds()) GTEST_SKIP() << "this system does not hold the process to an address-space limit";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RotateWithoutRoom(), ::testing::ExitedWithCode(0),
              "Not enough memory for a picture of 5656 x 5657 pixels");
#endif
}

TEST(RotateBitmap, NonFiniteAngleIsRefusedBeforeAnyChange) {
  for (double angle : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(angle);
    TBitmap b;
    MakeLabelled(b, 3, 2);
    EXPECT_THROW(RotateBitmap(b, kMargin, angle), EInvalidOperation);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(Difference(Expected("p00 p10 p20 / p01 p11 p21", 3), PixelsOf(b)), "");
  }
}

}  // namespace
