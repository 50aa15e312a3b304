// The rotation's ways on large pictures, each on one worker and on all of
// them; compare with BM_Memcpy24, a plain copy of as many bytes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/workers.h"
#include "raster/bitmap.h"
#include "raster/pixel_memory_for_tests.h"
#include "transforms/rotate.h"
#include "transforms/rotate_numbers.h"

namespace {

// A 24-bit w x h picture with varied pixels, made outside the timed loop.
void MakePicture(TBitmap& b, std::int32_t w, std::int32_t h) {
  b.Reset(w, h, PixelLayout::Rgb24(), {});
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* row = b.Row(y);
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(w); ++i) row[i] = static_cast<std::uint8_t>(i * 7 + y);
  }
}

// Turning again and again measures the turn alone: a square keeps its size,
// and another shape swaps its sides from one turn to the next.
void RepeatedTurn(benchmark::State& state, std::int32_t w, std::int32_t h, double angle, int workerArgument) {
  const Workers workers(state, workerArgument);
  TBitmap b;
  MakePicture(b, w, h);
  for (auto _ : state) {
    RotateBitmap(b, clWhite, angle);
    benchmark::DoNotOptimize(b.Row(0));
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{w} * h * 3);
}

// Arguments: width, height, workers.
void BM_RotateQuarter(benchmark::State& state) {
  RepeatedTurn(state, static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)), 90, 2);
}
BENCHMARK(BM_RotateQuarter)
    ->Apply([](benchmark::internal::Benchmark* b) {
      ForEachWorkerCount(b, {{8192, 8192}, {8192, 6144}});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: side, workers.
void BM_RotateHalf(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  RepeatedTurn(state, n, n, 180, 1);
}
BENCHMARK(BM_RotateHalf)
    ->Apply([](benchmark::internal::Benchmark* b) { ForEachWorkerCount(b, {{8192}}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 30 degrees grows the picture, so each turn starts again from the source,
// copied outside the timed part. The last result's store, given back then,
// is kept and written again by the next turn, unless newStore gives it back
// to the system first: the turn then writes memory the process has not
// written yet. Arguments: side, workers.
void TurnFromSource(benchmark::State& state, bool newStore) {
  const Workers workers(state, 1);
  const auto n = static_cast<std::int32_t>(state.range(0));
  TBitmap source;
  MakePicture(source, n, n);
  TBitmap b;
  for (auto _ : state) {
    state.PauseTiming();
    b.Assign(source);
    if (newStore) for_tests::ReleaseKeptStore();
    state.ResumeTiming();
    RotateBitmap(b, clWhite, 30);
    benchmark::DoNotOptimize(b.Row(0));
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{n} * n * 3);
}

void BM_RotateAnyAngle(benchmark::State& state) { TurnFromSource(state, false); }
BENCHMARK(BM_RotateAnyAngle)
    ->Apply([](benchmark::internal::Benchmark* b) {
      ForEachWorkerCount(b, {{4096}, {8192}});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RotateAnyAngleNewStore(benchmark::State& state) { TurnFromSource(state, true); }
BENCHMARK(BM_RotateAnyAngleNewStore)
    ->Apply([](benchmark::internal::Benchmark* b) { ForEachWorkerCount(b, {{8192}}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The exact rounding that the any-angle walk falls back on for a pixel it
// cannot decide (a few thousand of the 31 million pixels of a 4096 turn by
// 30 degrees), and the radians, sines and cosines that a turn computes once.
void BM_RoundedSumOfProducts(benchmark::State& state) {
  const SinCos sc = SinAndCos(TurnBackRadians(30));
  std::int64_t u = -5000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RoundedSumOfProducts(u, sc.Cos, -(u & 1023), sc.Sin));
    u = u == 5000 ? -5000 : u + 1;
  }
}
BENCHMARK(BM_RoundedSumOfProducts);

void BM_RotationNumbers(benchmark::State& state) {
  double angle = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SinAndCos(CornerRadians(angle)));
    benchmark::DoNotOptimize(SinAndCos(TurnBackRadians(angle)));
    angle = angle == 3600 ? 1 : angle + 1;
  }
}
BENCHMARK(BM_RotationNumbers);

}  // namespace
