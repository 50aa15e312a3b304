#include "formats/metafile/player.h"

#include "formats/metafile.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>
#include <array>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "raster/qt_colour.h"

namespace metafile {
namespace {

// The device context's stock objects, by their number after kStockObject.
enum Stock : std::uint32_t {
  kWhiteBrush = 0, kLightGreyBrush = 1, kGreyBrush = 2, kDarkGreyBrush = 3, kBlackBrush = 4, kNullBrush = 5,
  kWhitePen = 6, kBlackPen = 7, kNullPen = 8, kDefaultPalette = 15, kDcBrush = 18, kDcPen = 19,
};

constexpr std::uint32_t kPenNull = 5;
constexpr std::uint32_t kBrushSolid = 0, kBrushNull = 1, kBrushHatched = 2;
constexpr int kOpaque = 2;
constexpr int kFillWinding = 2;
constexpr int kUpdatePosition = 1;
constexpr int kArcClockwise = 2;

enum MapMode { kText = 1, kLoMetric, kHiMetric, kLoEnglish, kHiEnglish, kTwips, kIsotropic, kAnisotropic };

struct Context {
  int Mode = kText;
  QPointF WindowOrg, ViewportOrg;
  QSizeF WindowExt{1, 1}, ViewportExt{1, 1};
  QTransform World;
  Pen SelectedPen{0, 0, 0, {}};
  Brush SelectedBrush{kBrushSolid, clWhite, 0, nullptr, false};
  std::optional<Font> SelectedFont;
  std::optional<Palette> SelectedPalette;
  ColourRef TextColour = clBlack;
  ColourRef BackgroundColour = clWhite;
  int BackgroundMode = kOpaque;
  int TextAlign = 0;
  int FillMode = 1;
  int Rop2 = kRop2Copy;
  int ArcDirection = 1;
  double CharExtra = 0;
  double BreakExtra = 0;  // spread over BreakCount spaces of each text
  double BreakCount = 0;
  QPointF Position;  // logical
  std::optional<QRegion> Clip;
  bool InPath = false;
  bool PathReady = false;
  QPainterPath Path;  // target pixels
};

bool Finite(const QTransform& t) {
  return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
         std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// A rectangle or path that can be drawn in bounded time: finite and not
// beyond the coordinate limit.
bool Drawable(const QRectF& bounds) {
  return std::isfinite(bounds.left()) && std::isfinite(bounds.top()) && std::isfinite(bounds.right()) &&
         std::isfinite(bounds.bottom()) && std::abs(bounds.left()) < kMaxCoordinate &&
         std::abs(bounds.right()) < kMaxCoordinate && std::abs(bounds.top()) < kMaxCoordinate &&
         std::abs(bounds.bottom()) < kMaxCoordinate;
}

// The characters of the Symbol typeface as the codes that stand for them
// in its 8-bit encoding: the Greek letters and the common signs of
// formulas. Other codes show as themselves.
QChar SymbolCharacter(QChar code) {
  static constexpr char16_t kUpper[] = u"\u0391\u0392\u03A7\u0394\u0395\u03A6\u0393\u0397\u0399\u03D1\u039A\u039B\u039C"
                                       u"\u039D\u039F\u03A0\u0398\u03A1\u03A3\u03A4\u03A5\u03C2\u03A9\u039E\u03A8\u0396";
  static constexpr char16_t kLower[] = u"\u03B1\u03B2\u03C7\u03B4\u03B5\u03C6\u03B3\u03B7\u03B9\u03D5\u03BA\u03BB\u03BC"
                                       u"\u03BD\u03BF\u03C0\u03B8\u03C1\u03C3\u03C4\u03C5\u03D6\u03C9\u03BE\u03C8\u03B6";
  static constexpr std::pair<char16_t, char16_t> kSigns[] = {
      {0x22, 0x2200}, {0x24, 0x2203}, {0x27, 0x220B}, {0x2A, 0x2217}, {0x2D, 0x2212}, {0x40, 0x2245},
      {0x5C, 0x2234}, {0x5E, 0x22A5}, {0xA2, 0x2032}, {0xA3, 0x2264}, {0xA5, 0x221E}, {0xAB, 0x2194},
      {0xAC, 0x2190}, {0xAD, 0x2191}, {0xAE, 0x2192}, {0xAF, 0x2193}, {0xB0, 0x00B0}, {0xB1, 0x00B1},
      {0xB2, 0x2033}, {0xB3, 0x2265}, {0xB4, 0x00D7}, {0xB6, 0x2202}, {0xB7, 0x2022}, {0xB8, 0x00F7},
      {0xB9, 0x2260}, {0xBA, 0x2261}, {0xBB, 0x2248}, {0xC4, 0x2297}, {0xC5, 0x2295}, {0xC6, 0x2205},
      {0xC7, 0x2229}, {0xC8, 0x222A}, {0xCE, 0x2208}, {0xCF, 0x2209}, {0xD0, 0x2220}, {0xD1, 0x2207},
      {0xD6, 0x221A}, {0xD7, 0x22C5}, {0xD9, 0x2227}, {0xDA, 0x2228}, {0xDB, 0x21D4}, {0xDC, 0x21D0},
      {0xDE, 0x21D2}, {0xE1, 0x2329}, {0xE5, 0x2211}, {0xF1, 0x232A}, {0xF2, 0x222B},
  };
  char16_t c = code.unicode();
  // Unicode text of a symbol typeface carries its codes in a private block.
  if (c >= 0xF020 && c <= 0xF0FF) c = static_cast<char16_t>(c - 0xF000);
  if (c >= u'A' && c <= u'Z') return QChar(kUpper[c - u'A']);
  if (c >= u'a' && c <= u'z') return QChar(kLower[c - u'a']);
  for (const auto& [from, to] : kSigns) {
    if (c == from) return QChar(to);
  }
  return QChar(c);
}

bool IsSymbolFont(const Font& font) {
  constexpr int kSymbolCharSet = 2;
  return font.CharSet == kSymbolCharSet || font.Face.compare(QStringLiteral("Symbol"), Qt::CaseInsensitive) == 0;
}

bool AxisAligned(const QTransform& t) { return t.m12() == 0 && t.m21() == 0; }

// The parametric angle, in degrees, at which the ray from the box's centre
// through p meets the ellipse inscribed in the box.
double AngleOn(const QRectF& box, const QPointF& p) {
  const QPointF c = box.center();
  const double rx = box.width() / 2, ry = box.height() / 2;
  if (rx == 0 || ry == 0) return 0;
  return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx));
}

double Sweep(double start, double end, bool clockwise) {
  double sweep = end - start;
  if (clockwise) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  return sweep;
}

class Player {
 public:
  Player(const Document& document, Output& output, int width, int height)
      : document_(document), output_(output), width_(width), height_(height) {
    if (document.Kind == Format::Enhanced) {
      const QRectF frame = document.Frame;
      const double toFrameX = document.DeviceMillimetres.width() * 100 / document.DevicePixels.width();
      const double toFrameY = document.DeviceMillimetres.height() * 100 / document.DevicePixels.height();
      const double sx = frame.width() > 0 ? width / frame.width() : 0;
      const double sy = frame.height() > 0 ? height / frame.height() : 0;
      deviceToTarget_ = QTransform(toFrameX * sx, 0, 0, toFrameY * sy, -frame.left() * sx, -frame.top() * sy);
      devicePixel_ = std::sqrt(std::abs(deviceToTarget_.determinant()));
    } else {
      // The bounding box is the window until the file sets its own; the
      // viewport is the whole target.
      context_.Mode = kAnisotropic;
      context_.WindowOrg = document.Frame.topLeft();
      context_.WindowExt = document.Frame.size();
      context_.ViewportExt = QSizeF(width, height);
      const double perUnit = document.Frame.width() != 0 ? std::abs(width / document.Frame.width()) : 0;
      devicePixel_ = perUnit * document.UnitsPerInch / 96;
    }
    UpdateTransform();
  }

