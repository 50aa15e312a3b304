// The figures' overlaps, found through a grid: each figure's bounds go
// into the cells they cover, and a figure's neighbours are those of its
// cells whose bounds overlap its own. The grouping that follows is that
// of QPainterPath::toFillPolygons: each figure's list of the figures it
// overlaps, in order; then, figure by figure, its list takes in the lists
// of the figures on it (as the list grows), which are emptied; each list
// left is one polygon, its figures one after the other, each closed and
// back to the polygon's first point.
#include "formats/metafile/fill_polygons.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace metafile::playing {
namespace {

// Per element of the path made polygons, per cell a figure's bounds go
// into, per figure of a cell looked at, per point of the polygons made.
constexpr double kElementCost = 10, kCellCost = 5, kCandidateCost = 5, kPointCost = 5;

}  // namespace

std::optional<QList<QPolygonF>> FillPolygons(const QPainterPath& path, const std::function<bool(double)>& pay) {
  if (!pay(path.elementCount() * kElementCost)) return std::nullopt;
  const QList<QPolygonF> figures = path.toSubpathPolygons();
  const auto count = static_cast<std::size_t>(figures.size());
  QList<QPolygonF> polygons;
  if (count == 0) return polygons;
  std::vector<QRectF> bounds(count);
  double left = 0, top = 0, right = 0, bottom = 0;
  for (std::size_t i = 0; i < count; ++i) {
    bounds[i] = figures[static_cast<qsizetype>(i)].boundingRect();
    const QRectF& b = bounds[i];
    left = i == 0 ? b.left() : std::min(left, b.left());
    top = i == 0 ? b.top() : std::min(top, b.top());
    right = i == 0 ? b.right() : std::max(right, b.right());
    bottom = i == 0 ? b.bottom() : std::max(bottom, b.bottom());
  }
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) {
    // No grid over bounds that do not end: every pair is compared.
    if (!pay(static_cast<double>(count) * count * kCandidateCost)) return std::nullopt;
    return path.toFillPolygons();
  }

  // About as many cells as figures, over the bounds of them all.
  const auto side = static_cast<std::size_t>(std::max(1.0, std::ceil(std::sqrt(static_cast<double>(count)))));
  const double cellWidth = (right - left) / static_cast<double>(side),
               cellHeight = (bottom - top) / static_cast<double>(side);
  struct Span {
    std::size_t X0, X1, Y0, Y1;
  };
  auto cellOf = [&](double v, double from, double size) {
    if (!(size > 0)) return std::size_t{0};
    return static_cast<std::size_t>(std::clamp(std::floor((v - from) / size), 0.0, static_cast<double>(side - 1)));
  };
  auto span = [&](const QRectF& b) {
    return Span{cellOf(b.left(), left, cellWidth), cellOf(b.right(), left, cellWidth), cellOf(b.top(), top, cellHeight),
                cellOf(b.bottom(), top, cellHeight)};
  };
  double cellsCovered = 0;
  for (const QRectF& b : bounds) {
    const Span s = span(b);
    cellsCovered += static_cast<double>(s.X1 - s.X0 + 1) * static_cast<double>(s.Y1 - s.Y0 + 1);
  }
  if (!pay(cellsCovered * kCellCost)) return std::nullopt;
  std::vector<std::vector<std::size_t>> cells(side * side);
  for (std::size_t i = 0; i < count; ++i) {
    const Span s = span(bounds[i]);
    for (std::size_t y = s.Y0; y <= s.Y1; ++y) {
      for (std::size_t x = s.X0; x <= s.X1; ++x) cells[y * side + x].push_back(i);
    }
  }

  // Each figure of more than two points: the figures whose bounds overlap its own, in order.
  std::vector<std::vector<std::size_t>> overlaps(count);
  std::vector<std::size_t> seen(count, count);
  for (std::size_t j = 0; j < count; ++j) {
    if (figures[static_cast<qsizetype>(j)].size() <= 2) continue;
    const Span s = span(bounds[j]);
    double candidates = 0;
    for (std::size_t y = s.Y0; y <= s.Y1; ++y) {
      for (std::size_t x = s.X0; x <= s.X1; ++x) candidates += static_cast<double>(cells[y * side + x].size());
    }
    if (!pay(candidates * kCandidateCost)) return std::nullopt;
    std::vector<std::size_t>& list = overlaps[j];
    for (std::size_t y = s.Y0; y <= s.Y1; ++y) {
      for (std::size_t x = s.X0; x <= s.X1; ++x) {
        for (const std::size_t i : cells[y * side + x]) {
          if (seen[i] == j) continue;
          seen[i] = j;
          if (bounds[j].intersects(bounds[i])) list.push_back(i);
        }
      }
    }
    std::sort(list.begin(), list.end());
  }

  // Each list takes in the lists of the figures on it, which are emptied.
  std::vector<std::size_t> member(count, count);
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<std::size_t>& current = overlaps[i];
    for (const std::size_t k : current) member[k] = i;
    for (std::size_t at = 0; at < current.size(); ++at) {
      const std::size_t j = current[at];
      if (j == i) continue;
      std::vector<std::size_t> taken = std::move(overlaps[j]);
      overlaps[j].clear();
      for (const std::size_t k : taken) {
        if (k != i && member[k] != i) {
          member[k] = i;
          current.push_back(k);
        }
      }
    }
  }

  for (std::size_t i = 0; i < count; ++i) {
    const std::vector<std::size_t>& group = overlaps[i];
    if (group.empty()) continue;
    double points = 0;
    for (const std::size_t k : group) points += static_cast<double>(figures[static_cast<qsizetype>(k)].size()) + 2;
    if (!pay(points * kPointCost)) return std::nullopt;
    QPolygonF polygon;
    for (const std::size_t k : group) {
      const QPolygonF& figure = figures[static_cast<qsizetype>(k)];
      polygon += figure;
      if (!figure.isClosed()) polygon += figure.first();
      if (!polygon.isClosed()) polygon += polygon.constFirst();
    }
    polygons += polygon;
  }
  return polygons;
}

}  // namespace metafile::playing
