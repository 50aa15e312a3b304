#include "raster/raster_text.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "raster/bitmap.h"
#include "raster/canvas.h"
#include "raster/raster_ops.h"

namespace {

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int TFont::PixelHeight() const {
  // Sizes a user can type without a natural meaning still give a quick, sane
  // height: 0 is the default 8 points, a negative size counts as its
  // magnitude, and the height lies between 1 and 2048 pixels.
  const std::int64_t points = Size == 0 ? 8 : (Size < 0 ? -std::int64_t{Size} : std::int64_t{Size});
  const std::int64_t perInch = PixelsPerInch > 0 ? PixelsPerInch : 96;
  const std::int64_t pixels = (points * perInch + 36) / 72;
  return static_cast<int>(std::clamp<std::int64_t>(pixels, 1, 2048));
}

QFont RasterFont(const TFont& font) {
  const bool fallback = font.Name.isEmpty() || font.Name == QStringLiteral("MS Sans Serif");
  QFont qt;
  qt.setFamilies({fallback ? QString::fromLatin1(kFallbackFontFamily) : font.Name});
  qt.setPixelSize(font.PixelHeight());
  // Two-colour glyphs, fixed hinting and no borrowing of glyphs from other
  // families: the same text gives the same pixels on every machine.
  qt.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::NoFontMerging));
  qt.setHintingPreference(QFont::PreferFullHinting);
  return qt;
}

void TCanvas::TextOut(std::int32_t x, std::int32_t y, const QString& text) {
  PenPos = {x, y};
  if (text.isEmpty()) return;
  const QFont font = RasterFont(Font);
  const QFontMetrics metrics(font);
  const std::int64_t width = metrics.horizontalAdvance(text), height = metrics.height();
  PenPos = {Clamp32(std::int64_t{x} + width), y};
  // Only the part of the box inside the bitmap is rendered.
  const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, bitmap_.Width());
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + height, bitmap_.Height());
  if (left >= right || top >= bottom) return;
  QImage glyphs(static_cast<int>(right - left), static_cast<int>(bottom - top), QImage::Format_ARGB32_Premultiplied);
  glyphs.fill(Qt::transparent);
  {
    QPainter painter(&glyphs);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(static_cast<double>(x - left), static_cast<double>(y - top + metrics.ascent())), text);
  }
  const RasterOp box = StoreOp(bitmap_, Brush.Color);
  const RasterOp ink = StoreOp(bitmap_, Font.Color);
  const int columns = glyphs.width();
  bitmap_.DetachRows(static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom));
  for (int j = 0; j < glyphs.height(); ++j) {
    const auto* line = reinterpret_cast<const QRgb*>(glyphs.constScanLine(j));
    const auto row = static_cast<std::int32_t>(top + j);
    // Runs of letter pixels and of box pixels; a glyph pixel counts as a
    // letter pixel when it is at least half covered.
    int run = 0;
    while (run < columns) {
      const bool letter = qAlpha(line[run]) >= 128;
      int end = run + 1;
      while (end < columns && (qAlpha(line[end]) >= 128) == letter) ++end;
      ApplySpan(bitmap_, row, static_cast<std::int32_t>(left + run), static_cast<std::int32_t>(left + end),
                letter ? ink : box);
      run = end;
    }
  }
  bitmap_.Changed(TRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                        static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)});
}

std::int32_t TCanvas::TextWidth(const QString& text) const {
  return QFontMetrics(RasterFont(Font)).horizontalAdvance(text);
}

std::int32_t TCanvas::TextHeight(const QString&) const { return QFontMetrics(RasterFont(Font)).height(); }
