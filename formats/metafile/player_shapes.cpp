// Shapes, paths and gradients: lines, polygons, curves, boxes and arcs
// in target pixels, drawn at once or added to the path being built.
#include "formats/metafile/player_context.h"

#include <QLinearGradient>
#include <QtMath>
#include <algorithm>

#include "formats/metafile.h"
#include "raster/qt_colour.h"

namespace metafile::playing {
namespace {

// The parametric angle, in degrees, at which the ray from the box's centre
// through p meets the ellipse inscribed in the box.
double AngleOn(const QRectF& box, const QPointF& p) {
  const QPointF c = box.center();
  const double rx = box.width() / 2, ry = box.height() / 2;
  // A box with no width or height would divide by zero below; with 0 for both radial points, Sweep
  // then gives a full turn.
  if (rx == 0 || ry == 0) return 0;
  // Dividing by the radii turns the ellipse into a unit circle, and the minus sign is there
  // because y grows downwards while Qt's arc angles count anticlockwise. In a box from (0, 0) to
  // (20, 10) the point (10, 0) gives atan2(1, 0), which is 90 degrees.
  return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx));
}

// Brings the difference of two angles to the wanted sign: below 0 for clockwise, above 0
// otherwise. From 30 to 90 that is -300 clockwise and 60 anticlockwise; equal angles give a full
// turn and not an empty arc.
double Sweep(double start, double end, bool clockwise) {
  double sweep = end - start;
  if (clockwise) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  return sweep;
}

}  // namespace

void Player::Draw(const char* what, QPainterPath path, bool withPen, bool withBrush) {
  if (!Drawable(path.boundingRect())) return;
  if (context_.InPath) {
    context_.Path.Add(path);
    return;
  }
  const ShapeStyle style = Style(withPen, withBrush);
  path.setFillRule(style.Fill);
  output_.Shape(what, path, style);
}

// The caller must make sure that from + count stays within points, as there is no range check
// here.
QPolygonF Player::Map(const std::vector<QPointF>& points, std::size_t from, std::size_t count) const {
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(count));
  for (std::size_t i = from; i < from + count; ++i) polygon << toTarget_.map(points[i]);
  return polygon;
}

// Lines from the current position go on in the open path's last figure,
// or start a figure of their own there.
OpenPath& Player::ContinueFrom() {
  OpenPath& path = context_.InPath ? context_.Path : line_;
  if (!context_.InPath) path.Clear();
  if (path.Count() == 0) path.MoveTo(toTarget_.map(context_.Position));
  return path;
}

// The lines just added: drawn, or kept in the open path as long as all of
// it lies where it can be drawn.
void Player::DrawContinued(const char* what) {
  if (!context_.InPath) {
    if (Charge(static_cast<double>(line_.Count()) * PlayBudget::kPathElementCost))
      Draw(what, line_.Path(), true, false);
    return;
  }
  OpenPath& path = context_.Path;
  if (path.Empty() || !Drawable(path.Bounds())) {
    path.Clear();
  } else {
    path.Settle();
  }
}

