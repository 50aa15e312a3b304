#include "tools/fill_tool.h"

#include "widgets/wait_cursor.h"

// A press outside the picture reads a colour no pixel has, so nothing is
// filled; the brush colour is set all the same.
void FillPress(TCanvas& canvas, const ToolControls& controls, TMouseButton Button, std::int32_t X, std::int32_t Y) {
  canvas.Brush.Color = Button == TMouseButton::mbLeft ? controls.ForegroundColour() : controls.BackgroundColour();
  const TColor c = canvas.Pixels(X, Y);
  const WaitCursor busy;
  canvas.FloodFill(X, Y, c, TFillStyle::fsSurface);
}
