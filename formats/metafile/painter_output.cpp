// Draws the player's calls with a painter: shapes with their binary raster
// operation, text character by character, pictures with their three-operand
// raster operation.
#include "formats/metafile/painter_output.h"

#include <QPainter>

namespace metafile {
namespace {

QPainter::CompositionMode Rop2Mode(int rop) {
  switch (rop) {
    case 2: return QPainter::RasterOp_NotSourceAndNotDestination;
    case 3: return QPainter::RasterOp_NotSourceAndDestination;
    case 4: return QPainter::RasterOp_NotSource;
    case 5: return QPainter::RasterOp_SourceAndNotDestination;
    case 6: return QPainter::RasterOp_NotDestination;
    case 7: return QPainter::RasterOp_SourceXorDestination;
    case 8: return QPainter::RasterOp_NotSourceOrNotDestination;
    case 9: return QPainter::RasterOp_SourceAndDestination;
    case 10: return QPainter::RasterOp_NotSourceXorDestination;
    case 12: return QPainter::RasterOp_NotSourceOrDestination;
    case 14: return QPainter::RasterOp_SourceOrNotDestination;
    case 15: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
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
  constexpr int kBlack = 1, kNothing = 11, kWhite = 16;
  if (style.Rop2 == kNothing) return;
  std::optional<QPen> pen = style.Pen;
  std::optional<QBrush> brush = style.Brush;
  // Black and white ignore the pen's and brush's colours.
  if (style.Rop2 == kBlack || style.Rop2 == kWhite) {
    const QColor colour = style.Rop2 == kBlack ? Qt::black : Qt::white;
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
  if (run.Positions.empty()) {
    painter_.translate(run.Origin);
    painter_.rotate(-run.Angle);
    painter_.drawText(QPointF(0, 0), run.Text);
    painter_.setTransform(saved);
    return;
  }
  for (qsizetype i = 0; i < run.Text.size(); ++i) {
    painter_.translate(run.Positions[static_cast<std::size_t>(i)]);
    painter_.rotate(-run.Angle);
    painter_.drawText(QPointF(0, 0), QString(run.Text[i]));
    painter_.setTransform(saved);
  }
}

void PainterOutput::Image(const ImageDraw& draw) {
  // The three-operand raster operations by their codes; those that ignore
  // the source fill the destination with the brush, white, black or the
  // inverse of what is there.
  std::optional<QPainter::CompositionMode> mode;
  std::optional<QBrush> fill;
  switch (draw.RasterOp) {
    case 0x00CC0020: mode = QPainter::CompositionMode_SourceOver; break;  // copy
    case 0x00EE0086: mode = QPainter::RasterOp_SourceOrDestination; break;
    case 0x008800C6: mode = QPainter::RasterOp_SourceAndDestination; break;
    case 0x00660046: mode = QPainter::RasterOp_SourceXorDestination; break;
    case 0x00440328: mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case 0x00330008: mode = QPainter::RasterOp_NotSource; break;
    case 0x001100A6: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case 0x00BB0226: mode = QPainter::RasterOp_NotSourceOrDestination; break;
    case 0x00AA0029: return;  // the destination as it is
    case 0x00000042: fill = QBrush(Qt::black); break;
    case 0x00FF0062: fill = QBrush(Qt::white); break;
    case 0x00550009: fill = QBrush(Qt::black), mode = QPainter::RasterOp_NotDestination; break;
    case 0x005A0049: fill = draw.Brush, mode = QPainter::RasterOp_SourceXorDestination; break;
    case 0x00F00021: fill = draw.Brush; break;
    default:
      // Others are drawn as a copy of the source, or of the brush without one.
      if (!draw.Image) fill = draw.Brush;
      break;
  }
  painter_.setCompositionMode(mode.value_or(QPainter::CompositionMode_SourceOver));
  if (draw.Image && !fill) {
    const QTransform saved = painter_.transform();
    painter_.setTransform(draw.Transform, true);
    painter_.setOpacity(draw.Opacity);
    painter_.drawImage(draw.Source, *draw.Image, draw.Source);
    painter_.setOpacity(1);
    painter_.setTransform(saved);
  } else if (fill) {
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(*fill);
    painter_.drawPolygon(draw.Dest);
  }
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace metafile
