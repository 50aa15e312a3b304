#include "tools/dispatch.h"

#include "tools/interaction_state.h"
#include "tools/pen_tool.h"

void PointerPress(const ToolControls& c, TMouseButton, TShiftState, std::int32_t X, std::int32_t Y) {
  TCanvas& canvas = c.Image1->Canvas();  // fails for an icon or a metafile: nothing below happens
  StartX = X;
  StartY = Y;
  if (c.SBPen->Down()) {
    PenPress(canvas, c, X, Y);
  }
}

void PointerMove(const ToolControls& c, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (!(Shift & ssLeft)) return;  // nothing is fetched or drawn without the left button
  if (c.SBPen->Down()) {
    PenMove(c.Image1->Canvas(), X, Y);
  }
}

void PointerRelease(const ToolControls& c, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
  c.Image1->Canvas();  // fetched whatever the tool; a failure leaves the flags as they are
  Dragging = false;
  Moving = false;
}
