// Large pixel stores: the store of the last large picture that went is
// written again by the next of its size, never by one it is too small for;
// in builds with checks a byte its writer misses shows.
#include <gtest/gtest.h>

#include <cstring>

#include "raster/bitmap.h"
#include "raster/pixel_memory.h"
#include "raster/pixel_memory_for_tests.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(PixelMemory, TheLastStoreThatWentIsKeptForTheNextOfItsSize) {
  for_tests::ReleaseKeptStore();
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
  for_tests::ReleaseKeptStore();
}

// A writer that misses one byte of the store it fills, after a picture of
// the same size went: in builds with assertions or sanitizers the byte
// holds kUnwrittenByte, not the picture's, whichever way the store came
// (the kept large one, the heap).
TEST(PixelMemory, AByteAWriterMissesShowsInBuildsWithChecks) {
  if (!kStoresFilled) GTEST_SKIP() << "release builds leave a new store as it is";
  for_tests::ReleaseKeptStore();
  const struct {
    const char* name;
    std::size_t bytes;
    bool direct;  // AllocateLargeStore itself, not a pixel store
  } cases[] = {
      {"kept large store", 9 * kMiB, true}, {"large pixel store", 9 * kMiB, false}, {"small pixel store", 4096, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t missed = c.bytes / 2 + 1;
    auto fillBut = [&](std::uint8_t* bytes, std::uint8_t value, std::size_t skipped) {
      std::memset(bytes, value, skipped);
      std::memset(bytes + skipped + 1, value, c.bytes - skipped - 1);
    };
    if (c.direct) {
      auto* first = static_cast<std::uint8_t*>(AllocateLargeStore(c.bytes));
      std::memset(first, 1, c.bytes);
      FreeLargeStore(first, c.bytes);
      auto* again = static_cast<std::uint8_t*>(AllocateLargeStore(c.bytes));
      EXPECT_EQ(again, first);
      fillBut(again, 2, missed);
      EXPECT_EQ(again[missed], kUnwrittenByte);
      FreeLargeStore(again, c.bytes);
      continue;
    }
    {
      PixelStore previous(c.bytes);
      std::memset(previous.data(), 1, c.bytes);
    }
    PixelStore store(c.bytes);
    fillBut(store.data(), 2, missed);
    EXPECT_EQ(store[missed], kUnwrittenByte);
  }
  for_tests::ReleaseKeptStore();
}

}  // namespace
