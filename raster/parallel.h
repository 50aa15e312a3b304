// Heavy whole-picture work split into bands of rows and run on a pool of
// worker threads (fork-join over row bands). The caller waits for every band, so the work is
// synchronous as the caller sees it; a band's exception reaches the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The count of processors this process may run on (its affinity), at least 1.
int MachineWorkerCount();
// The number of threads the heavy operations use: the machine's count unless
// SetWorkerCount chose another.
int WorkerCount();
// Chooses the worker count (tests and benchmarks); 0 or less gives back the
// machine's count.
void SetWorkerCount(int count);

// Items Begin .. End - 1 of some work.
struct Band {
  std::int64_t Begin = 0;
  std::int64_t End = 0;
};

// Splits [0, count) into consecutive bands of at least grain items (the last
// may be shorter): one band when there is one worker or too little work for
// two, otherwise up to a few bands a worker so that uneven bands even out.
std::vector<Band> SplitIntoBands(std::int64_t count, std::int64_t grain);

// Runs body(i) once for each i in [0, bandCount), on up to WorkerCount()
// threads, and returns when every call has ended. A single band runs on the
// calling thread. When a call throws, bands not yet started are skipped, and
// the exception of the lowest failed band is rethrown here.
void ForEachBand(std::size_t bandCount, const std::function<void(std::size_t)>& body);

// SplitIntoBands and ForEachBand in one: body(begin, end) for each band.
void ParallelFor(std::int64_t count, std::int64_t grain, const std::function<void(std::int64_t, std::int64_t)>& body);

// The smallest band of rows worth a thread of its own, for rows that each
// cost about as much as copying rowBytes bytes.
std::int64_t RowGrain(std::size_t rowBytes);
