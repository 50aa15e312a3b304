// The cost of repainting the image area from a small and a large picture:
// it may not grow with the picture's size. And the whole Open of a large
// picture, which should cost little more than reading its file.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "bench/bench_pictures.h"
#include "files/commands.h"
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

// Open without the dialog: the file of BM_BmpRead24 at the same side is
// loaded into the picture of the image area, the snapshot is taken and the
// area is painted for the first time.
void BM_OpenPicture(benchmark::State& state) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("large.bmp"));
  const QByteArray bytes = PictureFile(static_cast<std::int32_t>(state.range(0)), PixelLayout::Rgb24());
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      state.SkipWithError("cannot write the picture file");
      return;
    }
  }
  TImage area;
  area.Stretch = true;
  area.SetBounds(0, 0, 722, 527);
  TBitmap snapshot;
  QImage screen(722, 527, QImage::Format_RGB32);
  for (auto _ : state) {
    OpenPictureFile(path, area.Picture(), snapshot);
    area.render(&screen);
    benchmark::DoNotOptimize(screen.constBits());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_OpenPicture)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
