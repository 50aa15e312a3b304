#include "app/accessible_names.h"

#include "app/unit1.h"
#include "widgets/color_grid.h"

namespace {
// Without a description only the name is set, and the control keeps whatever description it had.
void Name(QWidget* control, const char* name, const char* description = nullptr) {
  control->setAccessibleName(QString::fromUtf8(name));
  if (description) control->setAccessibleDescription(QString::fromUtf8(description));
}
}  // namespace

void NameControlsForScreenReaders(TForm1& w) {
  // The tool buttons' captions are abbreviations, and two have none: each
  // is named after its tool in full.
  Name(w.SBLine, "Line");
  Name(w.SBRectangle, "Rectangle");
  Name(w.SBEllipse, "Ellipse");
  Name(w.SBPen, "Pen");
  Name(w.SBErase, "Eraser");
  Name(w.SBRect, "Selection", "Select a rectangle to move, or to copy with Ctrl held");
  Name(w.SBFillRec, "Filled rectangle");
  Name(w.SBBrush, "Fill");
  Name(w.SBText, "Text", "Stamp the text of the text field");
  Name(w.SBColor, "Colour", "Choose the foreground colour");
  Name(w.MainMenu1, "Menu");
  Name(w.ColorGrid1, "Palette", "Left button: foreground colour; right button: background colour");
  Name(w.Zoom, "Zoom");
  Name(w.Image2, "Foreground colour");
  Name(w.Image3, "Background colour");
  w.Image2->ShowsColour = w.Image3->ShowsColour = true;  // and each says which
  w.Label1->setBuddy(w.Edit1);                           // the label's own text, "Шрифт", is its name
  Name(w.Edit1, "Font size");
  Name(w.Edit2, "Text to stamp");
  Name(w.Edit3, "Scale percentage", "The picture's display size in percent");
  Name(w.Button2, "Scale", "Scale the picture's display by the percentage");
  Name(w.Edit4, "Angle", "The rotation angle in degrees");
  Name(w.Button1, "Rotate", "Rotate the picture by the angle");
  Name(w.ScrollBox1, "Picture area");
  Name(w.Image1, "Picture");
}
