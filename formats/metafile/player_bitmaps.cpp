// Bitmap records: the source rectangle of a picture onto the destination
// rectangle or parallelogram, through the record's raster operation; and
// flood fills over what has been drawn.
#include "formats/metafile/player_context.h"

#include <algorithm>
#include <cmath>

namespace metafile::playing {

void Player::Play(const BitmapRecord& r) {
  // Inside a path a picture draws nothing: nothing of it is made.
  if (!valid_ || context_.InPath) return;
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
    // A picture drawn in other colours, or mirrored, is copied: when it has
    // more pixels than the target, only the part that shows is made.
    const QTransform& t = draw.Transform;
    const bool mirrored = AxisAligned(t) && (t.m11() < 0 || t.m22() < 0);
    const std::int64_t pixels = std::int64_t{r.Image->width()} * r.Image->height();
    const QImage::Format format = r.Image->format();
    const bool sampleable = format == QImage::Format_Indexed8 || format == QImage::Format_RGB32 ||
                            format == QImage::Format_ARGB32_Premultiplied;
    const bool larger = pixels > std::int64_t{width_} * height_;
    if (larger && sampleable && AxisAligned(t) && (r.Monochrome || r.PaletteIndices || mirrored)) {
      if (!ShownPart(r, source, draw)) return;
    } else if (larger && (r.Monochrome || r.PaletteIndices)) {
      if (!ColouredPart(r, source, draw)) return;
    } else {
      if ((r.Monochrome || r.PaletteIndices) && !Charge(PlayBudget::ColouringCost(pixels))) return;
      draw.Image = Coloured(r);
      draw.Source = source;
    }
    if (r.ConstantAlpha) draw.Opacity = *r.ConstantAlpha / 255.0;
  }
  output_.Image(draw);
}

// The picture in the colours it takes from the device context, if any.
std::shared_ptr<const QImage> Player::Coloured(const BitmapRecord& r) const {
  if (r.Monochrome) return std::make_shared<QImage>(Monochrome(*r.Image));
  if (r.PaletteIndices) return std::make_shared<QImage>(PaletteColours(*r.Image));
  return r.Image;
}

// The part of a picture that shows on the target, made at the target's
// pixels: each pixel the destination covers there (and inside the clip)
// takes the source pixel the painter's nearest sampling gives it, in the
// colours of the context. However large the picture, at most the target's
// pixels are made, paid for first, and a mirrored picture comes out the
// right way round. False when nothing shows or the budget cannot pay.
bool Player::ShownPart(const BitmapRecord& r, const QRectF& source, ImageDraw& draw) {
  const QTransform& t = draw.Transform;
  const QRectF placed = t.mapRect(source);
  // The pixels the painter fills with the placed source (from its edges
  // rounded), within the target.
  auto edge = [](double v, int limit) {
    return static_cast<int>(std::clamp(std::floor(v + 0.5), 0.0, static_cast<double>(limit)));
  };
  QRect box(QPoint(edge(placed.left(), width_), edge(placed.top(), height_)),
            QPoint(edge(placed.right(), width_) - 1, edge(placed.bottom(), height_) - 1));
  if (context_.Clip) box &= context_.Clip->boundingRect();
  if (box.isEmpty() || !Charge(PlayBudget::ColouringCost(std::int64_t{box.width()} * box.height()))) return false;
  // The source column of each column of the box, and row of each row: the
  // pixel under the centre of the target's, where a centre falls on the
  // edge between two the one before it, as the painter picks; mirrored,
  // the painter draws the picture turned round, which picks the one after.
  const QImage& picture = *r.Image;
  const QTransform back = t.inverted();
  auto along = [](int from, int count, double scale, double shift, double low, double high) {
    std::vector<int> at(static_cast<std::size_t>(count));
    const int first = static_cast<int>(std::floor(low)), last = std::max(first, static_cast<int>(std::ceil(high)) - 1);
    for (int i = 0; i < count; ++i) {
      const double u = scale * (from + i + 0.5) + shift;
      const double picked = scale < 0 ? std::floor(u) : std::ceil(u) - 1;
      at[static_cast<std::size_t>(i)] = static_cast<int>(std::clamp(picked, double(first), double(last)));
    }
    return at;
  };
  const QRectF within = source & QRectF(picture.rect());
  const std::vector<int> columns = along(box.left(), box.width(), back.m11(), back.dx(), within.left(), within.right());
  const std::vector<int> rows = along(box.top(), box.height(), back.m22(), back.dy(), within.top(), within.bottom());
  const Recolouring rule = RecolouringOf(r.Monochrome, r.PaletteIndices);
  const bool recoloured = rule.Rule != Recolouring::Kind::None;
  // Pixels as the colours they convert to, as Recoloured reads them.
  const QImage::Format format = recoloured || !picture.hasAlphaChannel() ? QImage::Format_RGB32 : picture.format();
  const QList<QRgb> table = picture.colorTable();
  auto part = std::make_shared<QImage>(box.size(), format);
  if (part->isNull()) return false;
  for (int y = 0; y < box.height(); ++y) {
    const uchar* from = picture.constScanLine(rows[static_cast<std::size_t>(y)]);
    auto* to = reinterpret_cast<QRgb*>(part->scanLine(y));
    for (int x = 0; x < box.width(); ++x) {
      const int column = columns[static_cast<std::size_t>(x)];
      QRgb value = 0;
      if (picture.format() == QImage::Format_Indexed8) {
        const uchar index = from[column];
        value = index < table.size() ? table[index] | 0xFF000000 : 0xFF000000;
      } else {
        value = reinterpret_cast<const QRgb*>(from)[column];
        if (recoloured && picture.hasAlphaChannel()) value = qUnpremultiply(value) | 0xFF000000;
      }
      to[x] = recoloured ? rule(value) : value;
    }
  }
  draw.Image = std::move(part);
  draw.Source = QRectF(draw.Image->rect());
  draw.Transform = QTransform::fromTranslate(box.left(), box.top());
  return true;
}

// Of a picture drawn turned or slanted in other colours, the part of it
// that lies under the target (and the clip), coloured at its own pixels,
// paid for first. False when nothing shows or the budget cannot pay.
bool Player::ColouredPart(const BitmapRecord& r, const QRectF& source, ImageDraw& draw) {
  bool invertible = false;
  const QTransform back = draw.Transform.inverted(&invertible);
  if (!invertible) return false;
  QRectF shown(0, 0, width_, height_);
  if (context_.Clip) shown &= QRectF(context_.Clip->boundingRect());
  // A pixel beyond on each side, for the painter's sampling at the edges.
  const QRectF under = back.mapRect(shown);
  const bool measured = std::isfinite(under.left()) && std::isfinite(under.right()) && std::isfinite(under.top()) &&
                        std::isfinite(under.bottom());
  const QRect part = ((measured ? under & source : source).toAlignedRect().adjusted(-1, -1, 1, 1)) &
                     source.toAlignedRect() & r.Image->rect();
  if (part.isEmpty() || !Charge(PlayBudget::ColouringCost(std::int64_t{part.width()} * part.height()))) return false;
  draw.Image = std::make_shared<QImage>(Recoloured(r.Image->copy(part), RecolouringOf(r.Monochrome, r.PaletteIndices)));
  draw.Source = source.translated(-part.topLeft()) & QRectF(draw.Image->rect());
  draw.Transform = QTransform::fromTranslate(part.left(), part.top()) * draw.Transform;
  return true;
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
