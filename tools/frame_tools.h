// The four frame tools (selection, rectangle outline, filled rectangle,
// ellipse) as one state machine over the shared interaction state:
//
//   Idle          nothing set
//   Rubber frame  Dragging   the dotted frame follows the pointer
//   Selection     Selected   a dotted frame that stays, shown or hidden
//   Move          Moving     a press inside the selection drags its pixels
//
// A press, a move and a release with any of the four tools test and change
// the same flags and the same MarkRect, whichever tool left them.
#pragma once

#include "tools/tool_controls.h"
#include "widgets/mouse.h"

// One press step for the four tools, with any button.
void FramePress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y);
// One move step for the four tools, run while the left button is held;
// Ctrl held in this event makes a selection move a copy.
void FrameMove(TCanvas& canvas, const ToolControls& controls, TShiftState Shift, std::int32_t X, std::int32_t Y);

// Each tool's release; none uses the release point.
void SelectionRelease(TCanvas& canvas);
void RectangleRelease(TCanvas& canvas, const ToolControls& controls);
void EllipseRelease(TCanvas& canvas, const ToolControls& controls);
void FilledRectangleRelease(TCanvas& canvas, const ToolControls& controls);