void Player::Play(const ShapeRecord& r) {
  if (!valid_) {
    if (!r.Points.empty() && r.Kind == ShapeKind::MoveTo) context_.Position = r.Points[0];
    return;
  }
  const std::vector<QPointF>& p = r.Points;
  if (!Charge(static_cast<double>(p.size()) * PlayBudget::kPointCost)) return;
  if (!Buildable(r)) return;
  switch (r.Kind) {
    case ShapeKind::MoveTo:
      context_.Position = p[0];
      if (context_.InPath) context_.Path.MoveTo(toTarget_.map(p[0]));
      return;
    case ShapeKind::LineTo:
      ContinueFrom().LineTo(toTarget_.map(p[0]));
      context_.Position = p[0];
      return DrawContinued("LineTo");
    case ShapeKind::Polyline:
    case ShapeKind::Polygon: {
      if (p.size() < 2) return;
      QPainterPath path;
      path.addPolygon(Map(p, 0, p.size()));
      if (r.Kind == ShapeKind::Polygon) path.closeSubpath();
      return Draw(r.Kind == ShapeKind::Polygon ? "Polygon" : "Polyline", path, true, r.Kind == ShapeKind::Polygon);
    }
    case ShapeKind::PolylineTo:
    case ShapeKind::PolyBezierTo: {
      if (p.empty()) return;
      OpenPath& path = ContinueFrom();
      if (r.Kind == ShapeKind::PolyBezierTo) {
        for (std::size_t i = 0; i + 3 <= p.size(); i += 3) {
          path.CubicTo(toTarget_.map(p[i]), toTarget_.map(p[i + 1]), toTarget_.map(p[i + 2]));
        }
      } else {
        for (const QPointF& point : p) path.LineTo(toTarget_.map(point));
      }
      context_.Position = p.back();
      return DrawContinued("PolylineTo");
    }
    case ShapeKind::PolyBezier: {
      if (p.size() < 4) return;
      QPainterPath path;
      path.moveTo(toTarget_.map(p[0]));
      AddPoints(path, true, p, 1, p.size() - 1);
      return Draw("PolyBezier", path, true, false);
    }
    case ShapeKind::PolyPolygon:
    case ShapeKind::PolyPolyline: {
      const bool closed = r.Kind == ShapeKind::PolyPolygon;
      QPainterPath path;
      std::size_t from = 0;
      for (const std::uint32_t count : r.Counts) {
        if (count >= 2) {
          path.addPolygon(Map(p, from, count));
          if (closed) path.closeSubpath();
        }
        from += count;
      }
      return Draw(closed ? "PolyPolygon" : "PolyPolyline", path, true, closed);
    }
    case ShapeKind::PolyDraw: return PolyDraw(r);
    case ShapeKind::Pixel: {
      const QPointF at = toTarget_.map(p[0]);
      if (!Drawable(QRectF(at, at))) return;
      ShapeStyle style;
      style.Brush = QBrush(Colour(r.Colour));
      QPainterPath path;
      path.addRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1));
      if (!context_.InPath) output_.Shape("Pixel", path, style);
      return;
    }
    case ShapeKind::AngleArc: return AngleArc(r);
    default: return BoxShape(r);
  }
}

// A shape made of the record's points is built only when it can be drawn:
// its path no larger than an open path may be (a polygon and a path of 40
// bytes a point are made), and, outside a path, with the least that
// drawing it costs left in the budget.
bool Player::Buildable(const ShapeRecord& r) {
  switch (r.Kind) {
    case ShapeKind::Polyline:
    case ShapeKind::Polygon:
    case ShapeKind::PolyPolygon:
    case ShapeKind::PolyPolyline:
    case ShapeKind::PolyBezier:
    case ShapeKind::PolylineTo:
    case ShapeKind::PolyBezierTo:
    case ShapeKind::PolyDraw: break;
    default: return true;
  }
  // PolyDraw's counts are its points' types, not figures.
  const std::size_t elements = r.Points.size() + (r.Kind == ShapeKind::PolyDraw ? 0 : r.Counts.size());
  return elements <= OpenPath::kMaxElements &&
         (context_.InPath || budget_->Covers(PlayBudget::LeastShapeCost(static_cast<double>(elements))));
}

void Player::AddPoints(QPainterPath& path, bool bezier, const std::vector<QPointF>& p, std::size_t from,
                       std::size_t count) const {
  if (bezier) {
    for (std::size_t i = from; i + 3 <= from + count; i += 3) {
      path.cubicTo(toTarget_.map(p[i]), toTarget_.map(p[i + 1]), toTarget_.map(p[i + 2]));
    }
  } else {
    for (std::size_t i = from; i < from + count; ++i) path.lineTo(toTarget_.map(p[i]));
  }
}

