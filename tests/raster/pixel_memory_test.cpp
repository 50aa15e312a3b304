// Large pixel stores: the store of the last large picture that went is
// written again by the next of its size, never by one it is too small for.
#include <gtest/gtest.h>

#include <cstring>

#include "raster/pixel_memory.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(PixelMemory, TheLastStoreThatWentIsKeptForTheNextOfItsSize) {
  ReleaseKeptStore();
  auto* first = static_cast<std::uint8_t*>(AllocateLargeStore(9 * kMiB));
  std::memset(first, 1, 9 * kMiB);
  FreeLargeStore(first, 9 * kMiB);
  // Rounded to whole huge pages alike: the same memory, whole and writable.
  auto* again = static_cast<std::uint8_t*>(AllocateLargeStore(10 * kMiB));
  EXPECT_EQ(again, first);
  std::memset(again, 2, 10 * kMiB);
  FreeLargeStore(again, 10 * kMiB);
  // A larger store is not given the kept one, which is given back instead.
  auto* larger = static_cast<std::uint8_t*>(AllocateLargeStore(11 * kMiB));
  EXPECT_NE(larger, first);
  std::memset(larger, 3, 11 * kMiB);
  FreeLargeStore(larger, 11 * kMiB);
  ReleaseKeptStore();
}

}  // namespace
