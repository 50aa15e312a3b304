// What the metafile player draws on: an output that gets its calls in the
// pixels of the target area, so a painter draws them and a test can record
// them.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "formats/metafile/record_types.h"

namespace metafile {

struct ShapeStyle {
  std::optional<QPen> Pen;      // no pen: no outline
  std::optional<QBrush> Brush;  // no brush: no inside
  Qt::FillRule Fill = Qt::OddEvenFill;
  int Rop2 = R2_COPYPEN;             // how the pen and brush meet what is there
  std::optional<QColor> Background;  // behind hatches and dashes when the background mode is opaque
};

// A run of text placed in target pixels: each character's baseline
// position (or, without them, Origin and the font's own spacing), turned by
// Angle degrees anticlockwise. A character outside the 16-bit range is a
// surrogate pair in Text and one place in Positions.
struct TextRun {
  QString Text;
  QPointF Origin;
  std::vector<QPointF> Positions;
  // Text given as glyph indices: of them, those the font has are drawn, and
  // Positions holds one place for each of those.
  bool GlyphIndices = false;
  std::vector<std::uint32_t> Glyphs;
  QFont Font;
  double Angle = 0;
  QColor Colour;
  std::optional<QColor> Background;  // the opaque box behind the text
  QPolygonF BackgroundBox;
};

// A bitmap placed in target pixels: Transform maps the picture's own pixel
// coordinates onto the target, and Source is the part that is drawn.
struct ImageDraw {
  std::shared_ptr<const QImage> Image;  // null: the operation uses only the brush and the target
  QRectF Source;
  QTransform Transform;
  QPolygonF Dest;  // the destination's corners, for operations without an image
  std::uint32_t RasterOp = 0;
  std::optional<QBrush> Brush;
  double Opacity = 1;
};

// A flood fill at a target pixel: the brush over the region of pixels of
// Colour connected to At (Border false), or of the pixels up to a border of
// Colour (Border true), of what has been drawn so far.
struct FloodFillDraw {
  QPoint At;
  QColor Colour;
  bool Border = true;
  QBrush Brush;
};

class Output {
 public:
  virtual ~Output() = default;
  // Nothing outside clip is drawn from now on; no clip: the whole target.
  virtual void SetClip(const std::optional<QRegion>& clip) = 0;
  // what names the record family ("Rectangle", "Polygon", "Path").
  virtual void Shape(const char* what, const QPainterPath& path, const ShapeStyle& style) = 0;
  virtual void Text(const TextRun& run) = 0;
  virtual void Image(const ImageDraw& draw) = 0;
  virtual void FloodFill(const FloodFillDraw& fill) = 0;
};

}  // namespace metafile
