// The foreground and background colours: held by the two indicators as the
// brush colours of their own surfaces, set from the palette grid and the
// colour dialog.
#pragma once

#include "widgets/color_grid.h"
#include "widgets/dialogs.h"
#include "widgets/image.h"

// The rectangle an indicator is filled over: the window's current outer
// size, larger than the indicator, so the whole indicator takes the colour.
struct WindowSize {
  int Width = 0;
  int Height = 0;
};

// Sets the indicator's brush colour and fills it.
void FillIndicator(TImage& indicator, TColor colour, WindowSize window);

// After a press on the grid, with any button: both indicators take the
// grid's two colours again.
void TakeGridColours(const TColorGrid& grid, TImage& foreground, TImage& background, WindowSize window);

// The colour command: the dialog opens with the surface's brush colour; OK
// sets that brush colour; either way the foreground becomes the dialog's
// colour, which after a cancel is still the preset.
void ChooseForegroundColour(TColorDialog& dialog, TCanvas& surface, TImage& foreground, WindowSize window);
