// Taking and restoring the snapshot of a large picture: each stalls the
// window for as long as it takes, so it must not cost a copy of the picture.
// Compare with BM_MemcpyPicture, a plain copy of a 24-bit picture's bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "picture/snapshot.h"
#include "raster/canvas.h"
#include "raster/picture.h"

namespace {

// A side x side picture in the device format with a few strokes on it.
void MakePicture(TPicture& picture, std::int32_t side) {
  picture.SetGraphic(std::make_unique<TBitmap>(side, side));
  TCanvas& canvas = picture.Bitmap().Canvas();
  for (std::int32_t i = 0; i < side; i += 64) {
    canvas.MoveTo(i, 0);
    canvas.LineTo(side - i, side - 1);
  }
}

void BM_TakeSnapshot(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  TPicture picture;
  MakePicture(picture, side);
  TBitmap snapshot;
  for (auto _ : state) {
    TakeSnapshot(snapshot, picture);
    benchmark::DoNotOptimize(snapshot.Row(0));
  }
}
BENCHMARK(BM_TakeSnapshot)->Arg(722)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  TPicture picture;
  MakePicture(picture, side);
  TBitmap snapshot;
  TakeSnapshot(snapshot, picture);
  for (auto _ : state) {
    RestoreSnapshot(picture, snapshot);
    benchmark::DoNotOptimize(picture.BitmapOrNull());
  }
}
BENCHMARK(BM_Undo)->Arg(722)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace
