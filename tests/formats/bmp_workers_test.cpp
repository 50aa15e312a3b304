// Large bitmaps written and read by the workers in bands of rows: with any
// worker count the file and the picture are those of one worker, byte for
// byte, and a broken file fails alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "formats/bmp_codec.h"
#include "raster/bitmap.h"
#include "raster/exceptions.h"
#include "raster/parallel.h"
#include "tests/support/bitmap_bytes.h"

namespace {

// The worker count of one test, given back to the machine's count after it.
class BmpWorkersTest : public testing::Test {
 protected:
  ~BmpWorkersTest() override { SetWorkerCount(0); }
};

std::vector<TColor> Table(std::size_t entries) {
  std::vector<TColor> table(entries);
  for (std::size_t i = 0; i < entries; ++i) table[i] = RGB(int(i * 7), int(255 - i), int(i * 3));
  return table;
}

// Random bytes in every row of a w x h picture of the layout.
void FillRandomly(TBitmap& b) {
  std::minstd_rand random(5);
  for (std::int32_t y = 0; y < b.Height(); ++y) {
    std::uint8_t* row = b.Row(y);
    for (std::size_t i = 0; i < b.Stride(); ++i) row[i] = static_cast<std::uint8_t>(random());
  }
}

TEST_F(BmpWorkersTest, EveryDepthWritesAndReadsTheBytesOfOneWorker) {
  const PixelLayout layouts[] = {PixelLayout::Indexed(1, Table(2)),
                                 PixelLayout::Indexed(4, Table(16)),
                                 PixelLayout::Indexed(8, Table(256)),
                                 PixelLayout::Rgb555(),
                                 PixelLayout::Rgb565(),
                                 PixelLayout::Rgb24(),
                                 PixelLayout::Device(),
                                 PixelLayout::BitFields(32, {0xFF, 0xFF00, 0xFF0000, 0})};
  // Odd sides, tall enough for several bands of the narrowest rows.
  const std::int32_t w = 3001, h = 1999;
  for (const PixelLayout& layout : layouts) {
    SCOPED_TRACE(testing::Message() << layout.BitsPerPixel << " bits");
    TBitmap picture(w, h, layout);
    FillRandomly(picture);
    SetWorkerCount(1);
    const QByteArray file = WriteBmp(picture);
    TBitmap alone;
    ReadBmp(file, alone);
    ASSERT_EQ(alone.Layout(), layout);
    const std::vector<std::uint8_t> want = StoredBytes(alone);
    ASSERT_TRUE(want == StoredBytes(picture));
    for (const int workers : {2, 3, MachineWorkerCount()}) {
      SCOPED_TRACE(testing::Message() << workers << " workers");
      SetWorkerCount(workers);
      ASSERT_TRUE(WriteBmp(picture) == file);
      TBitmap shared;
      ReadBmp(file, shared);
      EXPECT_EQ(shared.Layout(), layout);
      ASSERT_TRUE(StoredBytes(shared) == want);
    }
  }
}

// An index past a 16-entry table in the last row, which the last band reads:
// the same failure with any worker count, and the picture read into is left
// as it was.
TEST_F(BmpWorkersTest, IndexPastTheTableFailsWithAnyWorkerCount) {
  TBitmap picture(2001, 1501, PixelLayout::Indexed(8, Table(16)), RGB(7, 255, 0));
  picture.Row(picture.Height() - 1)[2000] = 200;
  const QByteArray file = WriteBmp(picture);
  for (const int workers : {1, 2, 3, MachineWorkerCount()}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    SetWorkerCount(workers);
    TBitmap target(3, 2);
    try {
      ReadBmp(file, target);
      FAIL() << "no failure";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Bitmap image is not valid"));
    }
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.Height(), 2);
    EXPECT_EQ(target.GetPixel(2, 1), clWhite);
  }
}

}  // namespace
