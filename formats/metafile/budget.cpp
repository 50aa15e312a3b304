// What drawing costs, as measured on Qt's raster painter (bench/
// metafile_worst_bench.cpp): a fixed part per call, then the pixels filled,
// the pixels a pen covers along the part of its line inside the target,
// the letters and their size, the pixels a picture covers and reads, the
// whole target for a flood fill. Each
// estimate errs on the high side.
#include "formats/metafile/budget.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace metafile {
namespace {

// Per call, whatever it draws.
constexpr double kCallCost = 3000;
// Per element of a path: each is an edge or a curve to flatten, and a pen
// wider than a pixel turns each into an outline of several.
constexpr double kElementCost = 40, kWideElementCost = 200;
// Per element of a path and square root of a wide pen's width: the painter
// flattens each curve offset by half the width to both sides, in more
// pieces the wider the pen (an ellipse under a pen of 3,500 pixels on a
// target of 156 x 114 takes 230 us, under one of 200 pixels 60 us).
constexpr double kWideOutlineCost = 300;
// Per row of the target that an edge crosses, and per other edge that
// crosses the same row: the filling sorts a row's edges, so a zigzag of a
// thousand points across the target costs seconds for the pixels it fills.
constexpr double kEdgeRowCost = 1;
// Per pixel filled with a plain colour, with a pattern, gradient or hatch,
// and under a pen.
constexpr double kPlainFillCost = 1, kPatternFillCost = 3, kStrokeCost = 1.5;
// Per pixel along a line of a pen a pixel wide: the painter steps along
// each such line on its own, so lines drawn over one another each cost
// their length, however small the area they cover.
constexpr double kThinLineCost = 5;
// A raster operation other than a copy reads what is there.
constexpr double kRasterOpFactor = 2;
// Per dash of a dashed pen, which the painter lays along the whole line,
// inside the target or not.
constexpr double kDashCost = 20;
constexpr double kMaxDashes = 1e7;
// Per text run, per letter shaped and drawn (one at a time when each has
// its place), and per pixel of a letter's box: a letter drawn from the
// glyph cache, or one too large for it, whose outline is filled.
constexpr double kRunCost = 10000, kLetterCost = 500, kPlacedLetterCost = 4000;
constexpr double kCachedLetterPixelCost = 0.5, kOutlineLetterPixelCost = 4;
constexpr int kLargestCachedLetter = 64;  // pixels: the raster painter's glyph cache
// Per picture drawn, per pixel of the target it covers (a stretch that is
// not a whole multiple takes the painter's slow path; more when turned or
// slanted), per pixel of the picture read (or copied, when mirrored).
constexpr double kPictureCost = 10000, kPicturePixelCost = 8, kTurnedPictureFactor = 2, kSourcePixelCost = 1;
// Per pixel of the target for a flood fill, which reads all that is drawn
// to find the region, then fills it.
constexpr double kFloodFillPixelCost = 10;
// Per clip, and per rectangle of its region.
constexpr double kClipCost = 2000, kClipRectCost = 100;
// Per pixel of a gradient triangle's box, each mixed from the corners'
// colours by its distance from them.
constexpr double kShadePixelCost = 12;
// Per union of regions, and per rectangle of them: a union walks both
// regions' bands.
constexpr double kUnionCost = 50, kUnionRectCost = 2;
// Per piece of a region made an outline to fill, and per piece framed,
// whose inside is cut out of it.
constexpr double kRegionPieceCost = 100, kFramedPieceCost = 500;
// Per pixel of a picture made colours: copied, converted and looked up.
constexpr double kColouringPixelCost = 6;

// The length of the segment a-b inside rect (Liang and Barsky's clipping).
double LengthInside(QPointF a, QPointF b, const QRectF& rect) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  double enter = 0, leave = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(), rect.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return 0;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
  }
  return leave > enter ? (leave - enter) * std::hypot(dx, dy) : 0;
}

// The length of the path's control polygon, which no curve of it is
// longer than: inside rect, and in all; and the rows of rect that its
// edges cross.
struct PathLength {
  double Inside = 0;
  double Whole = 0;
  double Rows = 0;
};

