// What a new picture's memory costs: the store of a 30-degree turn of an
// 8192 x 8192 picture made and written once, by each way of getting the
// memory, on one worker and on all. Compare with BM_Memcpy24, a copy into
// memory already written, and with BM_Memcpy24Fresh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <sys/mman.h>
#include <vector>

#include "bench/workers.h"
#include "raster/bitmap.h"
#include "raster/parallel.h"
#include "raster/pixel_memory_for_tests.h"

namespace {

// The turned picture's side and its bytes.
constexpr std::int32_t kSide = 11191;
const std::size_t kBytes = TBitmap::StrideFor(kSide, 24) * kSide;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

enum Way : std::int64_t {
  Heap,            // the C++ heap, as every store was made before
  HugePages,       // a 2 MiB aligned mapping with huge pages asked for, whatever the system's settings
  PopulatedFirst,  // a mapping whose pages are all made before the copy, by the workers
  PixelStores,     // the pixel stores' own: the kept store, huge pages where cheap
};

void* Map(std::size_t size, bool huge) {
  void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(mapped) + kHugePage - 1) &
                                                  ~std::uintptr_t{kHugePage - 1});
  if (huge) ::madvise(aligned, size, MADV_HUGEPAGE);
  return mapped == aligned ? mapped : aligned;  // the head is left mapped: freed with the whole below
}

// Arguments: way, workers.
void BM_NewPictureMemory(benchmark::State& state) {
  const auto way = static_cast<Way>(state.range(0));
  const Workers workers(state, 1);
  const std::vector<std::uint8_t> source(kBytes, 0x5A);
  const std::size_t mapped = (kBytes + kHugePage - 1) & ~(kHugePage - 1);
  double firstMs = -1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> heap;
    PixelStore store;
    std::uint8_t* target = nullptr;
    void* mapping = nullptr;
    switch (way) {
      case Heap:
        heap.reserve(kBytes);
        target = heap.data();
        break;
      case HugePages:
      case PopulatedFirst:
        mapping = Map(mapped, way == HugePages);
        if (!mapping) return state.SkipWithError("no mapping");
        target = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(mapping) + kHugePage - 1) &
                                                 ~std::uintptr_t{kHugePage - 1});
        if (way == PopulatedFirst) {
          ParallelFor(static_cast<std::int64_t>(mapped / kHugePage), 1, [&](std::int64_t begin, std::int64_t end) {
            ::madvise(target + begin * kHugePage, static_cast<std::size_t>(end - begin) * kHugePage,
                      MADV_POPULATE_WRITE);
          });
        }
        break;
      case PixelStores:
        store = PixelStore(kBytes);
        target = store.data();
        break;
    }
    ParallelFor(static_cast<std::int64_t>(kBytes >> 20) + 1, 1, [&](std::int64_t begin, std::int64_t end) {
      const std::size_t from = static_cast<std::size_t>(begin) << 20;
      const std::size_t to = std::min(kBytes, static_cast<std::size_t>(end) << 20);
      std::memcpy(target + from, source.data() + from, to - from);
    });
    benchmark::DoNotOptimize(target);
    if (mapping) ::munmap(mapping, mapped + kHugePage);
    if (firstMs < 0)
      firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["first_ms"] = firstMs;
  state.counters["huge_pages_where_cheap"] = for_tests::LargeStoresUseHugePages();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_NewPictureMemory)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (const std::int64_t way : {Heap, HugePages, PopulatedFirst, PixelStores}) {
        for (const std::int64_t workers : {std::int64_t{1}, std::int64_t{MachineWorkerCount()}})
          b->Args({way, workers});
      }
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
