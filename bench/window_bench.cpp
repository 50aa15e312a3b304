// The cost of a pen move and of repainting the image area, on a small and a
// large picture: neither may grow with the picture's size.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "platform/bitmap.h"
#include "platform/controls.h"
#include "platform/image.h"
#include "tools/dispatch.h"

namespace {

// The image area and the controls the pen reads, outside any window.
struct PenSetup {
  TImage area;
  TImage foreground;
  TImage background;
  TSpeedButton buttons[9];
  ToolControls controls;

  explicit PenSetup(int side) {
    area.Stretch = true;
    area.SetBounds(0, 0, 722, 527);
    area.Picture().SetGraphic(std::make_unique<TBitmap>(side == 722 ? 722 : side, side == 722 ? 527 : side));
    foreground.SetBounds(0, 0, 25, 25);
    background.SetBounds(0, 0, 25, 25);
    controls.Image1 = &area;
    controls.Image2 = &foreground;
    controls.Image3 = &background;
    TSpeedButton** members[] = {&controls.SBLine, &controls.SBRectangle, &controls.SBEllipse,
                              &controls.SBPen,  &controls.SBErase,     &controls.SBRect,
                              &controls.SBFillRec, &controls.SBBrush,  &controls.SBText};
    for (int i = 0; i < 9; ++i) *members[i] = &buttons[i];
    controls.SBPen->SetDown(true);
  }
};

// 1,000 moves of a left-button stroke zigzagging over the area.
void BM_PenStroke(benchmark::State& state) {
  PenSetup setup(static_cast<int>(state.range(0)));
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
