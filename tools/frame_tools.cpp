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
  Interaction.Moving = true;
  Interaction.Selected = false;
  Interaction.SourceRect = Interaction.MarkRect;
  TakeSnapshot(*UndoBitmap, controls.Image1->Picture());
  canvas.Brush.Color = controls.ForegroundColour();  // fills the place the selection leaves
}

// Move -> Move: every pixel placed comes from the snapshot, so a move onto
// an overlapping place copies the selection as it was at the press.
void MoveSelection(TCanvas& canvas, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  const TCanvas& snapshot = UndoBitmap->Canvas();
  canvas.CopyRect(Interaction.MarkRect, snapshot, Interaction.MarkRect);  // the old place back, its frame gone
  if (!(Shift & ssCtrl)) canvas.FillRect(Interaction.SourceRect);         // Ctrl is read at every move event
  Interaction.MarkRect = Shifted(Interaction.MarkRect, X - Interaction.StartX, Y - Interaction.StartY);
  Interaction.StartX = X;
  Interaction.StartY = Y;
  canvas.CopyRect(Interaction.MarkRect, snapshot, Interaction.SourceRect);
  canvas.DrawFocusRect(Interaction.MarkRect);
}

}  // namespace

void FramePress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y) {
  if (Interaction.Selected) {
    // Selection: a press toggles the frame; only strictly inside does a
    // move begin, anywhere else the selection stays.
    canvas.DrawFocusRect(Interaction.MarkRect);
    if (StrictlyInside(Interaction.MarkRect, X, Y)) BeginMove(controls, canvas);
  } else {
    // Idle -> Rubber frame, starting as the empty rectangle at the press.
    Interaction.Dragging = true;
    Interaction.MarkRect = Rect(X, Y, X, Y);
    canvas.DrawFocusRect(Interaction.MarkRect);
  }
}

void FrameMove(TCanvas& canvas, const ToolControls& controls, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (Interaction.Dragging) {
    canvas.DrawFocusRect(Interaction.MarkRect);
    Interaction.MarkRect = Rect(std::min(Interaction.StartX, X), std::min(Interaction.StartY, Y),
                                std::max(Interaction.StartX, X), std::max(Interaction.StartY, Y));
    canvas.DrawFocusRect(Interaction.MarkRect);
  } else if (Interaction.Moving && controls.SBRect->Down()) {
    MoveSelection(canvas, Shift, X, Y);
  }
  // Otherwise (a shape tool during a move, or the selection at rest) nothing.
}

// Move -> Idle: removes the last move's frame, or, when no move came, undoes
// the press's toggle; a frame shown then stays as pixels. Rubber frame ->
// Selection: the rubber frame stays as the selection frame.
void SelectionRelease(TCanvas& canvas) {
  if (Interaction.Moving) canvas.DrawFocusRect(Interaction.MarkRect);
  if (Interaction.Dragging && !Interaction.Selected) Interaction.Selected = true;
}

// The outline covers the rubber frame's dots, so it is not removed first.
void RectangleRelease(TCanvas& canvas, const ToolControls& controls) {
  canvas.Brush.Color = controls.ForegroundColour();
  canvas.FrameRect(Interaction.MarkRect);
}

// Filled with whatever brush colour was set last. The closing dotted frame
// removes the rubber frame (dots the ellipse painted over stay inverted), or
// undoes the press's toggle of a selection frame.
void EllipseRelease(TCanvas& canvas, const ToolControls& controls) {
  canvas.Pen.Color = controls.ForegroundColour();
  canvas.Ellipse(Interaction.MarkRect);
  canvas.DrawFocusRect(Interaction.MarkRect);
}

// The outline covers the rubber frame's dots, so it is not removed first.
void FilledRectangleRelease(TCanvas& canvas, const ToolControls& controls) {
  canvas.Brush.Color = controls.BackgroundColour();
  canvas.Pen.Color = controls.ForegroundColour();
  canvas.Rectangle(Interaction.MarkRect.Left, Interaction.MarkRect.Top, Interaction.MarkRect.Right,
                   Interaction.MarkRect.Bottom);
}
