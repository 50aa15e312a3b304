#include "tools/eraser_tool.h"

#include "tools/interaction_state.h"

namespace {
TRect MarkerAt(std::int32_t X, std::int32_t Y) { return Rect(X - 10, Y - 10, X + 10, Y + 10); }

// The marker without its ring: nine pixels left of and above the pointer,
// eight right of and below it.
void EraseAt(TCanvas& canvas, std::int32_t X, std::int32_t Y) { canvas.FillRect(Rect(X - 9, Y - 9, X + 9, Y + 9)); }
}  // namespace

void EraserPress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y) {
  Interaction.MarkRect = MarkerAt(X, Y);
  canvas.DrawFocusRect(Interaction.MarkRect);
  canvas.Brush.Color = controls.BackgroundColour();
  EraseAt(canvas, X, Y);
}

// Uses the brush the press set; nothing joins the squares of two moves.
void EraserMove(TCanvas& canvas, std::int32_t X, std::int32_t Y) {
  canvas.DrawFocusRect(Interaction.MarkRect);
  Interaction.MarkRect = MarkerAt(X, Y);
  canvas.DrawFocusRect(Interaction.MarkRect);
  EraseAt(canvas, X, Y);
}

void EraserRelease(TCanvas& canvas) { canvas.DrawFocusRect(Interaction.MarkRect); }
