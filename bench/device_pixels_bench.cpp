// The extra cost of a screen whose scale factor is not 1: spreading a full
// 722 x 527 image area over the device pixels, at 1.25, 1.5 and 2.
#include <benchmark/benchmark.h>

#include <QImage>

#include "widgets/device_pixels.h"

namespace {

void BM_SpreadToDevicePixels(benchmark::State& state) {
  const qreal ratio = static_cast<qreal>(state.range(0)) / 100;
  const QRect area(0, 0, 722, 527);
  QImage part(area.size(), QImage::Format_RGB32);
  part.fill(qRgb(10, 200, 30));
  const DeviceGrid grid(ratio, QPoint(99, 23));
  for (auto _ : state) {
    const DeviceGrid::DeviceImage device = grid.Spread(part, area, area, qRgb(240, 240, 240));
    benchmark::DoNotOptimize(device.Image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * area.width() * area.height());
}
BENCHMARK(BM_SpreadToDevicePixels)->Arg(125)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
