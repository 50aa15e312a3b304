// The worker count of a benchmark: its last argument, shown as the
// "workers" counter, and given back to the machine's count at its end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "raster/parallel.h"

class Workers {
 public:
  // argument: the index of the worker-count argument.
  Workers(benchmark::State& state, int argument) {
    const auto count = static_cast<int>(state.range(argument));
    SetWorkerCount(count);
    state.counters["workers"] = WorkerCount();
  }
  ~Workers() { SetWorkerCount(0); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
};

// Each argument list once with one worker and once with the machine's count.
inline void ForEachWorkerCount(benchmark::internal::Benchmark* b,
                               std::initializer_list<std::vector<std::int64_t>> argumentLists) {
  for (const std::vector<std::int64_t>& arguments : argumentLists) {
    for (const std::int64_t workers : {std::int64_t{1}, std::int64_t{MachineWorkerCount()}}) {
      std::vector<std::int64_t> withWorkers = arguments;
      withWorkers.push_back(workers);
      b->Args(withWorkers);
    }
  }
}
