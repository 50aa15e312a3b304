/*
 * Routes pointer events on the image area to the tool whose button is down, the first match in
 * each chain winning. A press records its point in the shared Interaction, moves carry the gesture
 * on from there, and a release finishes it before the drag flags are cleared.
 */
#include "tools/dispatch.h"

#include "tools/eraser_tool.h"
#include "tools/fill_tool.h"
#include "tools/frame_tools.h"
#include "tools/interaction_state.h"
#include "tools/line_tool.h"
#include "tools/pen_tool.h"
#include "tools/text_tool.h"

void PointerPress(const ToolControls& c, TMouseButton Button, TShiftState, std::int32_t X, std::int32_t Y) {
  TCanvas& canvas = c.Image1->Canvas();  // fails for an icon or a metafile: nothing below happens
  // FrameMove spans the rubber frame from this point: a press at 30,40 and a move to 10,50 give
  // 10,40 to 30,50.
  Interaction.StartX = X;
  Interaction.StartY = Y;
  if (c.SBPen->Down()) {
    PenPress(canvas, c, X, Y);
  } else if (c.SBText->Down()) {
    TextPress(canvas, c, X, Y);
  } else if (c.SBLine->Down()) {
    LinePress(canvas, c, X, Y);
  } else if (c.SBBrush->Down()) {
    FillPress(canvas, c, Button, X, Y);
  } else if (c.SBErase->Down()) {
    EraserPress(canvas, c, X, Y);
  } else if (c.SBRect->Down() || c.SBRectangle->Down() || c.SBFillRec->Down() || c.SBEllipse->Down()) {
    FramePress(canvas, c, X, Y);
  }
}

void PointerMove(const ToolControls& c, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (!(Shift & ssLeft)) return;  // nothing is fetched or drawn without the left button
  if (c.SBLine->Down()) {
    LineMove(c.Image1->Canvas(), X, Y);
  } else if (c.SBPen->Down()) {
    PenMove(c.Image1->Canvas(), X, Y);
  } else if (c.SBErase->Down()) {
    EraserMove(c.Image1->Canvas(), X, Y);
  } else if ((c.SBRect->Down() && (Interaction.Dragging || Interaction.Moving)) || c.SBRectangle->Down() ||
             c.SBFillRec->Down() || c.SBEllipse->Down()) {
    // The selection tool gets here only during a drag or move, so a selection at rest fetches no
    // canvas.
    FrameMove(c.Image1->Canvas(), c, Shift, X, Y);
  }
}

void PointerRelease(const ToolControls& c, TMouseButton, TShiftState, std::int32_t X, std::int32_t Y) {
  TCanvas& canvas = c.Image1->Canvas();  // fetched whatever the tool; a failure leaves the flags as they are
  if (c.SBLine->Down()) {
    LineRelease(canvas, X, Y);
  } else if (c.SBRect->Down()) {
    SelectionRelease(canvas);
  } else if (c.SBRectangle->Down()) {
    RectangleRelease(canvas, c);
  } else if (c.SBEllipse->Down()) {
    EllipseRelease(canvas, c);
  } else if (c.SBFillRec->Down()) {
    FilledRectangleRelease(canvas, c);
  } else if (c.SBErase->Down()) {
    EraserRelease(canvas);
  }
  // Cleared after the tool's step because SelectionRelease reads both flags; Selected stays for
  // the next press.
  Interaction.Dragging = false;
  Interaction.Moving = false;
}