  void Run() {
    for (const Record& record : document_.Records) {
      std::visit([this](const auto& r) { Play(r); }, record);
    }
  }

 private:
  // Logical units to target pixels: world, page (window to viewport), then
  // the reference device onto the target.
  void UpdateTransform() {
    const Context& c = context_;
    QSizeF window = c.WindowExt, viewport = c.ViewportExt;
    if (document_.Kind == Format::Enhanced) {
      const QSizeF mm = document_.DeviceMillimetres, pixels = document_.DevicePixels;
      double unitsPerMillimetre = 0;
      switch (c.Mode) {
        case kLoMetric: unitsPerMillimetre = 10; break;
        case kHiMetric: unitsPerMillimetre = 100; break;
        case kLoEnglish: unitsPerMillimetre = 100 / 25.4; break;
        case kHiEnglish: unitsPerMillimetre = 1000 / 25.4; break;
        case kTwips: unitsPerMillimetre = 1440 / 25.4; break;
        default: break;
      }
      if (c.Mode == kText) {
        window = viewport = QSizeF(1, 1);
      } else if (unitsPerMillimetre > 0) {
        window = QSizeF(mm.width() * unitsPerMillimetre, mm.height() * unitsPerMillimetre);
        viewport = QSizeF(pixels.width(), -pixels.height());
      } else if (c.Mode == kIsotropic && window.width() != 0 && window.height() != 0) {
        // Both directions take the smaller of the two scales.
        const double sx = viewport.width() / window.width(), sy = viewport.height() / window.height();
        const double s = std::min(std::abs(sx), std::abs(sy));
        viewport = QSizeF(window.width() * s * (sx < 0 ? -1 : 1), window.height() * s * (sy < 0 ? -1 : 1));
      }
    }
    valid_ = window.width() != 0 && window.height() != 0;
    if (!valid_) return;
    const double sx = viewport.width() / window.width(), sy = viewport.height() / window.height();
    const QTransform page(sx, 0, 0, sy, c.ViewportOrg.x() - c.WindowOrg.x() * sx,
                          c.ViewportOrg.y() - c.WindowOrg.y() * sy);
    toTarget_ = c.World * page * deviceToTarget_;
    valid_ = Finite(toTarget_);
  }

  // Mapping ------------------------------------------------------------------
  void Play(const MappingRecord& r) {
    Context& c = context_;
    const bool windows = document_.Kind == Format::Windows;
    switch (r.Op) {
      case MappingOp::MapMode:
        // A Windows metafile is always fitted to the target through its window.
        if (!windows && r.A >= int{kText} && r.A <= int{kAnisotropic}) c.Mode = static_cast<int>(r.A);
        break;
      case MappingOp::WindowOrg: c.WindowOrg = QPointF(r.A, r.B); break;
      case MappingOp::OffsetWindowOrg: c.WindowOrg += QPointF(r.A, r.B); break;
      case MappingOp::WindowExt:
        if (r.A != 0 && r.B != 0) c.WindowExt = QSizeF(r.A, r.B);
        break;
      case MappingOp::ScaleWindowExt:
        if (r.B != 0 && r.D != 0 && r.A != 0 && r.C != 0) {
          c.WindowExt = QSizeF(c.WindowExt.width() * r.A / r.B, c.WindowExt.height() * r.C / r.D);
        }
        break;
      // The viewport of a Windows metafile is the target, whatever the file says.
      case MappingOp::ViewportOrg:
        if (!windows) c.ViewportOrg = QPointF(r.A, r.B);
        break;
      case MappingOp::OffsetViewportOrg:
        if (!windows) c.ViewportOrg += QPointF(r.A, r.B);
        break;
      case MappingOp::ViewportExt:
        if (!windows && r.A != 0 && r.B != 0) c.ViewportExt = QSizeF(r.A, r.B);
        break;
      case MappingOp::ScaleViewportExt:
        if (!windows && r.B != 0 && r.D != 0 && r.A != 0 && r.C != 0) {
          c.ViewportExt = QSizeF(c.ViewportExt.width() * r.A / r.B, c.ViewportExt.height() * r.C / r.D);
        }
        break;
    }
    UpdateTransform();
  }

