// Moving a 256 x 256 selection on a small and a large picture, beside its
// yardstick: the selection's bytes copied three times per move event (the
// place it leaves restored, that place filled, the pixels put at the new
// place). A move may cost in proportion to the selection, never to the picture.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/tool_bench.h"
#include "picture/snapshot.h"
#include "tools/dispatch.h"

namespace {

constexpr int kSide = 256;  // the selection's width and height
constexpr int kMovesPerIteration = 1000;
constexpr int kCorner = 100;  // the selection's top left when made

// The pointer's place at move i, starting from (200, 200): within 100 pixels
// of it, so that the selection stays inside a 722 x 527 picture.
int MoveX(int i) { return 200 + (i * 37) % 200 - 100; }
int MoveY(int i) { return 200 + (i * 53) % 200 - 100; }

void CountBytes(benchmark::State& state, std::size_t bytesPerPixel) {
  const auto perMove = static_cast<std::int64_t>(3 * kSide * kSide * bytesPerPixel);
  state.SetBytesProcessed(state.iterations() * kMovesPerIteration * perMove);
  state.SetItemsProcessed(state.iterations() * kMovesPerIteration);
}

void BM_SelectionMove(benchmark::State& state) {
  ToolBench bench(static_cast<int>(state.range(0)), &ToolControls::SBRect);
  UndoBitmap = std::make_unique<TBitmap>();
  // The selection, then a press inside it that begins the move (and takes
  // the snapshot, which is not measured).
  PointerPress(bench.controls, TMouseButton::mbLeft, ssLeft, kCorner, kCorner);
  PointerMove(bench.controls, ssLeft, kCorner + kSide, kCorner + kSide);
  PointerRelease(bench.controls, TMouseButton::mbLeft, 0, kCorner + kSide, kCorner + kSide);
  PointerPress(bench.controls, TMouseButton::mbLeft, ssLeft, 200, 200);
  for (auto _ : state) {
    for (int i = 0; i < kMovesPerIteration; ++i) PointerMove(bench.controls, ssLeft, MoveX(i), MoveY(i));
  }
  PointerRelease(bench.controls, TMouseButton::mbLeft, 0, 200, 200);
  CountBytes(state, bench.controls.Image1->Picture().BitmapOrNull()->BitsPerPixel() / 8);
  UndoBitmap.reset();
}
BENCHMARK(BM_SelectionMove)->Arg(722)->Arg(8192)->Unit(benchmark::kMillisecond);

// The yardstick: for the same places as above, three copies of the
// selection's rows from a snapshot-sized bitmap into a picture-sized one.
void BM_SelectionBytesCopy(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  const std::int32_t height = side == 722 ? 527 : side;
  TBitmap picture(side, height), snapshot(side, height);
  const std::size_t pixel = picture.BitsPerPixel() / 8, row = kSide * pixel;
  auto copy = [&](int left, int top) {
    for (int y = 0; y < kSide; ++y) {
      std::memcpy(picture.Row(top + y) + left * pixel, snapshot.Row(kCorner + y) + kCorner * pixel, row);
    }
  };
  for (auto _ : state) {
    int left = kCorner, top = kCorner;
    for (int i = 0; i < kMovesPerIteration; ++i) {
      copy(left, top);
      copy(kCorner, kCorner);
      left = kCorner + MoveX(i) - 200;
      top = kCorner + MoveY(i) - 200;
      copy(left, top);
    }
    benchmark::DoNotOptimize(picture.Row(0));
    benchmark::ClobberMemory();
  }
  CountBytes(state, pixel);
}
BENCHMARK(BM_SelectionBytesCopy)->Arg(722)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace
