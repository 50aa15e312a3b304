/*
 * Paints the two colour indicators through one helper, which leaves each colour in the canvas
 * brush as well as on the surface.
 */
#include "colours/colours.h"

void FillIndicator(TImage& indicator, TColor colour, WindowSize window) {
  TCanvas& canvas = indicator.Canvas();
  canvas.Brush.Color = colour;
  canvas.FillRect(Rect(0, 0, window.Width, window.Height));
}

void TakeGridColours(const TColorGrid& grid, TImage& foreground, TImage& background, WindowSize window) {
  FillIndicator(foreground, grid.ForegroundColor(), window);
  FillIndicator(background, grid.BackgroundColor(), window);
}

void ChooseForegroundColour(TColorDialog& dialog, TCanvas& surface, TImage& foreground, WindowSize window) {
  // Set before Execute, because the last line reads dialog.Color even after a cancel.
  dialog.Color = surface.Brush.Color;
  if (dialog.Execute()) surface.Brush.Color = dialog.Color;
  FillIndicator(foreground, dialog.Color, window);
}
