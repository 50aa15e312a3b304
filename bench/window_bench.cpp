// The cost of a pen move and of repainting the image area, on a small and a
// large picture: neither may grow with the picture's size.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "bench/tool_bench.h"
#include "platform/bitmap.h"
#include "platform/image.h"
#include "tools/dispatch.h"

namespace {

// 1,000 moves of a left-button stroke zigzagging over the area.
void BM_PenStroke(benchmark::State& state) {
  ToolBench setup(static_cast<int>(state.range(0)), &ToolControls::SBPen);
  for (auto _ : state) {
    PointerPress(setup.controls, TMouseButton::mbLeft, ssLeft, 10, 10);
    for (int i = 0; i < 1000; ++i) PointerMove(setup.controls, ssLeft, 10 + (i * 37) % 700, 10 + (i * 53) % 500);
    PointerRelease(setup.controls, TMouseButton::mbLeft, 0, 10, 10);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PenStroke)->Arg(722)->Arg(8192)->Unit(benchmark::kMicrosecond);

// One full repaint of a 722 x 527 area showing the picture stretched to it.
void BM_PaintArea(benchmark::State& state) {
  TImage area;
  area.Stretch = true;
  area.SetBounds(0, 0, 722, 527);
  const int side = static_cast<int>(state.range(0));
  area.Picture().SetGraphic(std::make_unique<TBitmap>(side == 722 ? 722 : side, side == 722 ? 527 : side));
  QImage screen(722, 527, QImage::Format_RGB32);
  for (auto _ : state) {
    area.render(&screen);
    benchmark::DoNotOptimize(screen.constBits());
  }
  state.SetItemsProcessed(state.iterations() * 722 * 527);
}
BENCHMARK(BM_PaintArea)->Arg(722)->Arg(8192)->Unit(benchmark::kMicrosecond);

}  // namespace
