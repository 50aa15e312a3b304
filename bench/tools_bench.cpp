// The cost of one step of the line, eraser and text tools on a small and a
// large picture: a pointer event may never cost in proportion to the picture.
#include <benchmark/benchmark.h>

#include <array>

#include "platform/bitmap.h"
#include "platform/controls.h"
#include "platform/image.h"
#include "tools/dispatch.h"

namespace {

// The controls the tools read, outside any window, with one tool chosen.
class ToolBench {
 public:
  ToolBench(int side, TSpeedButton* ToolControls::*tool) {
    area_.Stretch = true;
    area_.SetBounds(0, 0, 722, 527);
    const bool small = side == 722;
    area_.Picture().SetGraphic(std::make_unique<TBitmap>(side, small ? 527 : side));
    for (TImage* indicator : {&foreground_, &background_}) indicator->SetBounds(0, 0, 25, 25);
    controls.Image1 = &area_;
    controls.Image2 = &foreground_;
    controls.Image3 = &background_;
    controls.Edit1 = &size_;
    controls.Edit2 = &text_;
    std::size_t next = 0;
    for (auto slot : {&ToolControls::SBLine, &ToolControls::SBRectangle, &ToolControls::SBEllipse,
                      &ToolControls::SBPen, &ToolControls::SBErase, &ToolControls::SBRect,
                      &ToolControls::SBFillRec, &ToolControls::SBBrush, &ToolControls::SBText}) {
      controls.*slot = &buttons_[next++];
    }
    (controls.*tool)->SetDown(true);
  }
  ToolControls controls;
  TEdit& Size() { return size_; }
  TEdit& Text() { return text_; }

 private:
  TImage area_, foreground_, background_;
  TEdit size_, text_;
  std::array<TSpeedButton, 9> buttons_;
};

// One move of the rubber line: the old line drawn again, the new one drawn.
void BM_LineRubberMove(benchmark::State& state) {
  ToolBench bench(static_cast<int>(state.range(0)), &ToolControls::SBLine);
  PointerPress(bench.controls, TMouseButton::mbLeft, ssLeft, 10, 10);
  bool far = false;
  for (auto _ : state) {
    far = !far;
    PointerMove(bench.controls, ssLeft, far ? 700 : 500, far ? 500 : 300);
  }
  PointerRelease(bench.controls, TMouseButton::mbLeft, 0, 500, 300);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineRubberMove)->Arg(722)->Arg(8192)->Unit(benchmark::kMicrosecond);

// A stroke of 1,000 moves, each moving the marker and painting a square.
void BM_EraserStroke(benchmark::State& state) {
  ToolBench bench(static_cast<int>(state.range(0)), &ToolControls::SBErase);
  for (auto _ : state) {
    PointerPress(bench.controls, TMouseButton::mbLeft, ssLeft, 10, 10);
    for (int i = 0; i < 1000; ++i) PointerMove(bench.controls, ssLeft, 10 + (i * 37) % 700, 10 + (i * 53) % 500);
    PointerRelease(bench.controls, TMouseButton::mbLeft, 0, 10, 10);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EraserStroke)->Arg(722)->Arg(8192)->Unit(benchmark::kMicrosecond);

// One text stamp at the given font size, the sizes a user may type that
// have no natural meaning included.
void BM_TextStamp(benchmark::State& state) {
  ToolBench bench(722, &ToolControls::SBText);
  bench.Size().setText(QString::number(state.range(0)));
  bench.Text().setText(QString::fromUtf8("Текст"));
  for (auto _ : state) PointerPress(bench.controls, TMouseButton::mbLeft, ssLeft, 20, 20);
}
BENCHMARK(BM_TextStamp)->Arg(12)->Arg(0)->Arg(-12)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
