// Bitmap records: the source rectangle of a picture onto the destination,
// through the record's raster operation.
#include "formats/metafile/player_context.h"

namespace metafile::playing {

void Player::Play(const BitmapRecord& r) {
  if (!valid_) return;
  ImageDraw draw;
  draw.RasterOp = r.RasterOp;
  draw.Dest = toTarget_.map(QPolygonF(r.Dest));
  if (!Drawable(draw.Dest.boundingRect())) return;
  draw.Brush = MakeBrush(context_.SelectedBrush);
  if (r.Image) {
    const QRectF source = r.Source.normalized() & QRectF(r.Image->rect());
    if (r.Source.width() == 0 || r.Source.height() == 0 || source.isEmpty()) return;
    // Source pixels onto the destination rectangle, then onto the target.
    const double sx = r.Dest.width() / r.Source.width(), sy = r.Dest.height() / r.Source.height();
    const QTransform toDest(sx, 0, 0, sy, r.Dest.x() - r.Source.x() * sx, r.Dest.y() - r.Source.y() * sy);
    draw.Transform = toDest * toTarget_;
    if (!Finite(draw.Transform)) return;
    draw.Image = r.Image;
    draw.Source = source;
    if (r.ConstantAlpha) draw.Opacity = *r.ConstantAlpha / 255.0;
  }
  if (!context_.InPath) output_.Image(draw);
}

}  // namespace metafile::playing