  void Play(const TransformRecord& r) {
    QTransform& world = context_.World;
    switch (r.Mode) {
      case TransformMode::Identity: world.reset(); break;
      case TransformMode::LeftMultiply: world = r.Matrix * world; break;
      case TransformMode::RightMultiply: world = world * r.Matrix; break;
      case TransformMode::Set: world = r.Matrix; break;
    }
    UpdateTransform();
  }

  // State --------------------------------------------------------------------
  void Play(const StateRecord& r) {
    Context& c = context_;
    switch (r.Op) {
      case StateOp::Save:
        if (saved_.size() < kMaxSavedStates) saved_.push_back(c);
        break;
      case StateOp::Restore: Restore(r.Value); break;
      case StateOp::BackgroundMode: c.BackgroundMode = static_cast<int>(r.Value); break;
      case StateOp::BackgroundColour: c.BackgroundColour = static_cast<ColourRef>(r.Value); break;
      case StateOp::TextColour: c.TextColour = static_cast<ColourRef>(r.Value); break;
      case StateOp::TextAlign: c.TextAlign = static_cast<int>(r.Value); break;
      case StateOp::FillMode: c.FillMode = static_cast<int>(r.Value); break;
      case StateOp::Rop2:
        if (r.Value >= 1 && r.Value <= 16) c.Rop2 = static_cast<int>(r.Value);
        break;
      case StateOp::ArcDirection: c.ArcDirection = static_cast<int>(r.Value); break;
      case StateOp::CharExtra: c.CharExtra = static_cast<double>(r.Value); break;
      case StateOp::Justification:
        c.BreakExtra = r.Second > 0 ? static_cast<double>(r.Value) : 0;
        c.BreakCount = static_cast<double>(r.Second);
        break;
    }
  }

  // A negative count goes back that many saves; a positive one to that save.
  void Restore(std::int64_t which) {
    std::int64_t index = which < 0 ? static_cast<std::int64_t>(saved_.size()) + which : which - 1;
    if (which == 0 || index < 0 || index >= static_cast<std::int64_t>(saved_.size())) return;
    const bool clipChanged = saved_[static_cast<std::size_t>(index)].Clip != context_.Clip;
    context_ = saved_[static_cast<std::size_t>(index)];
    saved_.resize(static_cast<std::size_t>(index));
    UpdateTransform();
    if (clipChanged) output_.SetClip(context_.Clip);
  }

  // Objects ------------------------------------------------------------------
  void Play(const ObjectRecord& r) {
    switch (r.Op) {
      case ObjectOp::Create: slots_[r.Index] = r.Created; break;
      case ObjectOp::Delete: slots_[r.Index] = std::monostate{}; break;
      case ObjectOp::Select:
        if (r.Index & kStockObject) {
          SelectStock(r.Index & ~kStockObject);
        } else {
          Select(slots_[r.Index]);
        }
        break;
    }
  }

  void SelectStock(std::uint32_t number) {
    Context& c = context_;
    auto brush = [&](std::uint32_t style, TColor colour) { c.SelectedBrush = Brush{style, colour, 0, nullptr, false}; };
    switch (number) {
      case kWhiteBrush: case kDcBrush: brush(kBrushSolid, clWhite); break;
      case kLightGreyBrush: brush(kBrushSolid, RGB(192, 192, 192)); break;
      case kGreyBrush: brush(kBrushSolid, RGB(128, 128, 128)); break;
      case kDarkGreyBrush: brush(kBrushSolid, RGB(64, 64, 64)); break;
      case kBlackBrush: brush(kBrushSolid, clBlack); break;
      case kNullBrush: brush(kBrushNull, 0); break;
      case kWhitePen: c.SelectedPen = Pen{0, 0, clWhite, {}}; break;
      case kBlackPen: case kDcPen: c.SelectedPen = Pen{0, 0, clBlack, {}}; break;
      case kNullPen: c.SelectedPen = Pen{kPenNull, 0, 0, {}}; break;
      case kDefaultPalette: c.SelectedPalette.reset(); break;
      default:
        if (number >= 10 && number <= 17) c.SelectedFont.reset();
        break;
    }
  }

  void Select(const Object& object) {
    Context& c = context_;
    if (const auto* pen = std::get_if<Pen>(&object)) c.SelectedPen = *pen;
    if (const auto* brush = std::get_if<Brush>(&object)) c.SelectedBrush = *brush;
    if (const auto* font = std::get_if<Font>(&object)) c.SelectedFont = *font;
    if (const auto* palette = std::get_if<Palette>(&object)) c.SelectedPalette = *palette;
    // Selecting a region makes it the clip.
    if (const auto* region = std::get_if<Region>(&object)) SetClip(RegionMode::Copy, LogicalRegion(region->Rects));
  }

  // Colours and styles ---------------------------------------------------------
  QColor Colour(ColourRef ref) const {
    if ((ref >> 24) == 1 && context_.SelectedPalette) {
      const std::size_t index = ref & 0xFFFF;
      if (index < context_.SelectedPalette->Entries.size()) ref = context_.SelectedPalette->Entries[index];
    }
    return ToQColor(ref & 0xFFFFFF);
  }

  // How many target pixels a logical unit spans; a transform too large to
  // measure counts as the coordinate limit.
  double LinearScale() const {
    const double scale = std::sqrt(std::abs(toTarget_.determinant()));
    return std::isfinite(scale) ? scale : kMaxCoordinate;
  }

