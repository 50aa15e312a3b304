/*
 * A canvas over a bitmap that reaches pixels one at a time, through Pixels and SetPixels; the
 * line, shape, fill and copy calls leave the bitmap as it is.
 */
#include "platform/canvas.h"

#include <cmath>

#include "platform/bitmap.h"

// Points to pixels, 72 points to the inch, rounded to the nearest: 8 points at 96 per inch make
// 10.67, so 11.
int TFont::PixelHeight() const { return static_cast<int>(std::lround(Size * PixelsPerInch / 72.0)); }

TCanvas::TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) { PenPos = {x, y}; }
void TCanvas::LineTo(std::int32_t x, std::int32_t y) { PenPos = {x, y}; }
void TCanvas::FillRect(const TRect&) {}
void TCanvas::FrameRect(const TRect&) {}
void TCanvas::Rectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void TCanvas::Ellipse(const TRect&) {}
void TCanvas::Ellipse(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void TCanvas::DrawFocusRect(const TRect&) {}
void TCanvas::FloodFill(std::int32_t, std::int32_t, TColor, TFillStyle) {}
TColor TCanvas::Pixels(std::int32_t x, std::int32_t y) const { return bitmap_.GetPixel(x, y); }
void TCanvas::SetPixels(std::int32_t x, std::int32_t y, TColor colour) { bitmap_.SetPixel(x, y, colour); }
// The pen ends at the given point, not past the text, which agrees with TextWidth's 0.
void TCanvas::TextOut(std::int32_t x, std::int32_t y, const QString&) { PenPos = {x, y}; }
std::int32_t TCanvas::TextWidth(const QString&) const { return 0; }
std::int32_t TCanvas::TextHeight(const QString&) const { return 0; }
void TCanvas::CopyRect(const TRect&, const TCanvas&, const TRect&) {}