void Player::PolyDraw(const ShapeRecord& r) {
  OpenPath& path = ContinueFrom();
  const std::vector<QPointF>& p = r.Points;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const std::uint32_t type = r.Counts[i] & ~std::uint32_t{PT_CLOSEFIGURE};
    if (type == PT_MOVETO) {
      path.MoveTo(toTarget_.map(p[i]));
    } else if (type == PT_LINETO) {
      path.LineTo(toTarget_.map(p[i]));
    } else if (type == PT_BEZIERTO && i + 2 < p.size()) {
      path.CubicTo(toTarget_.map(p[i]), toTarget_.map(p[i + 1]), toTarget_.map(p[i + 2]));
      i += 2;
    } else {
      // A point type the format does not have: the record is not drawn,
      // and the open path it went on is lost with it.
      path.Clear();
      return;
    }
    if (r.Counts[i] & PT_CLOSEFIGURE) path.CloseFigure();
    context_.Position = p[i];
  }
  DrawContinued("PolyDraw");
}

void Player::AngleArc(const ShapeRecord& r) {
  const QPointF c = r.Points[0];
  const double radius = r.Radius;
  const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
  // Angles count anticlockwise on the screen, which is clockwise in
  // logical space when the mapping turns y over.
  const double flip = toTarget_.determinant() < 0 ? -1 : 1;
  QPainterPath logical;
  logical.arcMoveTo(box, r.Start * flip);
  logical.arcTo(box, r.Start * flip, std::clamp(r.Sweep, -3600.0, 3600.0) * flip);
  const QPainterPath arc = toTarget_.map(logical);
  OpenPath& path = ContinueFrom();
  path.LineTo(arc.elementCount() > 0 ? QPointF(arc.elementAt(0)) : toTarget_.map(c));
  path.Connect(arc);
  const QPointF end = logical.currentPosition();
  context_.Position = end;
  DrawContinued("AngleArc");
}

// Rectangles, ellipses and the arc family: their box leaves out its right
// and bottom edge; arcs run from the start to the end radial point in the
// arc direction.
void Player::BoxShape(const ShapeRecord& r) {
  const std::vector<QPointF>& p = r.Points;
  const bool aligned = AxisAligned(toTarget_);
  // With a plain scale the figure is made in target pixels, so the box
  // loses exactly its last pixel; otherwise in logical units, then mapped.
  const QTransform& finish = aligned ? QTransform() : toTarget_;
  QRectF box =
      aligned ? QRectF(toTarget_.map(p[0]), toTarget_.map(p[1])).normalized() : QRectF(p[0], p[1]).normalized();
  if (aligned)
    box.adjust(0, 0, -1, -1);
  else
    box.adjust(0, 0, -1 / std::max(1e-9, LinearScale()), -1 / std::max(1e-9, LinearScale()));
  if (box.width() < 0 || box.height() < 0) return;
  QPainterPath path;
  const char* what = "Rectangle";
  bool fill = true;
  bool clockwise = context_.ArcDirection == AD_CLOCKWISE;
  if (!aligned && toTarget_.determinant() < 0) clockwise = !clockwise;
  auto point = [&](std::size_t i) { return aligned ? toTarget_.map(p[i]) : p[i]; };
  switch (r.Kind) {
    case ShapeKind::Rectangle: path.addRect(box); break;
    case ShapeKind::Ellipse:
      what = "Ellipse";
      path.addEllipse(box);
      break;
    case ShapeKind::RoundRect: {
      what = "RoundRect";
      const double sx = aligned ? std::abs(toTarget_.m11()) : 1, sy = aligned ? std::abs(toTarget_.m22()) : 1;
      const double rx = std::min(std::abs(p[2].x()) * sx / 2, box.width() / 2);
      const double ry = std::min(std::abs(p[2].y()) * sy / 2, box.height() / 2);
      path.addRoundedRect(box, rx, ry);
      break;
    }
    default: {
      const double start = AngleOn(box, point(2)), end = AngleOn(box, point(3));
      const double sweep = Sweep(start, end, clockwise);
      if (r.Kind == ShapeKind::Pie) {
        what = "Pie";
        path.moveTo(box.center());
        path.arcTo(box, start, sweep);
        path.closeSubpath();
      } else {
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        if (r.Kind == ShapeKind::Chord) {
          what = "Chord";
          path.closeSubpath();
        } else {
          what = r.Kind == ShapeKind::ArcTo ? "ArcTo" : "Arc";
          fill = false;
        }
      }
      if (r.Kind == ShapeKind::ArcTo) {
        const QPainterPath arc = finish.map(path);
        OpenPath& joined = ContinueFrom();
        joined.LineTo(arc.elementAt(0));
        joined.Connect(arc);
        context_.Position = toTarget_.inverted().map(arc.currentPosition());
        return DrawContinued(what);
      }
      break;
    }
  }
  Draw(what, finish.map(path), true, fill);
}

