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
#include <utility>
#include <vector>

namespace metafile::playing {
namespace {

// Per element of the path made polygons, per cell a figure's bounds go
// into, per figure of a cell looked at, per point of the polygons made.
constexpr double kElementCost = 10, kCellCost = 5, kCandidateCost = 5, kPointCost = 5;

using Pay = std::function<bool(double)>;
// Per figure, figures by their place in the path's list.
using FigureLists = std::vector<std::vector<std::size_t>>;

// The figures' bounds in a grid of about as many cells as figures, over the
// bounds of them all.
class Grid {
 public:
  // The cells of a rectangle, from the column X0 to X1 and the row Y0 to Y1.
  struct Span {
    std::size_t X0, X1, Y0, Y1;
  };

  Grid(std::vector<QRectF> bounds, const QRectF& extent)
      : bounds_(std::move(bounds)),
        side_(static_cast<std::size_t>(std::max(1.0, std::ceil(std::sqrt(static_cast<double>(bounds_.size())))))),
        extent_(extent),
        cellWidth_(extent.width() / static_cast<double>(side_)),
        cellHeight_(extent.height() / static_cast<double>(side_)) {}

  const QRectF& Bounds(std::size_t figure) const { return bounds_[figure]; }

  // How many cells the figures' bounds cover together.
  double CellsCovered() const {
    double covered = 0;
    for (const QRectF& b : bounds_) {
      const Span s = Cover(b);
      covered += static_cast<double>(s.X1 - s.X0 + 1) * static_cast<double>(s.Y1 - s.Y0 + 1);
    }
    return covered;
  }

  // Puts each figure into the cells its bounds cover, in order.
  void Fill() {
    cells_.assign(side_ * side_, {});
    for (std::size_t i = 0; i < bounds_.size(); ++i) {
      Visit(cells_, Cover(bounds_[i]), [&](std::vector<std::size_t>& cell) { cell.push_back(i); });
    }
  }

  Span Cover(const QRectF& b) const {
    return Span{CellOf(b.left(), extent_.left(), cellWidth_), CellOf(b.right(), extent_.left(), cellWidth_),
                CellOf(b.top(), extent_.top(), cellHeight_), CellOf(b.bottom(), extent_.top(), cellHeight_)};
  }

  // Calls visit with the figures of each cell of the span in turn.
  template <typename Visitor>
  void ForEachCell(const Span& s, Visitor visit) const {
    Visit(cells_, s, visit);
  }

 private:
  template <typename Cells, typename Visitor>
  void Visit(Cells& cells, const Span& s, Visitor visit) const {
    for (std::size_t y = s.Y0; y <= s.Y1; ++y) {
      for (std::size_t x = s.X0; x <= s.X1; ++x) visit(cells[y * side_ + x]);
    }
  }
  std::size_t CellOf(double v, double from, double size) const {
    if (!(size > 0)) return 0;
    return static_cast<std::size_t>(std::clamp(std::floor((v - from) / size), 0.0, static_cast<double>(side_ - 1)));
  }

  std::vector<QRectF> bounds_;  // each figure's
  std::size_t side_;            // cells a row, and rows
  QRectF extent_;
  double cellWidth_, cellHeight_;
  FigureLists cells_;  // the figures each cell holds
};

// Each figure of more than two points: the figures whose bounds overlap its
// own, in order. Nothing when pay refuses.
std::optional<FigureLists> Overlaps(const QList<QPolygonF>& figures, const Grid& grid, const Pay& pay) {
  const auto count = static_cast<std::size_t>(figures.size());
  FigureLists overlaps(count);
  std::vector<std::size_t> seen(count, count);
  for (std::size_t j = 0; j < count; ++j) {
    if (figures[static_cast<qsizetype>(j)].size() <= 2) continue;
    const QRectF& bounds = grid.Bounds(j);
    const Grid::Span s = grid.Cover(bounds);
    double candidates = 0;
    grid.ForEachCell(s, [&](const std::vector<std::size_t>& cell) { candidates += static_cast<double>(cell.size()); });
    if (!pay(candidates * kCandidateCost)) return std::nullopt;
    std::vector<std::size_t>& list = overlaps[j];
    grid.ForEachCell(s, [&](const std::vector<std::size_t>& cell) {
      for (const std::size_t i : cell) {
        if (seen[i] == j) continue;
        seen[i] = j;
        if (bounds.intersects(grid.Bounds(i))) list.push_back(i);
      }
    });
    std::sort(list.begin(), list.end());
  }
  return overlaps;
}

// Each list takes in the lists of the figures on it (as it grows), which
// are emptied: the lists left are the groups.
void Merge(FigureLists& lists) {
  const std::size_t count = lists.size();
  std::vector<std::size_t> member(count, count);
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<std::size_t>& current = lists[i];
    for (const std::size_t k : current) member[k] = i;
    for (std::size_t at = 0; at < current.size(); ++at) {
      const std::size_t j = current[at];
      if (j == i) continue;
      std::vector<std::size_t> taken = std::move(lists[j]);
      lists[j].clear();
      for (const std::size_t k : taken) {
        if (k != i && member[k] != i) {
          member[k] = i;
          current.push_back(k);
        }
      }
    }
  }
}

// One polygon per group: its figures one after the other, each closed and
// back to the polygon's first point. Nothing when pay refuses.
std::optional<QList<QPolygonF>> Build(const QList<QPolygonF>& figures, const FigureLists& groups, const Pay& pay) {
  QList<QPolygonF> polygons;
  for (const std::vector<std::size_t>& group : groups) {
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

}  // namespace

std::optional<QList<QPolygonF>> FillPolygons(const QPainterPath& path, const Pay& pay) {
  if (!pay(path.elementCount() * kElementCost)) return std::nullopt;
  const QList<QPolygonF> figures = path.toSubpathPolygons();
  const auto count = static_cast<std::size_t>(figures.size());
  if (count == 0) return QList<QPolygonF>();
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
  Grid grid(std::move(bounds), QRectF(QPointF(left, top), QPointF(right, bottom)));
  if (!pay(grid.CellsCovered() * kCellCost)) return std::nullopt;
  grid.Fill();
  std::optional<FigureLists> groups = Overlaps(figures, grid, pay);
  if (!groups) return std::nullopt;
  Merge(*groups);
  return Build(figures, *groups, pay);
}

}  // namespace metafile::playing
