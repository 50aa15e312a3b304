// The worker bands: every item once whatever the worker count, small work on
// the calling thread, and a band's failure at the caller.
#include <gtest/gtest.h>

#include <sched.h>

#include <QString>
#include <atomic>
#include <cstdio>
#include <string>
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

// The first count processors of those this process may run on, as a
// taskset list ("0,3"); empty when it may run on fewer.
std::string FirstAllowedProcessors(int count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return {};
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    list += (list.empty() ? "" : ",") + std::to_string(cpu);
    --count;
  }
  return count == 0 ? list : std::string();
}

// What a new process reports as its worker count, started by command.
std::string WorkersOfNewProcess(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string out;
  char buffer[64];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  const int status = pclose(pipe);
  return status == 0 ? out : "exit status " + std::to_string(status) + ": " + out;
}

// A process allowed fewer processors than the machine has starts that many
// workers: one under taskset -c 0, two on two processors, and with the
// affinity it inherits the count this process has.
TEST(MachineWorkerCountTest, CountIsTheProcessorsTheProcessMayRunOn) {
  const std::string program = "'" GRAFEDIT_PRINT_WORKERS "'";
  EXPECT_EQ(WorkersOfNewProcess(program), std::to_string(MachineWorkerCount()) + "\n");
  for (const int allowed : {1, 2}) {
    const std::string processors = FirstAllowedProcessors(allowed);
    if (processors.empty()) {
      ASSERT_GT(allowed, 1) << "this process may run on no processor";
      continue;  // a machine of one processor
    }
    SCOPED_TRACE("taskset -c " + processors);
    EXPECT_EQ(WorkersOfNewProcess("taskset -c " + processors + " " + program), std::to_string(allowed) + "\n");
  }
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
