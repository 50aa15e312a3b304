#include "raster/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

std::atomic<int> chosenWorkers{0};

// Set while a thread runs a band: work split again inside a band runs on
// that thread, rather than wait for the pool that is busy with its caller.
thread_local bool inBand = false;

// Bands a worker takes on average: enough to even out bands of unequal cost
// (the margin rows of a turn), few enough to keep the hand-over cheap.
constexpr std::int64_t kBandsPerWorker = 4;

// About this many bytes of work make a band worth handing to another thread:
// waking it costs some microseconds, copying this much costs tens of them.
constexpr std::size_t kBandBytes = std::size_t{256} << 10;

// Threads that wait for work and share out the bands of one job at a time
// with the calling thread. Standard threads, mutexes and atomics rather than
// Qt's pool: Qt's own hand-overs are invisible to ThreadSanitizer, which
// must check every access of the bands.
class WorkerPool {
 public:
  ~WorkerPool() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // Runs the job on the caller and workers - 1 helpers; returns when every
  // band has ended.
  void Run(std::size_t bandCount, const std::function<void(std::size_t)>& body, int workers,
           std::vector<std::exception_ptr>& failures) {
    const std::lock_guard oneJob(jobMutex_);
    const auto helpers = static_cast<std::size_t>(std::min<std::int64_t>(workers - 1, std::int64_t(bandCount) - 1));
    {
      std::unique_lock lock(mutex_);
      while (threads_.size() < helpers) {
        const std::size_t index = threads_.size();
        threads_.emplace_back([this, index] { Serve(index); });
      }
      body_ = &body;
      bandCount_ = bandCount;
      failures_ = &failures;
      next_.store(0);
      failed_.store(false);
      helpers_ = helpers;
      busy_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    TakeBands();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    body_ = nullptr;
    failures_ = nullptr;
  }

 private:
  void Serve(std::size_t index) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && index < helpers_); });
      if (stopping_) return;
      seen = generation_;
      lock.unlock();
      TakeBands();
      lock.lock();
      if (--busy_ == 0) finished_.notify_one();
    }
  }

  // Takes the next band until none is left; after a failure the remaining
  // bands are skipped.
  void TakeBands() {
    for (;;) {
      const std::size_t i = next_.fetch_add(1);
      if (i >= bandCount_) return;
      if (failed_.load()) continue;
      try {
        inBand = true;
        (*body_)(i);
        inBand = false;
      } catch (...) {
        inBand = false;
        (*failures_)[i] = std::current_exception();
        failed_.store(true);
      }
    }
  }

  std::mutex jobMutex_;  // one job at a time
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::vector<std::thread> threads_;
  std::uint64_t generation_ = 0;
  std::size_t helpers_ = 0;  // helpers taking part in the current job
  std::size_t busy_ = 0;     // helpers still in it
  bool stopping_ = false;
  const std::function<void(std::size_t)>* body_ = nullptr;
  std::size_t bandCount_ = 0;
  std::vector<std::exception_ptr>* failures_ = nullptr;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

namespace {

// The processors this process may run on: fewer than the machine has under
// taskset or a container's cpuset, where a thread for each of the machine's
// would only take turns. The set grows until it holds every processor the
// kernel knows of; 0 where the system does not say.
int AllowedProcessorCount() {
#ifdef __linux__
  for (int processors = CPU_SETSIZE; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) return 0;
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(size, set);
    const bool asked = sched_getaffinity(0, size, set) == 0;
    const int count = asked ? CPU_COUNT_S(size, set) : 0;
    const bool tooSmall = !asked && errno == EINVAL;
    CPU_FREE(set);
    if (!tooSmall) return count;
  }
#endif
  return 0;
}

}  // namespace

// Asked once: the library reads the system's files for it at every call,
// and small pictures ask at every draw.
int MachineWorkerCount() {
  static const int count = [] {
    const int allowed = AllowedProcessorCount();
    return std::max(1, allowed > 0 ? allowed : static_cast<int>(std::thread::hardware_concurrency()));
  }();
  return count;
}

int WorkerCount() {
  const int chosen = chosenWorkers.load(std::memory_order_relaxed);
  return chosen > 0 ? chosen : MachineWorkerCount();
}

void SetWorkerCount(int count) { chosenWorkers.store(std::max(count, 0), std::memory_order_relaxed); }

std::vector<Band> SplitIntoBands(std::int64_t count, std::int64_t grain) {
  if (count <= 0) return {};
  grain = std::max<std::int64_t>(grain, 1);
  const std::int64_t workers = WorkerCount();
  const std::int64_t bands = workers == 1 ? 1 : std::clamp<std::int64_t>(count / grain, 1, workers * kBandsPerWorker);
  std::vector<Band> result(static_cast<std::size_t>(bands));
  // Even sizes, the remainder spread over the first bands.
  const std::int64_t size = count / bands, extra = count % bands;
  std::int64_t begin = 0;
  for (std::int64_t i = 0; i < bands; ++i) {
    const std::int64_t end = begin + size + (i < extra ? 1 : 0);
    result[static_cast<std::size_t>(i)] = Band{begin, end};
    begin = end;
  }
  return result;
}

void ForEachBand(std::size_t bandCount, const std::function<void(std::size_t)>& body) {
  if (bandCount == 0) return;
  const int workers = WorkerCount();
  if (bandCount == 1 || workers == 1 || inBand) {
    for (std::size_t i = 0; i < bandCount; ++i) body(i);
    return;
  }
  std::vector<std::exception_ptr> failures(bandCount);
  Pool().Run(bandCount, body, workers, failures);
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

void ParallelFor(std::int64_t count, std::int64_t grain, const std::function<void(std::int64_t, std::int64_t)>& body) {
  const std::vector<Band> bands = SplitIntoBands(count, grain);
  ForEachBand(bands.size(), [&](std::size_t i) { body(bands[i].Begin, bands[i].End); });
}

std::int64_t RowGrain(std::size_t rowBytes) {
  return static_cast<std::int64_t>(std::max<std::size_t>(1, kBandBytes / std::max<std::size_t>(rowBytes, 1)));
}
