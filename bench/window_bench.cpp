// The cost of repainting the image area from a small and a large picture:
// it may not grow with the picture's size.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "raster/bitmap.h"
#include "widgets/image.h"

namespace {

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
