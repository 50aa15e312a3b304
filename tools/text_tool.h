// The text stamp: the first 15 characters of the text field, at the font
// size of the size field, with the top left of its box at the press point.
#pragma once

#include <QString>

#include "tools/tool_controls.h"

// At most `count` characters from the start of text; a character outside
// the Basic Multilingual Plane counts as one and is never cut in two.
QString FirstCharacters(const QString& text, qsizetype count);

// Throws EConvertError for a size field that holds no whole number, before
// anything is set or drawn.
void TextPress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y);
