// The player's own parts, shared by its files (one per record family):
// the device context a metafile changes as it plays, and the player that
// keeps it and calls the output. Not for use outside the player.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QTransform>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "formats/metafile/player.h"
#include "formats/metafile/player_path.h"
#include "formats/metafile/record_types.h"
#include "formats/metafile/records.h"

namespace metafile::playing {

// The stock pens a context may select; the others are objects of the
// document, which the context refers to, so that selecting or saving one
// copies nothing of its lists.
inline const Pen kBlackPen{0, 0, clBlack, {}}, kWhitePen{0, 0, clWhite, {}}, kNullPen{PS_NULL, 0, 0, {}};

// What the records change as the metafile plays, saved and restored whole.
struct Context {
  int Mode = MM_TEXT;
  QPointF WindowOrg, ViewportOrg;
  QSizeF WindowExt{1, 1}, ViewportExt{1, 1};
  QTransform World;
  const Pen* SelectedPen = &kBlackPen;
  Brush SelectedBrush{BS_SOLID, clWhite, 0, nullptr, false};
  std::optional<Font> SelectedFont;
  const Palette* SelectedPalette = nullptr;  // none: the default palette
  ColourRef TextColour = clBlack;
  ColourRef BackgroundColour = clWhite;
  int BackgroundMode = OPAQUE;
  int TextAlign = 0;
  int FillMode = 1;
  int Rop2 = R2_COPYPEN;
  int ArcDirection = 1;
  double CharExtra = 0;
  double BreakExtra = 0;  // spread over BreakCount spaces of each text
  double BreakCount = 0;
  QPointF Position;  // logical
  std::optional<QRegion> Clip;
  bool InPath = false;
  bool PathReady = false;
  OpenPath Path;  // target pixels
};

inline bool Finite(const QTransform& t) {
  return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
         std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// A rectangle or path that can be drawn in bounded time: finite and not
// beyond the coordinate limit.
inline bool Drawable(const QRectF& bounds) {
  return std::isfinite(bounds.left()) && std::isfinite(bounds.top()) && std::isfinite(bounds.right()) &&
         std::isfinite(bounds.bottom()) && std::abs(bounds.left()) < kMaxCoordinate &&
         std::abs(bounds.right()) < kMaxCoordinate && std::abs(bounds.top()) < kMaxCoordinate &&
         std::abs(bounds.bottom()) < kMaxCoordinate;
}

inline bool AxisAligned(const QTransform& t) { return t.m12() == 0 && t.m21() == 0; }

// What a pixel of a picture shows in the colours of the device context,
// given the colour it converts to: a two-colour picture's dark pixels take
// the text colour and its light ones the background colour; palette
// indices take the colours of the selected palette (or of the default one);
// other pictures keep their colours.
struct Recolouring {
  enum class Kind { None, Monochrome, PaletteIndices };
  Kind Rule = Kind::None;
  QRgb Fore = 0, Back = 0;
  const Palette* SelectedPalette = nullptr;  // none: the default palette
  QRgb operator()(QRgb value) const;
};
QImage Recoloured(const QImage& picture, const Recolouring& rule);

// Plays the records in order onto the output; each family of records has
// its own file.
class Player {
 public:
  Player(const Document& document, Output& output, int width, int height);
  // Plays the records in turn until the budget ends; the output is to pay
  // for what it draws from the same budget.
  void Run(PlayBudget& budget);

 private:
  // Device context and objects (player.cpp, player_context.cpp).
  void UpdateTransform();
  void Play(const MappingRecord& r);
  void Play(const TransformRecord& r);
  void Play(const StateRecord& r);
  void Restore(std::int64_t which);
  static double StateCost(const Context& c);
  void Play(const ObjectRecord& r);
  void SelectStock(std::uint32_t number);
  void Select(std::uint32_t slot);
  QColor Colour(ColourRef ref) const;
  double LinearScale() const;
  std::optional<QPen> MakePen() const;
  std::optional<QBrush> MakeBrush(const Brush& b) const;
  QBrush HatchBrush(const Brush& b) const;
  QBrush PatternBrush(const Brush& b) const;
  Recolouring RecolouringOf(bool monochrome, bool paletteIndices) const;
  QImage Monochrome(const QImage& pattern) const;
  QImage PaletteColours(const QImage& indices) const;
  ShapeStyle Style(bool withPen, bool withBrush) const;

  // Shapes, paths and gradients (player_shapes.cpp).
  void Draw(const char* what, QPainterPath path, bool withPen, bool withBrush);
  QPolygonF Map(const std::vector<QPointF>& points, std::size_t from, std::size_t count) const;
  OpenPath& ContinueFrom();
  void DrawContinued(const char* what);
  void Play(const ShapeRecord& r);
  bool Buildable(const ShapeRecord& r);
  QPainterPath Widened(const QPainterPath& path);
  void AddPoints(QPainterPath& path, bool bezier, const std::vector<QPointF>& p, std::size_t from,
                 std::size_t count) const;
  void PolyDraw(const ShapeRecord& r);
  void AngleArc(const ShapeRecord& r);
  void BoxShape(const ShapeRecord& r);
  void Play(const PathRecord& r);
  // The path's figures as polygons (curves made lines), closed or as they are.
  static QPainterPath ClosedFigures(const QPainterPath& path, bool close);
  void Play(const GradientRecord& r);
  // The pixels of the target a triangle's shading covers, and its
  // determinant, by which each pixel's share of the corners is found.
  struct ShadedTriangle {
    QRect Box;
    double Determinant = 0;
  };
  ShadedTriangle Shaded(const QPolygonF& t) const;
  QBrush TriangleShade(const QPolygonF& t, const ShadedTriangle& shaded, const std::array<TColor, 3>& colours) const;

  // Clipping and regions (player_clipping.cpp).
  QRegion Whole() const;
  QRegion PolygonRegion(const QPolygonF& polygon, Qt::FillRule rule = Qt::OddEvenFill) const;
  QRegion PathRegion(const QPainterPath& path);
  QRegion TargetRect(const QRectF& rect, bool logical) const;
  QRegion RectsRegion(const std::vector<QRectF>& rects, bool logical) const;
  QRegion ObjectRegion(std::uint32_t slot, const Region& region);
  void SetClip(RegionMode mode, const QRegion& region);
  void Play(const ClipRecord& r);
  void Play(const RegionRecord& r);

  // Text (player_text.cpp).
  struct MadeFont {
    QFont Font;
    double Ascent = 0, Descent = 0;
  };
  // What the stretch of the picture to the target does to a letter: how
  // much wider than tall it makes it, and how much taller than the scale
  // of logical y says.
  struct Fit {
    double Stretch = 1, Height = 1;
    bool operator==(const Fit&) const = default;
  };
  Fit FitAlong(QPointF along) const;
  std::optional<MadeFont> MakeFont(bool namedFace, double widthScale, Fit fit);
  MadeFont NewFont(bool namedFace, double widthScale, Fit fit) const;
  void Play(const TextRecord& r);
  void PlayRun(const TextRecord& r, QPointF logicalOrigin, QPointF origin, bool update);
  void GlyphRun(const QString& codes, TextRun& run, std::vector<double>& natural, std::vector<bool>& drawn) const;
  std::optional<double> Spacing(const TextRecord& r, const TextRun& run, const std::vector<double>& natural,
                                double xScale, std::vector<double>* offsets);

  // Bitmaps (player_bitmaps.cpp).
  void Play(const BitmapRecord& r);
  std::shared_ptr<const QImage> Coloured(const BitmapRecord& r) const;
  bool ShownPart(const BitmapRecord& r, const QRectF& source, ImageDraw& draw);
  bool ColouredPart(const BitmapRecord& r, const QRectF& source, ImageDraw& draw);
  void Play(const FloodFillRecord& r);

  // Pays for a piece of the player's own work before it is done; false,
  // and nothing is to be done, once the budget is spent.
  bool Charge(double cost) const { return budget_->Pay(cost); }

  const Document& document_;
  Output& output_;
  PlayBudget* budget_ = nullptr;  // the play's, from Run on
  int width_, height_;
  // The object in a slot of the table: nothing (monostate) when it holds none.
  const Object& Slot(std::uint32_t slot) const;

  // Only the slots in use: a header may name tens of thousands. Each refers
  // to the object of the record that created it, which the document keeps
  // for as long as it plays.
  std::unordered_map<std::uint32_t, const Object*> slots_;
  // The clip each region object of the table makes, by slot, under the
  // transform it was made with: made at its first select, kept until its
  // slot is given another object.
  struct KeptRegion {
    QTransform Transform;
    QRegion Clip;
  };
  std::unordered_map<std::uint32_t, KeptRegion> regions_;
  // The brush each pattern picture makes, by picture: the part of it the
  // target shows, in the colours it was made in (the text and background
  // colours, or the palette as it stood after that many changes). Made at
  // its first use, kept while those colours last, up to kKeptPatternPixels.
  struct KeptPattern {
    QRgb Fore = 0, Back = 0;
    std::uint64_t Palette = 0;
    QBrush Brush;
    std::int64_t Pixels = 0;
  };
  mutable std::unordered_map<const QImage*, KeptPattern> patterns_;
  // The fonts made for runs, by what they were made of: the selected font
  // (its face, height, width, weight and styles), whether glyph indices
  // name its face, and the scales of the mapping. Made at their first use,
  // up to kKeptFonts of them.
  struct FontKey {
    std::optional<Font> Selected;
    bool NamedFace = false;
    double YScale = 0, WidthScale = 0, DevicePixel = 0;
    Fit Fitted;
    bool operator==(const FontKey& other) const;
  };
  struct FontKeyHash {
    std::size_t operator()(const FontKey& key) const;
  };
  std::unordered_map<FontKey, MadeFont, FontKeyHash> fonts_;
  mutable std::int64_t keptPatternPixels_ = 0;
  std::uint64_t paletteChanges_ = 0;
  Context context_;
  std::vector<Context> saved_;
  OpenPath line_;  // lines from the current position outside a path
  QTransform deviceToTarget_;
  double devicePixel_ = 1;  // target pixels per reference-device pixel
  // Target pixels per unit of the picture's frame across and down: the
  // picture is stretched to the target by these, its letters with it.
  QSizeF fitScale_{1, 1};
  QTransform toTarget_;
  bool valid_ = true;
};

}  // namespace metafile::playing
