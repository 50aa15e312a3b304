// The drawing surface on large pictures. BM_MemcpyPicture, a plain copy of a
// 24-bit picture's bytes, is the yardstick for the whole-picture operations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "raster/bitmap.h"
#include "raster/canvas.h"

namespace {

void SetPicture(benchmark::State& state, std::int64_t side) {
  state.SetBytesProcessed(state.iterations() * side * side * 3);
  state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_MemcpyPicture(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::size_t bytes = TBitmap::StrideFor(n, 24) * static_cast<std::size_t>(n);
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  SetPicture(state, n);
}
BENCHMARK(BM_MemcpyPicture)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

// Fills the whole region of the seed's colour with the other of two colours,
// so that every iteration fills the same pixels again. With a snapshot, each
// fill comes right after a copy of the bitmap is taken (outside the timed
// part), as after a click on the fill button: it writes on shared pixels.
void AlternatingFill(benchmark::State& state, TBitmap& b, TBitmap* snapshot = nullptr) {
  TCanvas& c = b.Canvas();
  TColor now = b.GetPixel(0, 0), other = 0x00FFFF;
  for (auto _ : state) {
    if (snapshot) {
      state.PauseTiming();
      snapshot->Assign(b);
      state.ResumeTiming();
    }
    c.Brush.Color = other;
    c.FloodFill(0, 0, now);
    std::swap(now, other);
    benchmark::DoNotOptimize(b.Row(0));
  }
}

void BM_FloodFillPlain(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  TBitmap b(n, n, PixelLayout::Rgb24());
  AlternatingFill(state, b);
  SetPicture(state, n);
}
BENCHMARK(BM_FloodFillPlain)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_FloodFillPlainAfterSnapshot(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  TBitmap b(n, n, PixelLayout::Rgb24()), snapshot;
  AlternatingFill(state, b, &snapshot);
  SetPicture(state, n);
}
BENCHMARK(BM_FloodFillPlainAfterSnapshot)->Arg(8192)->Unit(benchmark::kMillisecond);

// One-pixel corridors on every second row, joined at alternate ends: a
// serpentine through half the picture.
void BM_FloodFillMaze(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  TBitmap b(n, n, PixelLayout::Rgb24(), clBlack);
  TCanvas& c = b.Canvas();
  c.Brush.Color = clWhite;
  for (std::int32_t y = 0; y < n; y += 2) {
    c.FillRect(Rect(0, y, n, y + 1));
    const std::int32_t gap = (y / 2) % 2 == 0 ? n - 1 : 0;
    c.FillRect(Rect(gap, y + 1, gap + 1, y + 2));
  }
  AlternatingFill(state, b);
  SetPicture(state, n);
}
BENCHMARK(BM_FloodFillMaze)->Arg(4096)->Unit(benchmark::kMillisecond);

// 1000 rubber-line segments of an image area's size: their cost must not
// grow with the picture they are drawn on.
void BM_LineTo(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  TBitmap b(n, n == 722 ? 527 : n, PixelLayout::Device());
  TCanvas& c = b.Canvas();
  c.Pen.Mode = TPenMode::pmNotXor;
  std::mt19937 rng(1);
  std::vector<TPoint> ends(1001);
  for (TPoint& p : ends)
    p = {static_cast<std::int32_t>(rng() % 922) - 100, static_cast<std::int32_t>(rng() % 727) - 100};
  std::int64_t steps = 0;
  for (auto _ : state) {
    c.MoveTo(ends[0].X, ends[0].Y);
    for (std::size_t i = 1; i < ends.size(); ++i) c.LineTo(ends[i].X, ends[i].Y);
    benchmark::DoNotOptimize(b.Row(0));
  }
  for (std::size_t i = 1; i < ends.size(); ++i)
    steps += std::max(std::abs(ends[i].X - ends[i - 1].X), std::abs(ends[i].Y - ends[i - 1].Y));
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["steps"] =
      benchmark::Counter(static_cast<double>(steps * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineTo)->Arg(722)->Arg(8192)->Unit(benchmark::kMicrosecond);

}  // namespace
