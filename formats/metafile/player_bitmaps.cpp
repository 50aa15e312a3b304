// Bitmap records: the source rectangle of a picture onto the destination
// rectangle or parallelogram, through the record's raster operation; and
// flood fills over what has been drawn.
#include "formats/metafile/player_context.h"

namespace metafile::playing {

void Player::Play(const BitmapRecord& r) {
  if (!valid_) return;
  ImageDraw draw;
  draw.RasterOp = r.RasterOp;
  if (r.Parallelogram) {
    const auto& [topLeft, topRight, bottomLeft] = *r.Parallelogram;
    draw.Dest = toTarget_.map(QPolygonF({topLeft, topRight, topRight + bottomLeft - topLeft, bottomLeft}));
  } else {
    draw.Dest = toTarget_.map(QPolygonF(r.Dest));
  }
  if (!Drawable(draw.Dest.boundingRect())) return;
  draw.Brush = MakeBrush(context_.SelectedBrush);
  if (r.Image) {
    const QRectF source = r.Source.normalized() & QRectF(r.Image->rect());
    if (r.Source.width() == 0 || r.Source.height() == 0 || source.isEmpty()) return;
    // Source pixels onto the destination, then onto the target.
    QTransform toDest;
    if (r.Parallelogram) {
      const auto& [topLeft, topRight, bottomLeft] = *r.Parallelogram;
      const QPointF across = (topRight - topLeft) / r.Source.width(), down = (bottomLeft - topLeft) / r.Source.height();
      const QPointF origin = topLeft - across * r.Source.x() - down * r.Source.y();
      toDest = QTransform(across.x(), across.y(), down.x(), down.y(), origin.x(), origin.y());
    } else {
      const double sx = r.Dest.width() / r.Source.width(), sy = r.Dest.height() / r.Source.height();
      toDest = QTransform(sx, 0, 0, sy, r.Dest.x() - r.Source.x() * sx, r.Dest.y() - r.Source.y() * sy);
    }
    draw.Transform = toDest * toTarget_;
    if (!Finite(draw.Transform)) return;
    if ((r.Monochrome || r.PaletteIndices) &&
        !Charge(PlayBudget::ColouringCost(std::int64_t{r.Image->width()} * r.Image->height()))) {
      return;
    }
    draw.Image = Coloured(r);
    draw.Source = source;
    if (r.ConstantAlpha) draw.Opacity = *r.ConstantAlpha / 255.0;
  }
  if (!context_.InPath) output_.Image(draw);
}

// The picture in the colours it takes from the device context, if any.
std::shared_ptr<const QImage> Player::Coloured(const BitmapRecord& r) const {
  if (r.Monochrome) return std::make_shared<QImage>(Monochrome(*r.Image));
  if (r.PaletteIndices) return std::make_shared<QImage>(PaletteColours(*r.Image));
  return r.Image;
}

void Player::Play(const FloodFillRecord& r) {
  if (!valid_ || context_.InPath) return;
  const QPointF at = toTarget_.map(r.At);
  if (!Drawable(QRectF(at, at))) return;
  const std::optional<QBrush> brush = MakeBrush(context_.SelectedBrush);
  if (!brush) return;
  const QPoint pixel(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
  output_.FloodFill(FloodFillDraw{pixel, Colour(r.Colour), r.Border, *brush});
}

}  // namespace metafile::playing