PathLength ControlLength(const QPainterPath& path, const QRectF& rect) {
  PathLength length;
  for (int i = 1; i < path.elementCount(); ++i) {
    const QPainterPath::Element to = path.elementAt(i);
    if (to.isMoveTo()) continue;
    const QPointF a = path.elementAt(i - 1), b = to;
    const double whole = std::hypot(b.x() - a.x(), b.y() - a.y());
    const double inside = LengthInside(a, b, rect);
    length.Inside += inside;
    length.Whole += whole;
    if (whole > 0) length.Rows += inside / whole * std::abs(b.y() - a.y()) + 1;
  }
  return length;
}

double PenWidth(const QPen& pen) { return pen.isCosmetic() || pen.widthF() <= 1 ? 1 : pen.widthF(); }

// The dashes the painter lays along a line of the length: one a pen width,
// or more where the pattern's entries are shorter than that.
double DashesAlong(const QPen& pen, double length, double width) {
  const QList<qreal> pattern = pen.dashPattern();
  double sum = 0;
  for (const qreal entry : pattern) sum += entry;
  const double mean = pattern.isEmpty() || !(sum > 0) ? 1 : sum / static_cast<double>(pattern.size());
  return length / (std::min(mean, 1.0) * width);
}

}  // namespace

PlayBudget::PlayBudget(int width, int height, double units) : target_(0, 0, width, height), units_(units) {}

bool PlayBudget::Pay(double cost) {
  if (spent_) return false;
  if (!(cost >= 0) || used_ + cost > units_) {
    spent_ = true;
    return false;
  }
  used_ += cost;
  return true;
}

bool PlayBudget::Covers(double cost) {
  if (!spent_ && (!(cost >= 0) || used_ + cost > units_)) spent_ = true;
  return !spent_;
}

double PlayBudget::AreaInside(const QRectF& rect) const {
  const QRectF inside = rect.normalized() & target_;
  const double area = inside.width() * inside.height();
  return std::isfinite(area) ? area : target_.width() * target_.height();
}

double PlayBudget::ShapeCost(const QPainterPath& path, const ShapeStyle& style) const {
  const QRectF bounds = path.controlPointRect();
  const double elements = path.elementCount();
  const bool pen = style.Pen && style.Pen->style() != Qt::NoPen;
  const double width = pen ? PenWidth(*style.Pen) : 0, reach = width / 2 + 1;
  const QRectF covered = bounds.adjusted(-reach, -reach, reach, reach);
  const PathLength length = ControlLength(path, target_.adjusted(-reach, -reach, reach, reach));
  // The rows the filling walks, each with the edges that cross it on average.
  const double rowsSpanned = std::max(1.0, (covered & target_).height());
  auto edgeRows = [&](double rows) { return rows * std::max(2.0, rows / rowsSpanned) * kEdgeRowCost; };
  double cost = LeastShapeCost(elements);
  if (style.Brush) {
    cost += AreaInside(bounds) * (style.Brush->style() == Qt::SolidPattern ? kPlainFillCost : kPatternFillCost);
    cost += edgeRows(length.Rows);
  }
  if (pen) {
    cost += width > 1 ? std::min(AreaInside(covered), (length.Inside + width) * width) * kStrokeCost
                      : (length.Inside + width) * kThinLineCost;
    // A wide pen's outline is filled: edges down both sides of every
    // element, each as long as the element and the pen's width.
    if (width > 1) {
      cost += elements * (kWideElementCost + std::sqrt(width) * kWideOutlineCost) +
              edgeRows(2 * (length.Rows + elements * std::min(width, rowsSpanned)));
    }
    if (style.Pen->style() != Qt::SolidLine) {
      cost += std::min(DashesAlong(*style.Pen, length.Whole, width), kMaxDashes) * kDashCost;
    }
  }
  if (style.Rop2 != R2_COPYPEN) cost *= kRasterOpFactor;
  return cost;
}

double PlayBudget::LeastShapeCost(double elements) { return kCallCost + elements * kElementCost; }

double PlayBudget::TextCost(const TextRun& run) const {
  const int size = std::max(run.Font.pixelSize(), 1);
  const double side = size;
  const double letterPixels = std::min(side * side, target_.width() * target_.height());
  const double perLetter =
      (run.Positions.empty() ? kLetterCost : kPlacedLetterCost) +
      letterPixels * (size > kLargestCachedLetter ? kOutlineLetterPixelCost : kCachedLetterPixelCost);
  double cost = kRunCost + static_cast<double>(run.Text.size()) * perLetter;
  if (run.Background) cost += AreaInside(run.BackgroundBox.boundingRect()) * kPlainFillCost;
  return cost;
}

