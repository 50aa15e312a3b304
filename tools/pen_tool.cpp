#include "tools/pen_tool.h"

// With any button; the colour is the foreground colour at the press. The
// pen mode is left as it is: a lost line release leaves it inverting.
void PenPress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y) {
  canvas.MoveTo(X, Y);
  canvas.Pen.Color = controls.ForegroundColour();
}

// Each segment leaves out its end pixel, where the next one begins.
void PenMove(TCanvas& canvas, std::int32_t X, std::int32_t Y) { canvas.LineTo(X, Y); }