  std::optional<QPen> MakePen() const {
    const Pen& p = context_.SelectedPen;
    const std::uint32_t style = p.Style & 0xF;
    if (style == kPenNull) return std::nullopt;
    QPen pen(Colour(p.Colour));
    const double width = std::min(std::abs(p.Width) * LinearScale(), kMaxPenWidth);
    // Thinner than a pixel: a line of one pixel, as the other systems draw it.
    const bool cosmetic = !(width >= 1.5);
    pen.setWidthF(cosmetic ? 0 : width);
    // The system's dashes: in pixels for a thin line, in widths for a wide one.
    static const QList<qreal> kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6}, kDashDotDot{9, 3, 3, 3, 3, 3};
    static const QList<qreal> kWideDash{3, 1}, kWideDot{1, 1}, kWideDashDot{3, 1, 1, 1}, kWideDashDotDot{3, 1, 1, 1, 1, 1};
    switch (style) {
      case 1: pen.setDashPattern(cosmetic ? kDash : kWideDash); break;
      case 2: pen.setDashPattern(cosmetic ? kDot : kWideDot); break;
      case 3: pen.setDashPattern(cosmetic ? kDashDot : kWideDashDot); break;
      case 4: pen.setDashPattern(cosmetic ? kDashDotDot : kWideDashDotDot); break;
      case 7:
        if (!p.Dashes.empty() && p.Dashes.size() % 2 == 0) {
          QList<qreal> dashes;
          const double unit = cosmetic ? 1 : width;
          for (const double d : p.Dashes) dashes << std::clamp(d * LinearScale() / unit, 0.1, 1024.0);
          pen.setDashPattern(dashes);
        }
        break;
      default: break;
    }
    // The one-pixel line leaves out its last pixel, as the system's lines do.
    if (cosmetic) {
      pen.setCapStyle(Qt::FlatCap);
    } else {
      const std::uint32_t cap = (p.Style >> 8) & 0xF, join = (p.Style >> 12) & 0xF;
      pen.setCapStyle(cap == 1 ? Qt::SquareCap : cap == 2 ? Qt::FlatCap : Qt::RoundCap);
      pen.setJoinStyle(join == 1 ? Qt::BevelJoin : join == 2 ? Qt::MiterJoin : Qt::RoundJoin);
    }
    return pen;
  }

  std::optional<QBrush> MakeBrush(const Brush& b) const {
    switch (b.Style) {
      case kBrushSolid: return QBrush(Colour(b.Colour));
      case kBrushNull: return std::nullopt;
      case kBrushHatched: {
        static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                      Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(Colour(b.Colour), b.Hatch < 6 ? kHatches[b.Hatch] : Qt::SolidPattern);
      }
      default:
        if (!b.Pattern) return QBrush(Colour(b.Colour));
        if (b.Monochrome) return QBrush(Monochrome(*b.Pattern));
        return QBrush(*b.Pattern);
    }
  }

