#include "tools/line_tool.h"

#include "tools/interaction_state.h"

namespace {
void LineFromStart(TCanvas& canvas, std::int32_t X, std::int32_t Y) {
  canvas.MoveTo(Interaction.StartX, Interaction.StartY);
  canvas.LineTo(X, Y);
}
}  // namespace

// Draws nothing: the first move's rubber line is then the empty line from
// the press point to itself.
void LinePress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y) {
  Interaction.LineEndX = X;
  Interaction.LineEndY = Y;
  canvas.Pen.Mode = TPenMode::pmNotXor;
  canvas.Pen.Color = controls.ForegroundColour();
}

// Drawing the rubber line again in the inverting mode removes it.
void LineMove(TCanvas& canvas, std::int32_t X, std::int32_t Y) {
  LineFromStart(canvas, Interaction.LineEndX, Interaction.LineEndY);
  LineFromStart(canvas, X, Y);
  Interaction.LineEndX = X;
  Interaction.LineEndY = Y;
}

// The last rubber line is removed in whatever mode the surface holds; a
// release that never arrived leaves the inverting mode for later tools.
void LineRelease(TCanvas& canvas, std::int32_t X, std::int32_t Y) {
  LineFromStart(canvas, Interaction.LineEndX, Interaction.LineEndY);
  canvas.Pen.Mode = TPenMode::pmCopy;
  LineFromStart(canvas, X, Y);
}