double PlayBudget::ImageCost(const ImageDraw& draw) const {
  double cost = kPictureCost + AreaInside(draw.Dest.boundingRect()) * kPatternFillCost;
  if (draw.Image) {
    const bool turned = draw.Transform.m12() != 0 || draw.Transform.m21() != 0;
    cost += AreaInside(draw.Transform.mapRect(draw.Source)) * kPicturePixelCost * (turned ? kTurnedPictureFactor : 1);
    cost += draw.Source.width() * draw.Source.height() * kSourcePixelCost;
  }
  return cost;
}

double PlayBudget::ClipCost(const std::optional<QRegion>& clip) const {
  return kClipCost + (clip ? clip->rectCount() * kClipRectCost : 0);
}

double PlayBudget::ShadeCost(const QRect& box) {
  return static_cast<double>(box.width()) * box.height() * kShadePixelCost;
}

double PlayBudget::RegionUnionCost(int rects) { return kUnionCost + rects * kUnionRectCost; }

double PlayBudget::RegionPathCost(std::size_t pieces, bool framed) {
  return static_cast<double>(pieces) * (framed ? kFramedPieceCost : kRegionPieceCost);
}

double PlayBudget::ColouringCost(std::int64_t pixels) { return static_cast<double>(pixels) * kColouringPixelCost; }

namespace {

// Per element of a path along which a pen's outline is made (a curve is
// three), and per dash. Making the outline one area compares its pieces
// two by two, and then the pieces cut where they cross: an outline that
// crosses nothing takes about a nanosecond per pair of elements, a line
// that crosses itself everywhere (points at random over the target) about
// 7e-6 ns times the fourth power of the elements (2,000 elements: 0.1 s;
// 8,000: 28 s). Both are paid for, with room: about 2,600 elements are the
// most an outline may have.
constexpr double kOutlineElementCost = 500, kOutlineDashCost = 500, kSimplifyPairCost = 20,
                 kSimplifyCrossingCost = 2e-5;

}  // namespace

double PlayBudget::StrokeOutlineCost(const QPainterPath& path, const QPen& pen) {
  double cost = path.elementCount() * kOutlineElementCost;
  const QList<qreal> dashes = pen.dashPattern();
  if (pen.style() != Qt::SolidLine && !dashes.isEmpty()) {
    double period = 0;
    for (const qreal d : dashes) period += d;
    const double unit = pen.widthF() > 0 ? pen.widthF() : 1;
    const double length = ControlLength(path, QRectF()).Whole;
    if (period > 0) cost += length / (period * unit) * (dashes.size() / 2.0 + 1) * kOutlineDashCost;
  }
  return std::isfinite(cost) ? cost : std::numeric_limits<double>::infinity();
}

double PlayBudget::SimplifyCost(int outlineElements) {
  const double pairs = static_cast<double>(outlineElements) * outlineElements;
  return pairs * kSimplifyPairCost + pairs * pairs * kSimplifyCrossingCost;
}

double PlayBudget::FloodFillCost() const {
  return kCallCost + target_.width() * target_.height() * kFloodFillPixelCost;
}

void BudgetedOutput::SetClip(const std::optional<QRegion>& clip) {
  if (budget_.Pay(budget_.ClipCost(clip))) output_.SetClip(clip);
}

void BudgetedOutput::Shape(const char* what, const QPainterPath& path, const ShapeStyle& style) {
  if (budget_.Pay(budget_.ShapeCost(path, style))) output_.Shape(what, path, style);
}

void BudgetedOutput::Text(const TextRun& run) {
  if (budget_.Pay(budget_.TextCost(run))) output_.Text(run);
}

void BudgetedOutput::Image(const ImageDraw& draw) {
  if (budget_.Pay(budget_.ImageCost(draw))) output_.Image(draw);
}

void BudgetedOutput::FloodFill(const FloodFillDraw& fill) {
  if (budget_.Pay(budget_.FloodFillCost())) output_.FloodFill(fill);
}

}  // namespace metafile
