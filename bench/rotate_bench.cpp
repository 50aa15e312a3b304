// The rotation's ways on large pictures; compare with BM_MemcpyPicture, a
// plain copy of as many bytes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "raster/bitmap.h"
#include "transforms/rotate.h"

namespace {

// A 24-bit square picture of side n with varied pixels, made outside the
// timed loop.
void MakePicture(TBitmap& b, std::int32_t n) {
  b.Reset(n, n, PixelLayout::Rgb24(), {});
  for (std::int32_t y = 0; y < n; ++y) {
    std::uint8_t* row = b.Row(y);
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(n); ++i) row[i] = static_cast<std::uint8_t>(i * 7 + y);
  }
}

void SetBytes(benchmark::State& state, std::int64_t side) {
  state.SetBytesProcessed(state.iterations() * side * side * 3);
}

// The square picture keeps its size, so turning it again and again measures
// the turn alone.
void RepeatedTurn(benchmark::State& state, double angle) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  TBitmap b;
  MakePicture(b, n);
  for (auto _ : state) {
    RotateBitmap(b, clWhite, angle);
    benchmark::DoNotOptimize(b.Row(0));
  }
  SetBytes(state, n);
}

void BM_RotateQuarter(benchmark::State& state) { RepeatedTurn(state, 90); }
BENCHMARK(BM_RotateQuarter)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_RotateHalf(benchmark::State& state) { RepeatedTurn(state, 180); }
BENCHMARK(BM_RotateHalf)->Arg(8192)->Unit(benchmark::kMillisecond);

// 30 degrees grows the picture, so each turn starts again from the source,
// copied outside the timed part.
void BM_RotateAnyAngle(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  TBitmap source;
  MakePicture(source, n);
  TBitmap b;
  for (auto _ : state) {
    state.PauseTiming();
    b.Assign(source);
    state.ResumeTiming();
    RotateBitmap(b, clWhite, 30);
    benchmark::DoNotOptimize(b.Row(0));
  }
  SetBytes(state, n);
}
BENCHMARK(BM_RotateAnyAngle)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
