// Clipping and regions: the clip in target pixels, kept to a bounded
// number of rectangles, and the regions the records fill, frame or invert.
#include "formats/metafile/player_context.h"

#include <algorithm>

#include "formats/metafile/fill_polygons.h"

namespace metafile::playing {

QRegion Player::Whole() const { return QRegion(0, 0, width_, height_); }

// A polygon in target pixels as a region, cut to the target first so the
// region never holds more rows than the target.
QRegion Player::PolygonRegion(const QPolygonF& polygon, Qt::FillRule rule) const {
  const QRectF bounds = polygon.boundingRect();
  // Tested before the points become integers: a coordinate that is not finite or is past the limit
  // gives an empty region.
  if (!Drawable(bounds)) return QRegion();
  // One pixel wider than the target on each side, so the edges made by the cut fall outside what
  // is shown.
  const QRectF target(-1, -1, width_ + 2.0, height_ + 2.0);
  if (!bounds.intersects(target)) return QRegion();
  const QPolygonF cut = target.contains(bounds) ? polygon : polygon.intersected(QPolygonF(target));
  return QRegion(cut.toPolygon(), rule);
}

// The figures grouped to be filled, each group's region, and their union
// made two by two, which leaves the same region as one by one without
// going over what is united again and again. Empty when the budget cannot
// pay for it.
QRegion Player::PathRegion(const QPainterPath& path) {
  const auto polygons = FillPolygons(path, [this](double cost) { return Charge(cost); });
  if (!polygons) return QRegion();
  std::vector<QRegion> regions;
  regions.reserve(static_cast<std::size_t>(polygons->size()));
  for (const QPolygonF& polygon : *polygons) {
    const double rows = std::clamp(polygon.boundingRect().height(), 0.0, static_cast<double>(height_) + 2);
    if (!Charge((static_cast<double>(polygon.size()) + rows) * PlayBudget::kPathElementCost)) return QRegion();
    regions.push_back(PolygonRegion(polygon, path.fillRule()));
  }
  if (regions.empty()) return QRegion();
  while (regions.size() > 1) {
    std::vector<QRegion> united;
    united.reserve((regions.size() + 1) / 2);
    for (std::size_t i = 0; i + 1 < regions.size(); i += 2) {
      if (!Charge(PlayBudget::RegionUnionCost(regions[i].rectCount() + regions[i + 1].rectCount()))) return QRegion();
      united.push_back(regions[i].united(regions[i + 1]));
    }
    if (regions.size() % 2 == 1) united.push_back(std::move(regions.back()));
    regions = std::move(united);
  }
  return regions.front();
}

QRegion Player::TargetRect(const QRectF& rect, bool logical) const {
  const QRectF r = rect.normalized();
  if (!logical) return PolygonRegion(deviceToTarget_.map(QPolygonF(r)));
  if (AxisAligned(toTarget_)) {
    const QRectF mapped = toTarget_.mapRect(r);
    if (!Drawable(mapped)) return QRegion();
    const QRectF cut = mapped & QRectF(-1, -1, width_ + 2.0, height_ + 2.0);
    return QRegion(
        QRect(QPoint(static_cast<int>(std::lround(cut.left())), static_cast<int>(std::lround(cut.top()))),
              QPoint(static_cast<int>(std::lround(cut.right())) - 1, static_cast<int>(std::lround(cut.bottom())) - 1)));
  }
  return PolygonRegion(toTarget_.map(QPolygonF(r)));
}

// Rectangles in logical or device units as one region; past the cap on its
// pieces it is kept as its bounding rectangle. Each union is paid for
// first: what the budget does not cover is left out, and nothing is drawn
// after it.
QRegion Player::RectsRegion(const std::vector<QRectF>& rects, bool logical) const {
  QRegion region;
  for (const QRectF& rect : rects) {
    if (!Charge(PlayBudget::RegionUnionCost(region.rectCount()))) break;
    region = region.united(TargetRect(rect, logical));
    if (region.rectCount() > kMaxClipRects) region = QRegion(region.boundingRect());
  }
  return region;
}

// The clip a region object makes, kept for the selects after the first
// under the same transform.
QRegion Player::ObjectRegion(std::uint32_t slot, const Region& region) {
  if (!valid_) return QRegion();
  const auto kept = regions_.find(slot);
  if (kept != regions_.end() && kept->second.Transform == toTarget_) return kept->second.Clip;
  QRegion clip = RectsRegion(region.Rects, true);
  if (!budget_->Spent()) regions_[slot] = KeptRegion{toTarget_, clip};
  return clip;
}

void Player::SetClip(RegionMode mode, const QRegion& region) {
  std::optional<QRegion>& clip = context_.Clip;
  const QRegion current = clip ? *clip : Whole();
  if (mode != RegionMode::Copy && !Charge(PlayBudget::RegionUnionCost(current.rectCount() + region.rectCount()))) {
    return;
  }
  switch (mode) {
    case RegionMode::And: clip = current.intersected(region); break;
    case RegionMode::Or: clip = current.united(region); break;
    case RegionMode::Xor: clip = current.xored(region); break;
    case RegionMode::Diff: clip = current.subtracted(region); break;
    case RegionMode::Copy: clip = region; break;
  }
  // A clip made of too many pieces is kept as its bounding rectangle.
  if (clip->rectCount() > kMaxClipRects) clip = QRegion(clip->boundingRect());
  output_.SetClip(clip);
}

void Player::Play(const ClipRecord& r) {
  switch (r.Op) {
    case ClipOp::IntersectRect:
      if (valid_) SetClip(RegionMode::And, TargetRect(r.Rects[0], true));
      return;
    case ClipOp::ExcludeRect:
      if (valid_) SetClip(RegionMode::Diff, TargetRect(r.Rects[0], true));
      return;
    case ClipOp::SelectRegion: {
      if (r.Index) {
        const auto* region = std::get_if<Region>(&Slot(*r.Index));
        if (!region) {
          context_.Clip.reset();
          output_.SetClip(context_.Clip);
          return;
        }
        const QRegion clip = ObjectRegion(*r.Index, *region);
        if (!budget_->Spent()) SetClip(RegionMode::Copy, clip);
        return;
      }
      if (r.Rects.empty() && r.Mode == RegionMode::Copy) {
        context_.Clip.reset();
        output_.SetClip(context_.Clip);
        return;
      }
      const QRegion region = RectsRegion(r.Rects, !r.DeviceUnits);
      if (!budget_->Spent()) SetClip(r.Mode, region);
      return;
    }
    case ClipOp::Offset: {
      if (!context_.Clip || !valid_) return;
      const QPointF shift = toTarget_.map(r.Offset) - toTarget_.map(QPointF(0, 0));
      if (!Drawable(QRectF(shift, shift))) return;
      context_.Clip->translate(static_cast<int>(std::lround(shift.x())), static_cast<int>(std::lround(shift.y())));
      output_.SetClip(context_.Clip);
      return;
    }
  }
}

void Player::Play(const RegionRecord& r) {
  if (!valid_) return;
  const std::vector<QRectF>* rects = &r.Rects;
  if (r.Index) {
    const auto* region = std::get_if<Region>(&Slot(*r.Index));
    if (!region) return;
    rects = &region->Rects;
  }
  std::optional<QBrush> brush;
  if (r.Op == RegionOp::Fill || r.Op == RegionOp::Frame) {
    if (r.Brush & ENHMETA_STOCK_OBJECT) {
      const Brush saved = context_.SelectedBrush;
      SelectStock(r.Brush & ~ENHMETA_STOCK_OBJECT);
      brush = MakeBrush(context_.SelectedBrush);
      context_.SelectedBrush = saved;
    } else if (const auto* b = std::get_if<Brush>(&Slot(r.Brush))) {
      brush = MakeBrush(*b);
    } else {
      return;
    }
  } else {
    brush = MakeBrush(context_.SelectedBrush);
  }
  if (!Charge(PlayBudget::RegionPathCost(rects->size(), r.Op == RegionOp::Frame))) return;
  QPainterPath path;
  for (const QRectF& rect : *rects) {
    QPainterPath piece;
    piece.addRect(rect.normalized());
    if (r.Op == RegionOp::Frame) {
      QPainterPath inner;
      inner.addRect(rect.normalized().adjusted(r.FrameSize.width(), r.FrameSize.height(), -r.FrameSize.width(),
                                               -r.FrameSize.height()));
      piece = piece.subtracted(inner);
    }
    path.addPath(piece);
  }
  path = toTarget_.map(path);
  if (!Drawable(path.boundingRect())) return;
  ShapeStyle style;
  style.Brush = brush;
  style.Fill = Qt::WindingFill;
  style.Rop2 = r.Op == RegionOp::Invert ? R2_NOT : R2_COPYPEN;
  if (r.Op == RegionOp::Invert) style.Brush = QBrush(Qt::black);
  output_.Shape("Region", path, style);
}

}  // namespace metafile::playing
