// The worker bands: every item once whatever the worker count, small work on
// the calling thread, and a band's failure at the caller.
#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <thread>
#include <vector>

#include "raster/exceptions.h"
#include "raster/parallel.h"

namespace {

// Sets the worker count for one test and gives back the machine's after it.
class WorkerCountTest : public testing::Test {
 protected:
  ~WorkerCountTest() override { SetWorkerCount(0); }
};

TEST_F(WorkerCountTest, CountIsTheMachinesUnlessChosen) {
  EXPECT_GE(MachineWorkerCount(), 1);
  EXPECT_EQ(WorkerCount(), MachineWorkerCount());
  SetWorkerCount(3);
  EXPECT_EQ(WorkerCount(), 3);
  SetWorkerCount(0);
  EXPECT_EQ(WorkerCount(), MachineWorkerCount());
}

TEST_F(WorkerCountTest, BandsCoverEveryItemOnceForEachWorkerCount) {
  for (const int workers : {1, 2, 3, 7, MachineWorkerCount()}) {
    SetWorkerCount(workers);
    for (const std::int64_t count : {0, 1, 5, 1000, 100003}) {
      SCOPED_TRACE(testing::Message() << workers << " workers, " << count << " items");
      std::vector<std::atomic<int>> seen(static_cast<std::size_t>(count));
      ParallelFor(count, 16, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i) seen[static_cast<std::size_t>(i)].fetch_add(1);
      });
      for (std::int64_t i = 0; i < count; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)].load(), 1) << i;
      const std::vector<Band> bands = SplitIntoBands(count, 16);
      if (workers == 1 || count < 32) {
        EXPECT_LE(bands.size(), 1u);
      }
      for (const Band& band : bands) EXPECT_TRUE(band.End - band.Begin >= 16 || bands.size() == 1);
    }
  }
}

TEST_F(WorkerCountTest, SmallWorkStaysOnTheCallingThread) {
  SetWorkerCount(4);
  std::thread::id ranOn;
  ParallelFor(100, 1000, [&](std::int64_t, std::int64_t) { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Work split again inside a band runs on that band's thread.
TEST_F(WorkerCountTest, BandsInsideABandRunOnItsThread) {
  SetWorkerCount(3);
  std::atomic<int> items{0}, strays{0};
  ParallelFor(64, 1, [&](std::int64_t, std::int64_t) {
    const std::thread::id outer = std::this_thread::get_id();
    ParallelFor(64, 1, [&](std::int64_t begin, std::int64_t end) {
      items += static_cast<int>(end - begin);
      if (std::this_thread::get_id() != outer) ++strays;
    });
  });
  EXPECT_EQ(items.load(), static_cast<int>(SplitIntoBands(64, 1).size()) * 64);
  EXPECT_EQ(strays.load(), 0);
}

// The first failed band in band order is the one reported, whichever
// thread met its failure first; the others run or are skipped, never lost
// half-way.
TEST_F(WorkerCountTest, FailureOfABandReachesTheCaller) {
  for (const int workers : {1, 2, 3, MachineWorkerCount()}) {
    SCOPED_TRACE(workers);
    SetWorkerCount(workers);
    const std::vector<Band> bands = SplitIntoBands(1 << 20, 1024);
    const std::size_t failing = bands.size() / 2;
    try {
      ForEachBand(bands.size(), [&](std::size_t i) {
        if (i >= failing) throw EOutOfMemory(QStringLiteral("band %1").arg(i));
      });
      FAIL() << "no failure";
    } catch (const EOutOfMemory& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("band %1").arg(failing));
    }
  }
}

}  // namespace
