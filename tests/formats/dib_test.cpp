// The device-independent bitmap reader in the two forms other readers hand
// it: header and bits as separate spans, and a packed bitmap with a mask.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/dib.h"
#include "raster/bitmap.h"
#include "tests/support/bytes.h"

namespace {

constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// A 40-byte information header followed by its colour table.
Bytes Info(std::int32_t width, std::int32_t height, int bits, const std::vector<TColor>& table = {}) {
  Bytes b = BitmapInfoHeader(width, height, bits, 0, 0, static_cast<std::uint32_t>(table.size()));
  for (TColor c : table) {
    b.insert(b.end(), {static_cast<std::uint8_t>(BlueOf(c)), static_cast<std::uint8_t>(GreenOf(c)),
                       static_cast<std::uint8_t>(RedOf(c)), 0});
  }
  return b;
}

// The fault and reason a read fails with, as "fault reason".
std::string FailureOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const ReadFailure& failure) {
    const char* fault = failure.Fault == ReadFault::NotValid    ? "NotValid"
                        : failure.Fault == ReadFault::EndsEarly ? "EndsEarly"
                                                                : "TooLarge";
    return std::string(fault) + " " + ReasonName(failure.Reason);
  }
  return "no failure";
}

TEST(Dib, HeaderAndBitsInSeparateSpans) {
  const Bytes info = Info(2, 2, 8, {kRed, kGreen, kBlue});
  const Bytes bits = {2, 1, 0, 0, /* top row */ 0, 2, 0, 0};
  TBitmap bitmap;
  const DibHeader header = ReadDib(info, bits, bitmap);
  EXPECT_EQ(header.TableEntries, 3u);
  ASSERT_EQ(bitmap.Width(), 2);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.GetPixel(0, 0), kRed);
  EXPECT_EQ(bitmap.GetPixel(1, 0), kBlue);
  EXPECT_EQ(bitmap.GetPixel(0, 1), kBlue);
  EXPECT_EQ(bitmap.GetPixel(1, 1), kGreen);
}

TEST(Dib, FailuresAreKindsWithTheirReasons) {
  const Bytes info = Info(2, 2, 24);
  TBitmap bitmap;
  EXPECT_EQ(FailureOf([&] { ReadDib(info, Bytes(8, 0), bitmap); }), "EndsEarly DibRowsCut");  // one row only
  Bytes noPlanes = info;
  noPlanes[12] = 0;
  EXPECT_EQ(FailureOf([&] { ReadDib(noPlanes, Bytes(16, 0), bitmap); }), "NotValid DibPlanes");
  EXPECT_EQ(FailureOf([&] { ReadDib(Bytes(info.begin(), info.begin() + 20), Bytes(16, 0), bitmap); }),
            "EndsEarly DibHeaderCut");
  const Bytes huge = Info(1 << 20, 1 << 20, 24);
  // A picture the bits could hold but memory could not is too large.
  const Bytes rle = [] {
    Bytes b = Info(1 << 16, 1 << 16, 8, {kRed});
    b[16] = 1;  // run-length, 8 bits
    return b;
  }();
  EXPECT_EQ(FailureOf([&] { ReadDib(huge, Bytes(16, 0), bitmap); }), "EndsEarly DibRowsCut");
  EXPECT_EQ(FailureOf([&] { ReadDib(rle, Bytes{0, 1}, bitmap); }), "TooLarge DibBeyondSizeCap");
  EXPECT_EQ(bitmap.Width(), 0);  // left as it was
}

TEST(Dib, PackedWithMaskHalvesTheHeightAndGivesTheMask) {
  // 2 x 2, 1 bit: the header's height counts the colour rows and the mask rows.
  Bytes packed = Info(2, 4, 1, {clBlack, clWhite});
  const Bytes colour = {0x80, 0, 0, 0, /* top */ 0x40, 0, 0, 0};
  const Bytes mask = {0x40, 0, 0, 0, /* top */ 0x80, 0, 0, 0};
  packed.insert(packed.end(), colour.begin(), colour.end());
  packed.insert(packed.end(), mask.begin(), mask.end());
  TBitmap bitmap;
  const PackedDib dib = ReadPackedDib(packed, bitmap, true);
  EXPECT_EQ(dib.Header.Height, 2);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.GetPixel(0, 0), clBlack);
  EXPECT_EQ(bitmap.GetPixel(1, 0), clWhite);
  EXPECT_EQ(bitmap.GetPixel(0, 1), clWhite);
  EXPECT_EQ(bitmap.GetPixel(1, 1), clBlack);
  EXPECT_EQ(Bytes(dib.After.begin(), dib.After.end()), mask);
}

}  // namespace
