// The work budget of one play: what each call to the output costs to draw,
// estimated from what it draws inside the target (the area filled, the
// length and width of lines, the letters and their size, the pixels of
// pictures), so that no file plays for much more than a second on one
// core. Once a call costs more than is left, it and everything after it
// are dropped, as records past the record cap are.
#pragma once

#include <QRectF>
#include <limits>

#include "formats/metafile/output.h"

namespace metafile {

// Units of about a nanosecond of drawing on one core of a desktop machine:
// a second's worth.
constexpr double kPlayBudget = 1e9;
// No budget at all, for comparing what a budget changes.
constexpr double kUnlimitedPlay = std::numeric_limits<double>::infinity();

class PlayBudget {
 public:
  PlayBudget(int width, int height, double units = kPlayBudget);

  // Pays cost when what is left covers it; false otherwise, and from then
  // on for every cost.
  bool Pay(double cost);
  // Whether what is left covers cost, paying nothing; when it does not, the
  // budget is spent, as Pay would leave it.
  bool Covers(double cost);
  bool Spent() const { return spent_; }
  double Used() const { return used_; }

  // The playing of one record, besides what it draws.
  static constexpr double kRecordCost = 50;
  // The player's own work: each point of a record mapped and added to a
  // shape or path; each element of a path made into the shape drawn, or
  // copied; a saved state (the context copied, which refers to its objects
  // and shares its path), besides the path elements it copies.
  static constexpr double kPointCost = 10;
  static constexpr double kPathElementCost = 10;
  static constexpr double kSavedStateCost = 500;
  // Making a gradient piece's shape and brush, once its corners are mapped.
  static constexpr double kGradientPieceCost = 1000;
  // Text: a font matched and measured for the target, and made ready to
  // draw with, the first time a play uses it; a character measured for its
  // own advance; each advance of a spacing array added up; each unit of a
  // text the font shapes and spaces as one run; each glyph index looked up
  // in the typeface.
  static constexpr double kFontCost = 150000;
  static constexpr double kMeasuredLetterCost = 300;
  static constexpr double kAdvanceCost = 2;
  static constexpr double kShapedUnitCost = 300;
  static constexpr double kGlyphCost = 50;
  // Widening a path with a pen: the outline made along its elements and
  // along each dash of the pen; then that outline made one area without
  // overlaps, which compares each of its elements with every other.
  static double StrokeOutlineCost(const QPainterPath& path, const QPen& pen);
  static double SimplifyCost(int outlineElements);

  double ShapeCost(const QPainterPath& path, const ShapeStyle& style) const;
  // The least ShapeCost of a path of that many elements, whatever it draws.
  static double LeastShapeCost(double elements);
  double TextCost(const TextRun& run) const;
  double ImageCost(const ImageDraw& draw) const;
  double ClipCost(const std::optional<QRegion>& clip) const;
  double FloodFillCost() const;
  // The player's own work: shading the pixels of box between a triangle's corners.
  static double ShadeCost(const QRect& box);
  // Uniting a rectangle with a region of rects rectangles, or two regions.
  static double RegionUnionCost(int rects);
  // Building the outline of a region's pieces, filled or framed.
  static double RegionPathCost(std::size_t pieces, bool framed);
  // Making colours of a picture's pixels: a pattern's part, a two-colour
  // or palette picture.
  static double ColouringCost(std::int64_t pixels);

 private:
  // The area of what of rect lies inside the target.
  double AreaInside(const QRectF& rect) const;

  QRectF target_;
  double units_;
  double used_ = 0;
  bool spent_ = false;
};

// Passes each call on to output while the budget pays for it: a decorator
// of the output.
class BudgetedOutput final : public Output {
 public:
  BudgetedOutput(Output& output, PlayBudget& budget) : output_(output), budget_(budget) {}
  void SetClip(const std::optional<QRegion>& clip) override;
  void Shape(const char* what, const QPainterPath& path, const ShapeStyle& style) override;
  void Text(const TextRun& run) override;
  void Image(const ImageDraw& draw) override;
  void FloodFill(const FloodFillDraw& fill) override;

 private:
  Output& output_;
  PlayBudget& budget_;
};

}  // namespace metafile