  // A two-colour pattern: its dark pixels take the text colour, its light
  // ones the background colour.
  QImage Monochrome(const QImage& pattern) const {
    QImage image = pattern.convertToFormat(QImage::Format_RGB32);
    const QRgb fore = Colour(context_.TextColour).rgb(), back = Colour(context_.BackgroundColour).rgb();
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) row[x] = qGray(row[x]) < 128 ? fore : back;
    }
    return image;
  }

  ShapeStyle Style(bool withPen, bool withBrush) const {
    ShapeStyle style;
    if (withPen) style.Pen = MakePen();
    if (withBrush) style.Brush = MakeBrush(context_.SelectedBrush);
    style.Fill = context_.FillMode == kFillWinding ? Qt::WindingFill : Qt::OddEvenFill;
    style.Rop2 = context_.Rop2;
    if (context_.BackgroundMode == kOpaque) style.Background = Colour(context_.BackgroundColour);
    return style;
  }

  // Shapes -------------------------------------------------------------------
  void Draw(const char* what, QPainterPath path, bool withPen, bool withBrush) {
    if (!Drawable(path.boundingRect())) return;
    if (context_.InPath) {
      context_.Path.addPath(path);
      return;
    }
    const ShapeStyle style = Style(withPen, withBrush);
    path.setFillRule(style.Fill);
    output_.Shape(what, path, style);
  }

  QPolygonF Map(const std::vector<QPointF>& points, std::size_t from, std::size_t count) const {
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = from; i < from + count; ++i) polygon << toTarget_.map(points[i]);
    return polygon;
  }

  // Lines from the current position go on in an open path figure.
  void ContinueFrom(QPainterPath& path) {
    if (context_.InPath && context_.Path.elementCount() > 0) {
      path = context_.Path;
      context_.Path = QPainterPath();
    } else {
      path.moveTo(toTarget_.map(context_.Position));
    }
  }

  void Play(const ShapeRecord& r) {
    if (!valid_) {
      if (!r.Points.empty() && r.Kind == ShapeKind::MoveTo) context_.Position = r.Points[0];
      return;
    }
    const std::vector<QPointF>& p = r.Points;
    switch (r.Kind) {
      case ShapeKind::MoveTo:
        context_.Position = p[0];
        if (context_.InPath) context_.Path.moveTo(toTarget_.map(p[0]));
        return;
      case ShapeKind::LineTo: {
        QPainterPath path;
        ContinueFrom(path);
        path.lineTo(toTarget_.map(p[0]));
        context_.Position = p[0];
        return Draw("LineTo", path, true, false);
      }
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
        QPainterPath path;
        ContinueFrom(path);
        AddPoints(path, r.Kind == ShapeKind::PolyBezierTo, p, 0, p.size());
        context_.Position = p.back();
        return Draw("PolylineTo", path, true, false);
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

  void AddPoints(QPainterPath& path, bool bezier, const std::vector<QPointF>& p, std::size_t from,
                 std::size_t count) const {
    if (bezier) {
      for (std::size_t i = from; i + 3 <= from + count; i += 3) {
        path.cubicTo(toTarget_.map(p[i]), toTarget_.map(p[i + 1]), toTarget_.map(p[i + 2]));
      }
    } else {
      for (std::size_t i = from; i < from + count; ++i) path.lineTo(toTarget_.map(p[i]));
    }
  }

  void PolyDraw(const ShapeRecord& r) {
    constexpr std::uint32_t kClose = 1, kLine = 2, kBezier = 4, kMove = 6;
    QPainterPath path;
    ContinueFrom(path);
    const std::vector<QPointF>& p = r.Points;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const std::uint32_t type = r.Counts[i] & ~kClose;
      if (type == kMove) {
        path.moveTo(toTarget_.map(p[i]));
      } else if (type == kLine) {
        path.lineTo(toTarget_.map(p[i]));
      } else if (type == kBezier && i + 2 < p.size()) {
        path.cubicTo(toTarget_.map(p[i]), toTarget_.map(p[i + 1]), toTarget_.map(p[i + 2]));
        i += 2;
      } else {
        return;  // a point type the format does not have: the record is not drawn
      }
      if (r.Counts[i] & kClose) path.closeSubpath();
      context_.Position = p[i];
    }
    Draw("PolyDraw", path, true, false);
  }

  void AngleArc(const ShapeRecord& r) {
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
    QPainterPath path;
    ContinueFrom(path);
    path.lineTo(arc.elementCount() > 0 ? QPointF(arc.elementAt(0)) : toTarget_.map(c));
    path.connectPath(arc);
    const QPointF end = logical.currentPosition();
    context_.Position = end;
    Draw("AngleArc", path, true, false);
  }

  // Rectangles, ellipses and the arc family: their box leaves out its right
  // and bottom edge; arcs run from the start to the end radial point in the
  // arc direction.
  void BoxShape(const ShapeRecord& r) {
    const std::vector<QPointF>& p = r.Points;
    const bool aligned = AxisAligned(toTarget_);
    // With a plain scale the figure is made in target pixels, so the box
    // loses exactly its last pixel; otherwise in logical units, then mapped.
    const QTransform& finish = aligned ? QTransform() : toTarget_;
    QRectF box = aligned ? QRectF(toTarget_.map(p[0]), toTarget_.map(p[1])).normalized()
                         : QRectF(p[0], p[1]).normalized();
    if (aligned) box.adjust(0, 0, -1, -1);
    else box.adjust(0, 0, -1 / std::max(1e-9, LinearScale()), -1 / std::max(1e-9, LinearScale()));
    if (box.width() < 0 || box.height() < 0) return;
    QPainterPath path;
    const char* what = "Rectangle";
    bool fill = true;
    bool clockwise = context_.ArcDirection == kArcClockwise;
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
          QPainterPath joined;
          ContinueFrom(joined);
          joined.lineTo(arc.elementAt(0));
          joined.connectPath(arc);
          context_.Position = toTarget_.inverted().map(arc.currentPosition());
          return Draw(what, joined, true, false);
        }
        break;
      }
    }
    Draw(what, finish.map(path), true, fill);
  }

  // Paths --------------------------------------------------------------------
  void Play(const PathRecord& r) {
    Context& c = context_;
    switch (r.Op) {
      case PathOp::Begin:
        c.InPath = true;
        c.PathReady = false;
        c.Path = QPainterPath();
        return;
      case PathOp::End:
        if (!c.InPath) return;
        c.InPath = false;
        c.PathReady = true;
        return;
      case PathOp::CloseFigure:
        if (c.InPath) c.Path.closeSubpath();
        return;
      case PathOp::Abort:
        c.InPath = c.PathReady = false;
        c.Path = QPainterPath();
        return;
      default: break;
    }
    if (!c.PathReady) return;
    QPainterPath path = c.Path;
    c.Path = QPainterPath();
    c.PathReady = false;
    if (!Drawable(path.boundingRect())) return;
    if (r.Op == PathOp::SelectClip) {
      if (r.Mode >= 1 && r.Mode <= 5) {
        path.setFillRule(c.FillMode == kFillWinding ? Qt::WindingFill : Qt::OddEvenFill);
        SetClip(static_cast<RegionMode>(r.Mode), PathRegion(path));
      }
      return;
    }
    const bool fill = r.Op != PathOp::Stroke, stroke = r.Op != PathOp::Fill;
    // A filled path closes its open figures.
    if (fill) path = ClosedFigures(path);
    const ShapeStyle style = Style(stroke, fill);
    path.setFillRule(style.Fill);
    output_.Shape("Path", path, style);
  }

  static QPainterPath ClosedFigures(const QPainterPath& path) {
    QPainterPath closed;
    for (const QPolygonF& figure : path.toSubpathPolygons()) {
      closed.addPolygon(figure);
      closed.closeSubpath();
    }
    return closed;
  }

  // Clipping -----------------------------------------------------------------
  QRegion Whole() const { return QRegion(0, 0, width_, height_); }

  // A polygon in target pixels as a region, cut to the target first so the
  // region never holds more rows than the target.
  QRegion PolygonRegion(const QPolygonF& polygon, Qt::FillRule rule = Qt::OddEvenFill) const {
    const QRectF bounds = polygon.boundingRect();
    if (!Drawable(bounds)) return QRegion();
    const QRectF target(-1, -1, width_ + 2.0, height_ + 2.0);
    if (!bounds.intersects(target)) return QRegion();
    const QPolygonF cut = target.contains(bounds) ? polygon : polygon.intersected(QPolygonF(target));
    return QRegion(cut.toPolygon(), rule);
  }

  QRegion PathRegion(const QPainterPath& path) const {
    QRegion region;
    for (const QPolygonF& figure : path.toFillPolygons()) region = region.united(PolygonRegion(figure, path.fillRule()));
    return region;
  }

  QRegion TargetRect(const QRectF& rect, bool logical) const {
    const QRectF r = rect.normalized();
    if (!logical) return PolygonRegion(deviceToTarget_.map(QPolygonF(r)));
    if (AxisAligned(toTarget_)) {
      const QRectF mapped = toTarget_.mapRect(r);
      if (!Drawable(mapped)) return QRegion();
      const QRectF cut = mapped & QRectF(-1, -1, width_ + 2.0, height_ + 2.0);
      return QRegion(QRect(QPoint(static_cast<int>(std::lround(cut.left())), static_cast<int>(std::lround(cut.top()))),
                           QPoint(static_cast<int>(std::lround(cut.right())) - 1,
                                  static_cast<int>(std::lround(cut.bottom())) - 1)));
    }
    return PolygonRegion(toTarget_.map(QPolygonF(r)));
  }

  QRegion LogicalRegion(const std::vector<QRectF>& rects) const {
    QRegion region;
    if (!valid_) return region;
    for (const QRectF& rect : rects) {
      region = region.united(TargetRect(rect, true));
      if (region.rectCount() > kMaxClipRects) region = QRegion(region.boundingRect());
    }
    return region;
  }

  void SetClip(RegionMode mode, const QRegion& region) {
    std::optional<QRegion>& clip = context_.Clip;
    const QRegion current = clip ? *clip : Whole();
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

  void Play(const ClipRecord& r) {
    switch (r.Op) {
      case ClipOp::IntersectRect:
        if (valid_) SetClip(RegionMode::And, TargetRect(r.Rects[0], true));
        return;
      case ClipOp::ExcludeRect:
        if (valid_) SetClip(RegionMode::Diff, TargetRect(r.Rects[0], true));
        return;
      case ClipOp::SelectRegion: {
        if (r.Index) {
          const auto* region = std::get_if<Region>(&slots_[*r.Index]);
          if (!region) {
            context_.Clip.reset();
            output_.SetClip(context_.Clip);
            return;
          }
          return SetClip(RegionMode::Copy, LogicalRegion(region->Rects));
        }
        if (r.Rects.empty() && r.Mode == RegionMode::Copy) {
          context_.Clip.reset();
          output_.SetClip(context_.Clip);
          return;
        }
        QRegion region;
        for (const QRectF& rect : r.Rects) {
          region = region.united(TargetRect(rect, !r.DeviceUnits));
          if (region.rectCount() > kMaxClipRects) region = QRegion(region.boundingRect());
        }
        return SetClip(r.Mode, region);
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

  // Regions drawn --------------------------------------------------------------
  void Play(const RegionRecord& r) {
    if (!valid_) return;
    const std::vector<QRectF>* rects = &r.Rects;
    if (r.Index) {
      const auto* region = std::get_if<Region>(&slots_[*r.Index]);
      if (!region) return;
      rects = &region->Rects;
    }
    std::optional<QBrush> brush;
    if (r.Op == RegionOp::Fill || r.Op == RegionOp::Frame) {
      if (r.Brush & kStockObject) {
        const Brush saved = context_.SelectedBrush;
        SelectStock(r.Brush & ~kStockObject);
        brush = MakeBrush(context_.SelectedBrush);
        context_.SelectedBrush = saved;
      } else if (const auto* b = std::get_if<Brush>(&slots_[r.Brush])) {
        brush = MakeBrush(*b);
      } else {
        return;
      }
    } else {
      brush = MakeBrush(context_.SelectedBrush);
    }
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
    style.Rop2 = r.Op == RegionOp::Invert ? 6 : kRop2Copy;
    if (r.Op == RegionOp::Invert) style.Brush = QBrush(Qt::black);
    output_.Shape("Region", path, style);
  }

  // Text ---------------------------------------------------------------------
  QFont MakeFont(double& ascent, double& descent) const {
    QFont font;
    const std::optional<Font>& f = context_.SelectedFont;
    const double yScale = std::hypot(toTarget_.m21(), toTarget_.m22());
    double pixels = 16 * devicePixel_;  // the system font: 16 pixels of the reference device
    bool cellHeight = true;
    if (f) {
      // A symbol typeface's letters are shown as the characters they stand
      // for, in an ordinary typeface.
      if (!f->Face.isEmpty() && !IsSymbolFont(*f)) font.setFamily(f->Face);
      if (f->Height != 0) {
        pixels = std::abs(f->Height) * yScale;
        cellHeight = f->Height > 0;
      }
      if (f->Weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(f->Weight, 1, 1000)));
      font.setItalic(f->Italic);
      font.setUnderline(f->Underline);
      font.setStrikeOut(f->StrikeOut);
    }
    auto capped = [](double v) {
      return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, 1.0, double{kMaxFontPixels}))) : 1;
    };
    font.setPixelSize(capped(pixels));
    // A cell height counts the leading above the letters too.
    if (cellHeight) {
      const double cell = QFontMetricsF(font).height();
      if (cell > 0) font.setPixelSize(capped(pixels * font.pixelSize() / cell));
    }
    const QFontMetricsF metrics(font);
    ascent = metrics.ascent();
    descent = metrics.descent();
    return font;
  }

  void Play(const TextRecord& r) {
    if (!valid_) return;
    Context& c = context_;
    const bool update = (c.TextAlign & kUpdatePosition) != 0;
    const QPointF logicalOrigin = update ? c.Position : r.Origin;
    const QPointF origin = toTarget_.map(logicalOrigin);
    if (!Drawable(QRectF(origin, origin))) return;

    std::optional<QRegion> savedClip;
    if (r.Box) {
      const QRegion box = TargetRect(*r.Box, true);
      if (r.Options & kTextOpaque) {
        ShapeStyle style;
        style.Brush = QBrush(Colour(c.BackgroundColour));
        QPainterPath path;
        path.addRegion(box);
        output_.Shape("TextBox", path, style);
      }
      if (r.Options & kTextClipped) {
        savedClip = c.Clip ? *c.Clip : Whole();
        output_.SetClip(savedClip->intersected(box));
      }
    }
    if (!(r.Options & kTextGlyphIndex) && !r.Text.isEmpty()) {
      TextRun run;
      double ascent = 0, descent = 0;
      run.Font = MakeFont(ascent, descent);
      run.Text = r.Text;
      if (c.SelectedFont && IsSymbolFont(*c.SelectedFont)) {
        for (QChar& ch : run.Text) ch = SymbolCharacter(ch);
      }
      run.Colour = Colour(c.TextColour);
      double angle = c.SelectedFont ? c.SelectedFont->Escapement / 10 : 0;
      if (!AxisAligned(toTarget_)) angle += qRadiansToDegrees(std::atan2(-toTarget_.m12(), toTarget_.m11()));
      if (!std::isfinite(angle)) angle = 0;
      run.Angle = std::fmod(angle, 360);
      const double a = qDegreesToRadians(run.Angle);
      const QPointF along(std::cos(a), -std::sin(a)), down(std::sin(a), std::cos(a));
      const double xScale = std::hypot(toTarget_.m11(), toTarget_.m12());
      std::vector<double> offsets;  // each character's distance from the start, in target pixels
      double width = 0;
      // Without a spacing array the font's own, with the extra space between
      // characters and the justification's share for each space.
      const double perBreak = c.BreakExtra != 0 ? c.BreakExtra / c.BreakCount : 0;
      if (!r.Advances.empty() || c.CharExtra != 0 || perBreak != 0) {
        const QFontMetricsF metrics(run.Font);
        for (qsizetype i = 0; i < run.Text.size(); ++i) {
          offsets.push_back(width);
          const bool space = run.Text[i] == u' ';
          const double advance = static_cast<std::size_t>(i) < r.Advances.size()
                                     ? r.Advances[static_cast<std::size_t>(i)] * xScale
                                     : metrics.horizontalAdvance(run.Text[i]) + (c.CharExtra + (space ? perBreak : 0)) * xScale;
          width += std::isfinite(advance) ? std::clamp(advance, -kMaxCoordinate, kMaxCoordinate) : 0;
        }
      } else {
        width = QFontMetricsF(run.Font).horizontalAdvance(run.Text);
      }
      double shift = 0, lift = 0;
      if ((c.TextAlign & 6) == 6) shift = -width / 2;
      else if (c.TextAlign & 2) shift = -width;
      if ((c.TextAlign & 24) == 24) lift = 0;
      else if (c.TextAlign & 8) lift = -descent;
      else lift = ascent;
      const QPointF baseline = origin + along * shift + down * lift;
      run.Origin = baseline;
      for (const double offset : offsets) run.Positions.push_back(baseline + along * offset);
      if (c.BackgroundMode == kOpaque) {
        run.Background = Colour(c.BackgroundColour);
        const QPointF top = baseline - down * ascent, bottom = baseline + down * descent;
        run.BackgroundBox << top << top + along * width << bottom + along * width << bottom;
      }
      if (Drawable(QRectF(baseline, baseline + along * width))) output_.Text(run);
      if (update && xScale > 0 && (c.TextAlign & 6) == 0) c.Position = logicalOrigin + QPointF(width / xScale, 0);
    }
    if (savedClip) output_.SetClip(c.Clip);
  }

  // Bitmaps ------------------------------------------------------------------
  void Play(const BitmapRecord& r) {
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

  // Gradients ----------------------------------------------------------------
  // Rectangles shade along one direction, triangles between their three
  // corners.
  void Play(const GradientRecord& r) {
    if (!valid_ || context_.InPath) return;
    const std::size_t corners = r.Triangles ? 3 : 2;
    for (std::size_t i = 0; i + corners <= r.Indices.size(); i += corners) {
      const std::uint32_t a = r.Indices[i], b = r.Indices[i + 1];
      QPainterPath path;
      ShapeStyle style;
      if (r.Triangles) {
        const std::uint32_t c = r.Indices[i + 2];
        const QPolygonF triangle({toTarget_.map(r.Points[a]), toTarget_.map(r.Points[b]), toTarget_.map(r.Points[c])});
        if (!Drawable(triangle.boundingRect())) continue;
        path.addPolygon(triangle);
        path.closeSubpath();
        style.Brush = TriangleShade(triangle, {r.Colours[a], r.Colours[b], r.Colours[c]});
      } else {
        const QPointF from = toTarget_.map(r.Points[a]), to = toTarget_.map(r.Points[b]);
        path.addRect(QRectF(from, to).normalized());
        QLinearGradient shade(from, r.Vertical ? QPointF(from.x(), to.y()) : QPointF(to.x(), from.y()));
        shade.setColorAt(0, QtColour(r.Colours[a]));
        shade.setColorAt(1, QtColour(r.Colours[b]));
        style.Brush = QBrush(shade);
      }
      if (Drawable(path.boundingRect())) output_.Shape("Gradient", path, style);
    }
  }

  static QColor QtColour(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

  // A brush that holds, for the part of the target the triangle covers,
  // each pixel's mix of the corner colours by its distance from them.
  QBrush TriangleShade(const QPolygonF& t, const std::array<TColor, 3>& colours) const {
    const QRect box = t.boundingRect().toAlignedRect() & QRect(0, 0, width_, height_);
    const double det = (t[1].y() - t[2].y()) * (t[0].x() - t[2].x()) + (t[2].x() - t[1].x()) * (t[0].y() - t[2].y());
    auto mean = [&](int (*channel)(TColor)) { return (channel(colours[0]) + channel(colours[1]) + channel(colours[2])) / 3; };
    // Nothing to shade, or more than a kept picture holds: the mean colour.
    if (box.isEmpty() || det == 0 || std::int64_t{box.width()} * box.height() > kMaxPlayedPixels) {
      return QBrush(QColor(mean(RedOf), mean(GreenOf), mean(BlueOf)));
    }
    QImage shade(box.size(), QImage::Format_RGB32);
    for (int y = 0; y < box.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(shade.scanLine(y));
      const double py = box.top() + y + 0.5;
      for (int x = 0; x < box.width(); ++x) {
        const double px = box.left() + x + 0.5;
        const double l0 = std::clamp(((t[1].y() - t[2].y()) * (px - t[2].x()) + (t[2].x() - t[1].x()) * (py - t[2].y())) / det, 0.0, 1.0);
        const double l1 = std::clamp(((t[2].y() - t[0].y()) * (px - t[2].x()) + (t[0].x() - t[2].x()) * (py - t[2].y())) / det, 0.0, 1.0);
        const double l2 = std::max(0.0, 1 - l0 - l1);
        auto mix = [&](int (*channel)(TColor)) {
          return std::clamp(static_cast<int>(std::lround(l0 * channel(colours[0]) + l1 * channel(colours[1]) + l2 * channel(colours[2]))), 0, 255);
        };
        row[x] = qRgb(mix(RedOf), mix(GreenOf), mix(BlueOf));
      }
    }
    QBrush brush(shade);
    brush.setTransform(QTransform::fromTranslate(box.left(), box.top()));
    return brush;
  }

  const Document& document_;
  Output& output_;
  int width_, height_;
  // Only the slots in use: a header may name tens of thousands. An element
  // keeps its place while others are added.
  std::unordered_map<std::uint32_t, Object> slots_;
  Context context_;
  std::vector<Context> saved_;
  QTransform deviceToTarget_;
  double devicePixel_ = 1;  // target pixels per reference-device pixel
  QTransform toTarget_;
  bool valid_ = true;
};

QPainter::CompositionMode Rop2Mode(int rop) {
  switch (rop) {
    case 2: return QPainter::RasterOp_NotSourceAndNotDestination;
    case 3: return QPainter::RasterOp_NotSourceAndDestination;
    case 4: return QPainter::RasterOp_NotSource;
    case 5: return QPainter::RasterOp_SourceAndNotDestination;
    case 6: return QPainter::RasterOp_NotDestination;
    case 7: return QPainter::RasterOp_SourceXorDestination;
    case 8: return QPainter::RasterOp_NotSourceOrNotDestination;
    case 9: return QPainter::RasterOp_SourceAndDestination;
    case 10: return QPainter::RasterOp_NotSourceXorDestination;
    case 12: return QPainter::RasterOp_NotSourceOrDestination;
    case 14: return QPainter::RasterOp_SourceOrNotDestination;
    case 15: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

void Play(const Document& document, Output& output, int width, int height) {
  if (width <= 0 || height <= 0) return;
  Player player(document, output, width, height);
  player.Run();
}

void PainterOutput::SetClip(const std::optional<QRegion>& clip) {
  if (clip) {
    painter_.setClipRegion(*clip);
  } else {
    painter_.setClipping(false);
  }
}

void PainterOutput::Shape(const char*, const QPainterPath& path, const ShapeStyle& style) {
  constexpr int kBlack = 1, kNothing = 11, kWhite = 16;
  if (style.Rop2 == kNothing) return;
  std::optional<QPen> pen = style.Pen;
  std::optional<QBrush> brush = style.Brush;
  // Black and white ignore the pen's and brush's colours.
  if (style.Rop2 == kBlack || style.Rop2 == kWhite) {
    const QColor colour = style.Rop2 == kBlack ? Qt::black : Qt::white;
    if (pen) pen->setColor(colour);
    if (brush) brush = QBrush(colour);
  }
  painter_.setCompositionMode(Rop2Mode(style.Rop2));
  painter_.setPen(pen ? *pen : QPen(Qt::NoPen));
  painter_.setBrush(brush ? *brush : QBrush(Qt::NoBrush));
  painter_.setBackgroundMode(style.Background ? Qt::OpaqueMode : Qt::TransparentMode);
  if (style.Background) painter_.setBackground(*style.Background);
  painter_.drawPath(path);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void PainterOutput::Text(const TextRun& run) {
  if (run.Background) {
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(*run.Background);
    painter_.drawPolygon(run.BackgroundBox);
  }
  painter_.setFont(run.Font);
  painter_.setPen(run.Colour);
  painter_.setBackgroundMode(Qt::TransparentMode);
  const QTransform saved = painter_.transform();
  if (run.Positions.empty()) {
    painter_.translate(run.Origin);
    painter_.rotate(-run.Angle);
    painter_.drawText(QPointF(0, 0), run.Text);
    painter_.setTransform(saved);
    return;
  }
  for (qsizetype i = 0; i < run.Text.size(); ++i) {
    painter_.translate(run.Positions[static_cast<std::size_t>(i)]);
    painter_.rotate(-run.Angle);
    painter_.drawText(QPointF(0, 0), QString(run.Text[i]));
    painter_.setTransform(saved);
  }
}

void PainterOutput::Image(const ImageDraw& draw) {
  // The three-operand raster operations by their codes; those that ignore
  // the source fill the destination with the brush, white, black or the
  // inverse of what is there.
  std::optional<QPainter::CompositionMode> mode;
  std::optional<QBrush> fill;
  switch (draw.RasterOp) {
    case 0x00CC0020: mode = QPainter::CompositionMode_SourceOver; break;  // copy
    case 0x00EE0086: mode = QPainter::RasterOp_SourceOrDestination; break;
    case 0x008800C6: mode = QPainter::RasterOp_SourceAndDestination; break;
    case 0x00660046: mode = QPainter::RasterOp_SourceXorDestination; break;
    case 0x00440328: mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case 0x00330008: mode = QPainter::RasterOp_NotSource; break;
    case 0x001100A6: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case 0x00BB0226: mode = QPainter::RasterOp_NotSourceOrDestination; break;
    case 0x00AA0029: return;  // the destination as it is
    case 0x00000042: fill = QBrush(Qt::black); break;
    case 0x00FF0062: fill = QBrush(Qt::white); break;
    case 0x00550009: fill = QBrush(Qt::black), mode = QPainter::RasterOp_NotDestination; break;
    case 0x005A0049: fill = draw.Brush, mode = QPainter::RasterOp_SourceXorDestination; break;
    case 0x00F00021: fill = draw.Brush; break;
    default:
      // Others are drawn as a copy of the source, or of the brush without one.
      if (!draw.Image) fill = draw.Brush;
      break;
  }
  painter_.setCompositionMode(mode.value_or(QPainter::CompositionMode_SourceOver));
  if (draw.Image && !fill) {
    const QTransform saved = painter_.transform();
    painter_.setTransform(draw.Transform, true);
    painter_.setOpacity(draw.Opacity);
    painter_.drawImage(draw.Source, *draw.Image, draw.Source);
    painter_.setOpacity(1);
    painter_.setTransform(saved);
  } else if (fill) {
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(*fill);
    painter_.drawPolygon(draw.Dest);
  }
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace metafile
