// The Qt font that draws a surface font: the fixed fallback family for the
// default typeface, the pixel height of the size, and two-colour glyphs. The
// surface's text operations (TextOut, TextWidth, TextHeight) are defined
// beside it, in raster_text.cpp.
#pragma once

#include <QFont>

struct TFont;

QFont RasterFont(const TFont& font);
