// The controls of the main window that the tools read at each event.
#pragma once

#include "raster/canvas.h"
#include "widgets/controls.h"
#include "widgets/image.h"

struct ToolControls {
  TImage* Image1 = nullptr;  // the picture and its drawing surface
  TImage* Image2 = nullptr;  // holds the foreground colour as its surface's brush colour
  TImage* Image3 = nullptr;  // holds the background colour the same way
  TEdit* Edit1 = nullptr;    // font size of the text tool
  TEdit* Edit2 = nullptr;    // the text the text tool stamps
  // The tool group.
  TSpeedButton* SBLine = nullptr;
  TSpeedButton* SBRectangle = nullptr;
  TSpeedButton* SBEllipse = nullptr;
  TSpeedButton* SBPen = nullptr;
  TSpeedButton* SBErase = nullptr;
  TSpeedButton* SBRect = nullptr;
  TSpeedButton* SBFillRec = nullptr;
  TSpeedButton* SBBrush = nullptr;
  TSpeedButton* SBText = nullptr;

  // The colours are read at the moment of use, from the indicators.
  TColor ForegroundColour() const { return Image2->Canvas().Brush.Color; }
  TColor BackgroundColour() const { return Image3->Canvas().Brush.Color; }
};
