#include "tools/frame_tools.h"

#include <algorithm>

#include "picture/snapshot.h"
#include "tools/interaction_state.h"

namespace {

bool StrictlyInside(const TRect& r, std::int32_t X, std::int32_t Y) {
  return r.Left < X && X < r.Right && r.Top < Y && Y < r.Bottom;
}

TRect Shifted(const TRect& r, std::int32_t dx, std::int32_t dy) {
  return Rect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
}

// Selection -> Move: the press toggles the frame first, so the snapshot
// holds the picture without a frame that was shown, or with one that an
// earlier press had hidden.
void BeginMove(const ToolControls& controls, TCanvas& canvas) {
  Moving = true;
  Selected = false;
  SourceRect = MarkRect;
  TakeSnapshot(*UndoBitmap, controls.Image1->Picture());
  canvas.Brush.Color = controls.ForegroundColour();  // fills the place the selection leaves
}

// Move -> Move: every pixel placed comes from the snapshot, so a move onto
// an overlapping place copies the selection as it was at the press.
void MoveSelection(TCanvas& canvas, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  const TCanvas& snapshot = UndoBitmap->Canvas();
  canvas.CopyRect(MarkRect, snapshot, MarkRect);      // the old place back, its frame gone
  if (!(Shift & ssCtrl)) canvas.FillRect(SourceRect);  // Ctrl is read at every move event
  MarkRect = Shifted(MarkRect, X - StartX, Y - StartY);
  StartX = X;
  StartY = Y;
  canvas.CopyRect(MarkRect, snapshot, SourceRect);
  canvas.DrawFocusRect(MarkRect);
}

}  // namespace

void FramePress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y) {
  if (Selected) {
    // Selection: a press toggles the frame; only strictly inside does a
    // move begin, anywhere else the selection stays.
    canvas.DrawFocusRect(MarkRect);
    if (StrictlyInside(MarkRect, X, Y)) BeginMove(controls, canvas);
  } else {
    // Idle -> Rubber frame, starting as the empty rectangle at the press.
    Dragging = true;
    MarkRect = Rect(X, Y, X, Y);
    canvas.DrawFocusRect(MarkRect);
  }
}

void FrameMove(TCanvas& canvas, const ToolControls& controls, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (Dragging) {
    canvas.DrawFocusRect(MarkRect);
    MarkRect = Rect(std::min(StartX, X), std::min(StartY, Y), std::max(StartX, X), std::max(StartY, Y));
    canvas.DrawFocusRect(MarkRect);
  } else if (Moving && controls.SBRect->Down()) {
    MoveSelection(canvas, Shift, X, Y);
  }
  // Otherwise (a shape tool during a move, or the selection at rest) nothing.
}

// Move -> Idle: removes the last move's frame, or, when no move came, undoes
// the press's toggle; a frame shown then stays as pixels. Rubber frame ->
// Selection: the rubber frame stays as the selection frame.
void SelectionRelease(TCanvas& canvas) {
  if (Moving) canvas.DrawFocusRect(MarkRect);
  if (Dragging && !Selected) Selected = true;
}

// The outline covers the rubber frame's dots, so it is not removed first.
void RectangleRelease(TCanvas& canvas, const ToolControls& controls) {
  canvas.Brush.Color = controls.ForegroundColour();
  canvas.FrameRect(MarkRect);
}

// Filled with whatever brush colour was set last. The closing dotted frame
// removes the rubber frame (dots the ellipse painted over stay inverted), or
// undoes the press's toggle of a selection frame.
void EllipseRelease(TCanvas& canvas, const ToolControls& controls) {
  canvas.Pen.Color = controls.ForegroundColour();
  canvas.Ellipse(MarkRect);
  canvas.DrawFocusRect(MarkRect);
}

// The outline covers the rubber frame's dots, so it is not removed first.
void FilledRectangleRelease(TCanvas& canvas, const ToolControls& controls) {
  canvas.Brush.Color = controls.BackgroundColour();
  canvas.Pen.Color = controls.ForegroundColour();
  canvas.Rectangle(MarkRect.Left, MarkRect.Top, MarkRect.Right, MarkRect.Bottom);
}
