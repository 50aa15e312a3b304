// The drawing surface of a bitmap: pen, brush, font and current position,
// and the drawing operations, exact to the pixel. Points outside the bitmap
// are valid arguments everywhere; what falls outside has no effect.
#pragma once

#include <QString>
#include <cstdint>

#include "raster/types.h"

class TBitmap;

enum class TPenMode {
  pmCopy,    // a drawn pixel takes the pen colour
  pmNotXor,  // each channel becomes ~(pen ^ pixel): drawing twice restores
};

enum class TFillStyle { fsSurface, fsBorder };

struct TPen {
  TColor Color = clBlack;
  TPenMode Mode = TPenMode::pmCopy;
};

struct TBrush {
  TColor Color = clWhite;
};

// The window-text colour that fonts are drawn in.
constexpr TColor clWindowText = clBlack;

// The family that stands in for "MS Sans Serif" on every machine, so that
// text looks the same wherever it is drawn.
inline const char* const kFallbackFontFamily = "DejaVu Sans";

struct TFont {
  QString Name = QStringLiteral("MS Sans Serif");
  int Size = 8;  // points
  TColor Color = clWindowText;
  int PixelsPerInch = 96;
  // The character height in pixels: Size * PixelsPerInch / 72, rounded.
  int PixelHeight() const;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap);

  TPen Pen;
  TBrush Brush;
  TFont Font;
  TPoint PenPos;  // the current position

  TBitmap& Bitmap() { return bitmap_; }
  const TBitmap& Bitmap() const { return bitmap_; }

  void MoveTo(std::int32_t x, std::int32_t y);
  // A one-pixel line from PenPos to (x, y) without (x, y) itself, in the pen
  // mode; PenPos becomes (x, y).
  void LineTo(std::int32_t x, std::int32_t y);
  void FillRect(const TRect& rect);   // brush
  void FrameRect(const TRect& rect);  // the ring of rect, in the brush colour
  // The ring in the pen, the inside in the brush colour; the pen mode applies
  // to both.
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void Ellipse(const TRect& rect);
  void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  // Inverts every second pixel of the ring; the same call again restores it.
  void DrawFocusRect(const TRect& rect);
  // The region of colour `colour` connected to (x, y), in the brush colour.
  void FloodFill(std::int32_t x, std::int32_t y, TColor colour, TFillStyle style = TFillStyle::fsSurface);
  // kNoColour outside the bitmap.
  TColor Pixels(std::int32_t x, std::int32_t y) const;
  void SetPixels(std::int32_t x, std::int32_t y, TColor colour);
  // The text on a box of the brush colour, top-left at (x, y); PenPos moves
  // to (x + text width, y).
  void TextOut(std::int32_t x, std::int32_t y, const QString& text);
  std::int32_t TextWidth(const QString& text) const;
  std::int32_t TextHeight(const QString& text) const;
  // Copies source's pixels of sourceRect into destRect of this surface,
  // scaled by whole pixels when the sizes differ.
  void CopyRect(const TRect& destRect, const TCanvas& source, const TRect& sourceRect);

 private:
  TBitmap& bitmap_;
};
