// The cost of one step of the line, eraser and text tools on a small and a
// large picture: a pointer event may never cost in proportion to the picture.
#include <benchmark/benchmark.h>

#include "bench/tool_bench.h"
#include "picture/snapshot.h"
#include "tools/dispatch.h"

namespace {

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

// A left-button stroke of 1,000 moves zigzagging over the area; with
// afterSnapshot, each stroke begins right after a snapshot of the picture
// (taken outside the timed part), so that it draws on shared pixels.
void RunStroke(benchmark::State& state, TSpeedButton* ToolControls::*tool, bool afterSnapshot = false) {
  ToolBench bench(static_cast<int>(state.range(0)), tool);
  TBitmap snapshot;
  for (auto _ : state) {
    if (afterSnapshot) {
      state.PauseTiming();
      TakeSnapshot(snapshot, bench.controls.Image1->Picture());
      state.ResumeTiming();
    }
    PointerPress(bench.controls, TMouseButton::mbLeft, ssLeft, 10, 10);
    for (int i = 0; i < 1000; ++i) PointerMove(bench.controls, ssLeft, 10 + (i * 37) % 700, 10 + (i * 53) % 500);
    PointerRelease(bench.controls, TMouseButton::mbLeft, 0, 10, 10);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

// Each move draws one pen segment.
void BM_PenStroke(benchmark::State& state) { RunStroke(state, &ToolControls::SBPen); }
BENCHMARK(BM_PenStroke)->Arg(722)->Arg(8192)->Unit(benchmark::kMicrosecond);

// The same stroke on a picture whose pixels the snapshot holds too.
void BM_PenStrokeAfterSnapshot(benchmark::State& state) { RunStroke(state, &ToolControls::SBPen, true); }
BENCHMARK(BM_PenStrokeAfterSnapshot)->Arg(722)->Arg(8192)->Unit(benchmark::kMicrosecond);

// Each move moves the eraser marker and paints a square.
void BM_EraserStroke(benchmark::State& state) { RunStroke(state, &ToolControls::SBErase); }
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
