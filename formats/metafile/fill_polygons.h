// A path's figures made polygons to fill, grouped as
// QPainterPath::toFillPolygons groups them (the figures whose bounds
// overlap, directly or through others, in one polygon, so that the fill
// rule holds between them), to the same polygons in the same order; but
// found through a grid of the figures' bounds rather than by comparing
// every figure with every other, so that many small figures cost in
// proportion to their number.
#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <functional>
#include <optional>

namespace metafile::playing {

// pay is asked for each part of the work before it is done, in units of
// the play budget; nothing when it refuses.
std::optional<QList<QPolygonF>> FillPolygons(const QPainterPath& path, const std::function<bool(double)>& pay);

}  // namespace metafile::playing
