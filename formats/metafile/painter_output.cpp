// Draws the player's calls with a painter: shapes with their binary raster
// operation, text character by character, pictures with their three-operand
// raster operation.
#include "formats/metafile/painter_output.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QtMath>
#include <cmath>

#include "raster/bitmap.h"
#include "raster/raster_ops.h"
#include "raster/raster_shapes.h"

namespace metafile {
namespace {

QPainter::CompositionMode Rop2Mode(int rop) {
  switch (rop) {
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// The colour a pixel of the picture being drawn shows: where nothing has
// been drawn, the white it is shown on.
TColor ShownColour(QRgb premultiplied) {
  if (qAlpha(premultiplied) == 0) return clWhite;
  const QRgb p = qUnpremultiply(premultiplied);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

// A picture's part to draw with the transform that places it.
struct MirroredPart {
  std::optional<QImage> Image;  // none: the picture itself
  QRectF Source;
  QTransform Transform;
};

// One axis of a copied part of a picture, from start to end: a picture
// coordinate v is v - start on the part, or end - v where it is mirrored;
// the scale and shift that place it, and the source's span on it.
struct PartAxis {
  double Scale, Shift, From, To;
};

PartAxis OnPart(bool mirrored, double start, double end, double scale, double shift, double from, double to) {
  if (mirrored) return {-scale, shift + scale * end, end - to, end - from};
  return {scale, shift + scale * start, from - start, to - start};
}

// Qt's scaled drawing of a picture mirrored by its transform can read far
// outside the picture when the destination is less than a pixel high (a
// fuzz finding, kept): the part drawn is mirrored here instead, and drawn
// with positive scales to the same place.
MirroredPart TurnedTheRightWayRound(const ImageDraw& draw) {
  const QTransform& t = draw.Transform;
  const bool acrossFlipped = t.m11() < 0, downFlipped = t.m22() < 0;
  if (t.m12() != 0 || t.m21() != 0 || (!acrossFlipped && !downFlipped)) return {std::nullopt, draw.Source, t};
  const QRect part = draw.Source.toAlignedRect() & draw.Image->rect();
  if (part.isEmpty()) return {std::nullopt, draw.Source, t};
  const PartAxis across = OnPart(acrossFlipped, part.left(), part.left() + part.width(), t.m11(), t.dx(),
                                 draw.Source.left(), draw.Source.right());
  const PartAxis down = OnPart(downFlipped, part.top(), part.top() + part.height(), t.m22(), t.dy(), draw.Source.top(),
                               draw.Source.bottom());
  return {draw.Image->copy(part).mirrored(acrossFlipped, downFlipped),
          QRectF(QPointF(across.From, down.From), QPointF(across.To, down.To)),
          QTransform(across.Scale, 0, 0, down.Scale, across.Shift, down.Shift)};
}

}  // namespace

void PainterOutput::SetClip(const std::optional<QRegion>& clip) {
  if (clip) {
    painter_.setClipRegion(*clip);
  } else {
    painter_.setClipping(false);
  }
}

void PainterOutput::Shape(const char*, const QPainterPath& path, const ShapeStyle& style) {
  if (style.Rop2 == R2_NOP) return;
  std::optional<QPen> pen = style.Pen;
  std::optional<QBrush> brush = style.Brush;
  // Black and white ignore the pen's and brush's colours.
  if (style.Rop2 == R2_BLACK || style.Rop2 == R2_WHITE) {
    const QColor colour = style.Rop2 == R2_BLACK ? Qt::black : Qt::white;
    if (pen) pen->setColor(colour);
    if (brush) brush = QBrush(colour);
  }
  painter_.setCompositionMode(Rop2Mode(style.Rop2));
  painter_.setPen(pen ? *pen : QPen(Qt::NoPen));
  painter_.setBrush(brush ? *brush : QBrush(Qt::NoBrush));
  painter_.setBackgroundMode(style.Background ? Qt::OpaqueMode : Qt::TransparentMode);
  if (style.Background) painter_.setBackground(*style.Background);
  painter_.drawPath(path);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void PainterOutput::Text(const TextRun& run) {
  if (run.Background) {
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(*run.Background);
    painter_.drawPolygon(run.BackgroundBox);
  }
  painter_.setFont(run.Font);
  painter_.setPen(run.Colour);
  painter_.setBackgroundMode(Qt::TransparentMode);
  const QTransform saved = painter_.transform();
  if (run.GlyphIndices) {
    DrawGlyphs(run);
    painter_.setTransform(saved);
    return;
  }
  if (run.Positions.empty()) {
    painter_.translate(run.Origin);
    painter_.rotate(-run.Angle);
    painter_.drawText(QPointF(0, 0), run.Text);
    painter_.setTransform(saved);
    return;
  }
  // One place for each character; a surrogate pair is one character.
  std::size_t place = 0;
  for (qsizetype i = 0; i < run.Text.size() && place < run.Positions.size(); ++place) {
    const qsizetype length =
        i + 1 < run.Text.size() && run.Text[i].isHighSurrogate() && run.Text[i + 1].isLowSurrogate() ? 2 : 1;
    painter_.translate(run.Positions[place]);
    painter_.rotate(-run.Angle);
    painter_.drawText(QPointF(0, 0), run.Text.mid(i, length));
    painter_.setTransform(saved);
    i += length;
  }
}

// The glyphs as one run along the turned baseline.
void PainterOutput::DrawGlyphs(const TextRun& run) {
  if (run.Glyphs.empty() || run.Glyphs.size() != run.Positions.size()) return;
  const double a = qDegreesToRadians(run.Angle);
  const QPointF along(std::cos(a), -std::sin(a));
  QList<quint32> indexes;
  QList<QPointF> positions;
  for (std::size_t i = 0; i < run.Glyphs.size(); ++i) {
    indexes << run.Glyphs[i];
    const QPointF d = run.Positions[i] - run.Origin;
    positions << QPointF(d.x() * along.x() + d.y() * along.y(), 0);
  }
  QGlyphRun glyphs;
  glyphs.setRawFont(QRawFont::fromFont(run.Font));
  glyphs.setGlyphIndexes(indexes);
  glyphs.setPositions(positions);
  glyphs.setUnderline(run.Font.underline());
  glyphs.setStrikeOut(run.Font.strikeOut());
  painter_.translate(run.Origin);
  painter_.rotate(-run.Angle);
  painter_.drawGlyphRun(QPointF(0, 0), glyphs);
}

void PainterOutput::Image(const ImageDraw& draw) {
  // The three-operand raster operations by their codes; those that ignore
  // the source fill the destination with the brush, white, black or the
  // inverse of what is there.
  std::optional<QPainter::CompositionMode> mode;
  std::optional<QBrush> fill;
  switch (draw.RasterOp) {
    case SRCCOPY: mode = QPainter::CompositionMode_SourceOver; break;
    case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
    case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
    case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
    case SRCERASE: mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case NOTSRCCOPY: mode = QPainter::RasterOp_NotSource; break;
    case NOTSRCERASE: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case MERGEPAINT: mode = QPainter::RasterOp_NotSourceOrDestination; break;
    case DESTINATION: return;
    case BLACKNESS: fill = QBrush(Qt::black); break;
    case WHITENESS: fill = QBrush(Qt::white); break;
    case DSTINVERT: fill = QBrush(Qt::black), mode = QPainter::RasterOp_NotDestination; break;
    case PATINVERT: fill = draw.Brush, mode = QPainter::RasterOp_SourceXorDestination; break;
    case PATCOPY: fill = draw.Brush; break;
    default:
      // Others are drawn as a copy of the source, or of the brush without one.
      if (!draw.Image) fill = draw.Brush;
      break;
  }
  painter_.setCompositionMode(mode.value_or(QPainter::CompositionMode_SourceOver));
  if (draw.Image && !fill) {
    const QTransform saved = painter_.transform();
    const MirroredPart part = TurnedTheRightWayRound(draw);
    painter_.setTransform(part.Transform, true);
    painter_.setOpacity(draw.Opacity);
    painter_.drawImage(part.Source, part.Image ? *part.Image : *draw.Image, part.Source);
    painter_.setOpacity(1);
    painter_.setTransform(saved);
  } else if (fill) {
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(*fill);
    painter_.drawPolygon(draw.Dest);
  }
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The region is found by the editor's own fill on a map of the pixels of
// the fill's colour (entry 1 of a small table), which marks what it fills
// as entry 2; the brush is then drawn there alone, within the clip.
void PainterOutput::FloodFill(const FloodFillDraw& fill) {
  auto* image = dynamic_cast<QImage*>(painter_.device());
  if (!image || (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)) {
    return;
  }
  const QPoint at = painter_.transform().map(fill.At);
  if (!image->rect().contains(at)) return;
  const TColor colour = RGB(fill.Colour.red(), fill.Colour.green(), fill.Colour.blue());
  constexpr std::uint8_t kOther = 0, kColour = 1, kFilled = 2;
  constexpr TColor kFilledMark = RGB(255, 0, 0);
  TBitmap map(image->width(), image->height(), PixelLayout::Indexed(8, {clBlack, clWhite, kFilledMark}), clBlack);
  for (int y = 0; y < image->height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image->constScanLine(y));
    std::uint8_t* marks = map.Row(y);
    for (int x = 0; x < image->width(); ++x) marks[x] = ShownColour(row[x]) == colour ? kColour : kOther;
  }
  // A surface fill starts on its colour, a border fill anywhere but on it.
  if ((map.Row(at.y())[at.x()] == kColour) == fill.Border) return;
  const RasterOp paint = StoreOp(map, kFilledMark);
  const TRect box = fill.Border ? FloodFillBorder(map, at.x(), at.y(), clWhite, paint)
                                : FloodFillRegion(map, at.x(), at.y(), clWhite, paint);
  if (box.Right <= box.Left || box.Bottom <= box.Top) return;
  QImage patch(box.Right - box.Left, box.Bottom - box.Top, QImage::Format_ARGB32_Premultiplied);
  patch.fill(Qt::transparent);
  {
    QPainter brush(&patch);
    brush.setBrushOrigin(-box.Left, -box.Top);  // patterns line up with the picture's pixels
    brush.fillRect(patch.rect(), fill.Brush);
  }
  for (int y = 0; y < patch.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(patch.scanLine(y));
    const std::uint8_t* marks = map.Row(box.Top + y) + box.Left;
    for (int x = 0; x < patch.width(); ++x) {
      if (marks[x] != kFilled) row[x] = 0;
    }
  }
  const QTransform saved = painter_.transform();
  painter_.resetTransform();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.drawImage(QPoint(box.Left, box.Top), patch);
  painter_.setTransform(saved);
}

}  // namespace metafile