void Player::Play(const PathRecord& r) {
  Context& c = context_;
  switch (r.Op) {
    case PathOp::Begin:
      c.InPath = true;
      c.PathReady = false;
      c.Path.Clear();
      return;
    case PathOp::End:
      if (!c.InPath) return;
      c.InPath = false;
      c.PathReady = true;
      return;
    case PathOp::CloseFigure:
      if (c.InPath) c.Path.CloseFigure();
      return;
    case PathOp::Abort:
      c.InPath = c.PathReady = false;
      c.Path.Clear();
      return;
    // Both change a finished path and keep it for the record that draws it.
    case PathOp::Flatten:
      // The path made, its curves made lines, and kept again.
      if (c.PathReady && Charge(static_cast<double>(c.Path.Count()) * 3 * PlayBudget::kPathElementCost)) {
        c.Path.Assign(ClosedFigures(c.Path.Path(), false));
      }
      return;
    case PathOp::Widen:
      if (c.PathReady && Charge(static_cast<double>(c.Path.Count()) * 2 * PlayBudget::kPathElementCost)) {
        c.Path.Assign(Widened(c.Path.Path()));
      }
      return;
    default: break;
  }
  if (!c.PathReady) return;
  // The path made, and for a fill its figures closed.
  const double elements = static_cast<double>(c.Path.Count());
  if (!Charge(elements * (r.Op == PathOp::Stroke ? 1 : 2) * PlayBudget::kPathElementCost)) return;
  QPainterPath path = c.Path.Path();
  c.Path.Clear();
  c.PathReady = false;
  if (!Drawable(path.boundingRect())) return;
  if (r.Op == PathOp::SelectClip) {
    if (r.Mode >= 1 && r.Mode <= 5) {
      path.setFillRule(c.FillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
      SetClip(static_cast<RegionMode>(r.Mode), PathRegion(path));
    }
    return;
  }
  const bool fill = r.Op != PathOp::Stroke, stroke = r.Op != PathOp::Fill;
  // A filled path closes its open figures.
  if (fill) path = ClosedFigures(path, true);
  const ShapeStyle style = Style(stroke, fill);
  path.setFillRule(style.Fill);
  output_.Shape("Path", path, style);
}

QPainterPath Player::ClosedFigures(const QPainterPath& path, bool close) {
  QPainterPath closed;
  // toSubpathPolygons turns curves into straight pieces, which is all that flattening needs;
  // filling asks for the closing edge too.
  for (const QPolygonF& figure : path.toSubpathPolygons()) {
    closed.addPolygon(figure);
    if (close) closed.closeSubpath();
  }
  return closed;
}

// The outline of what the selected pen draws along the path, as one area
// without overlaps, so that either fill mode fills all of it. A hollow pen
// leaves the path as it is.
// Each part is paid for before it is done; the path stays as it is when
// the budget cannot pay.
QPainterPath Player::Widened(const QPainterPath& path) {
  const std::optional<QPen> pen = MakePen();
  if (!pen) return path;
  QPainterPathStroker stroker(*pen);
  if (pen->widthF() == 0) stroker.setWidth(1);
  if (!Charge(PlayBudget::StrokeOutlineCost(path, *pen))) return path;
  const QPainterPath outline = stroker.createStroke(path);
  if (!Charge(PlayBudget::SimplifyCost(outline.elementCount()))) return path;
  return outline.simplified();
}

// Rectangles shade along one direction, triangles between their three
// corners. Each piece pays for mapping its corners, is left out when it
// reaches past the coordinate limit, and pays for its shape and brush
// before they are made.
void Player::Play(const GradientRecord& r) {
  if (!valid_ || context_.InPath) return;
  const std::size_t corners = r.Triangles ? 3 : 2;
  for (std::size_t i = 0; i + corners <= r.Indices.size(); i += corners) {
    if (!Charge(static_cast<double>(corners) * PlayBudget::kPointCost)) return;
    const std::uint32_t a = r.Indices[i], b = r.Indices[i + 1];
    QPainterPath path;
    ShapeStyle style;
    if (r.Triangles) {
      const std::uint32_t c = r.Indices[i + 2];
      const QPolygonF triangle({toTarget_.map(r.Points[a]), toTarget_.map(r.Points[b]), toTarget_.map(r.Points[c])});
      if (!Drawable(triangle.boundingRect())) continue;
      const ShadedTriangle shaded = Shaded(triangle);
      if (!Charge(PlayBudget::kGradientPieceCost + PlayBudget::ShadeCost(shaded.Box))) return;
      path.addPolygon(triangle);
      path.closeSubpath();
      style.Brush = TriangleShade(triangle, shaded, {r.Colours[a], r.Colours[b], r.Colours[c]});
    } else {
      const QPointF from = toTarget_.map(r.Points[a]), to = toTarget_.map(r.Points[b]);
      const QRectF rect = QRectF(from, to).normalized();
      if (!Drawable(rect)) continue;
      if (!Charge(PlayBudget::kGradientPieceCost)) return;
      path.addRect(rect);
      QLinearGradient shade(from, r.Vertical ? QPointF(from.x(), to.y()) : QPointF(to.x(), from.y()));
      shade.setColorAt(0, ToQColor(r.Colours[a]));
      shade.setColorAt(1, ToQColor(r.Colours[b]));
      style.Brush = QBrush(shade);
    }
    output_.Shape("Gradient", path, style);
  }
}

// The box is none when the triangle has nothing to shade, or covers more
// than a kept picture holds.
Player::ShadedTriangle Player::Shaded(const QPolygonF& t) const {
  const QRect box = t.boundingRect().toAlignedRect() & QRect(0, 0, width_, height_);
  // Twice the signed area: 0 when the corners are in a line.
  const double det = (t[1].y() - t[2].y()) * (t[0].x() - t[2].x()) + (t[2].x() - t[1].x()) * (t[0].y() - t[2].y());
  if (box.isEmpty() || det == 0 || std::int64_t{box.width()} * box.height() > kMaxPlayedPixels) return {};
  return {box, det};
}

// A brush that holds, for the box of the target the triangle covers, each
// pixel's mix of the corner colours by its distance from them; without a
// box, the mean colour.
QBrush Player::TriangleShade(const QPolygonF& t, const ShadedTriangle& shaded,
                             const std::array<TColor, 3>& colours) const {
  const QRect& box = shaded.Box;
  const double det = shaded.Determinant;
  auto mean = [&](int (*channel)(TColor)) {
    return (channel(colours[0]) + channel(colours[1]) + channel(colours[2])) / 3;
  };
  if (box.isEmpty()) return QBrush(QColor(mean(RedOf), mean(GreenOf), mean(BlueOf)));
  QImage shade(box.size(), QImage::Format_RGB32);
  for (int y = 0; y < box.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(shade.scanLine(y));
    const double py = box.top() + y + 0.5;
    for (int x = 0; x < box.width(); ++x) {
      const double px = box.left() + x + 0.5;
      const double l0 = std::clamp(
          ((t[1].y() - t[2].y()) * (px - t[2].x()) + (t[2].x() - t[1].x()) * (py - t[2].y())) / det, 0.0, 1.0);
      const double l1 = std::clamp(
          ((t[2].y() - t[0].y()) * (px - t[2].x()) + (t[0].x() - t[2].x()) * (py - t[2].y())) / det, 0.0, 1.0);
      const double l2 = std::max(0.0, 1 - l0 - l1);
      auto mix = [&](int (*channel)(TColor)) {
        return std::clamp(static_cast<int>(std::lround(l0 * channel(colours[0]) + l1 * channel(colours[1]) +
                                                       l2 * channel(colours[2]))),
                          0, 255);
      };
      row[x] = qRgb(mix(RedOf), mix(GreenOf), mix(BlueOf));
    }
  }
  QBrush brush(shade);
  brush.setTransform(QTransform::fromTranslate(box.left(), box.top()));
  return brush;
}

}  // namespace metafile::playing
