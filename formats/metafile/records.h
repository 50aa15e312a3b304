// The records of a metafile as the readers keep them once checked: the
// enhanced and the Windows format both become this one list, so a single
// player draws either. Coordinates are the file's logical units.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "formats/metafile/record_types.h"
#include "formats/read_failure.h"
#include "raster/types.h"

namespace metafile {

// Colour references keep their high byte: 1 there means a palette index.
using ColourRef = std::uint32_t;

struct Pen {
  std::uint32_t Style = 0;  // line style in the low bits, end cap, join and geometric flag above
  double Width = 0;         // logical units; 0 is one device pixel
  ColourRef Colour = 0;
  std::vector<double> Dashes{};  // a user style, in logical units
};

struct Brush {
  std::uint32_t Style = 0;  // solid, null, hatched, pattern
  ColourRef Colour = 0;
  std::uint32_t Hatch = 0;
  // A pattern brush's picture (of 8 bits or fewer a pixel, as its indices
  // and colour table); a monochrome one takes the text and background
  // colours when it is used.
  std::shared_ptr<const QImage> Pattern{};
  bool Monochrome = false;
  // The pattern's colours are indices into the selected logical palette
  // (see PaletteIndexColour), looked up when the brush is used.
  bool PaletteIndices = false;
};

// A picture whose colour table names entries of the logical palette holds
// the index k as the colour 0x00(k >> 8)(k & 0xFF) until it is played.
// The default logical palette, which palette indices name while no palette
// is selected.
inline constexpr std::array<TColor, 20> kDefaultPalette = {
    RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
    RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
    RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
    RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};

constexpr std::uint32_t PaletteIndexColour(std::uint32_t index) {
  return RGB(static_cast<int>(index & 0xFF), static_cast<int>((index >> 8) & 0xFF), 0);
}

struct Font {
  double Height = 0;  // logical units: below zero the character height, above it the cell height
  double Width = 0;
  double Escapement = 0;  // tenths of a degree, anticlockwise
  int Weight = 0;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int CharSet = 0;
  QString Face{};
};

struct Palette {
  std::vector<TColor> Entries{};
};

// A region as a list of rectangles, in logical units.
struct Region {
  std::vector<QRectF> Rects{};
};

// What a create record puts into the object table. monostate stands for an
// object the player cannot use; it still takes its place in the table.
using Object = std::variant<std::monostate, Pen, Brush, Font, Palette, Region>;

enum class MappingOp {
  MapMode,
  WindowOrg,
  WindowExt,
  ViewportOrg,
  ViewportExt,
  OffsetWindowOrg,
  OffsetViewportOrg,
  ScaleWindowExt,
  ScaleViewportExt
};
// A, B: x and y; the scale records use A/B for x and C/D for y; MapMode A.
struct MappingRecord {
  MappingOp Op{};
  double A = 0, B = 0, C = 0, D = 0;
};

enum class TransformMode { Identity = 1, LeftMultiply = 2, RightMultiply = 3, Set = 4 };
struct TransformRecord {
  TransformMode Mode{};
  QTransform Matrix{};
};

enum class StateOp {
  Save,
  Restore,
  BackgroundMode,
  BackgroundColour,
  TextColour,
  TextAlign,
  FillMode,
  Rop2,
  ArcDirection,
  CharExtra,
  Justification
};
// Justification: Value the extra space, Second the break characters it is
// spread over.
struct StateRecord {
  StateOp Op{};
  std::int64_t Value = 0;
  std::int64_t Second = 0;
};

enum class ObjectOp { Create, Select, Delete };
struct ObjectRecord {
  ObjectOp Op{};
  std::uint32_t Index = 0;  // a table slot, or ENHMETA_STOCK_OBJECT plus a stock number for Select
  Object Created{};
};

enum class ShapeKind {
  MoveTo,
  LineTo,
  Polyline,
  PolylineTo,
  Polygon,
  PolyPolygon,
  PolyPolyline,
  PolyBezier,
  PolyBezierTo,
  PolyDraw,
  Rectangle,
  RoundRect,
  Ellipse,
  Arc,
  ArcTo,
  Chord,
  Pie,
  AngleArc,
  Pixel
};
// Points: the figure's points; for the box shapes the two corners of the
// box, then the corner size (RoundRect) or the start and end points of the
// arc. Counts: the points of each figure (PolyPoly*) or each point's type
// (PolyDraw). AngleArc: Points[0] the centre, Radius, Start, Sweep.
struct ShapeRecord {
  ShapeKind Kind{};
  std::vector<QPointF> Points{};
  std::vector<std::uint32_t> Counts{};
  double Radius = 0, Start = 0, Sweep = 0;
  ColourRef Colour = 0;  // Pixel
};

// Flatten turns the path's curves into lines; Widen makes it the outline of
// what the pen would draw along it.
enum class PathOp { Begin, End, CloseFigure, Fill, Stroke, StrokeAndFill, SelectClip, Abort, Flatten, Widen };
struct PathRecord {
  PathOp Op{};
  std::uint32_t Mode = 0;  // SelectClip: how the path combines with the clip
};

// How a new clip combines with the one in force.
enum class RegionMode { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

enum class ClipOp { IntersectRect, ExcludeRect, SelectRegion, Offset };
// Rects: the rectangle, or the region's rectangles, which the enhanced
// format gives in device units; Index: a region in the object table (the
// Windows format). An empty region with Copy removes the clip.
struct ClipRecord {
  ClipOp Op{};
  RegionMode Mode = RegionMode::Copy;
  std::vector<QRectF> Rects{};
  bool DeviceUnits = false;
  std::optional<std::uint32_t> Index{};
  QPointF Offset{};
};

enum class RegionOp { Fill, Frame, Paint, Invert };
// A region drawn: its rectangles, or a region object of the table; with the
// brush of the table (Fill, Frame) or the one selected (Paint).
struct RegionRecord {
  RegionOp Op{};
  std::vector<QRectF> Rects{};
  std::optional<std::uint32_t> Index{};
  std::uint32_t Brush = 0;
  QSizeF FrameSize{};
};

struct TextRecord {
  QPointF Origin{};
  QString Text{};
  std::vector<double> Advances{};  // one logical x distance per character, or none
  std::uint32_t Options = 0;       // the ETO_ options
  std::optional<QRectF> Box{};     // the opaque or clipping rectangle
};

// A block transfer: Source (in the bitmap's pixels, rows from the top) is
// drawn into Dest (logical) with a raster operation of three operands.
// Without an image the operation only uses the brush and what is there.
struct BitmapRecord {
  QRectF Dest{};
  QRectF Source{};
  std::uint32_t RasterOp = 0x00CC0020;  // copy the source
  std::shared_ptr<const QImage> Image{};
  // AlphaBlend: the constant opacity, and whether the image's own alpha counts.
  std::optional<int> ConstantAlpha{};
  bool SourceAlpha = false;
  // A two-colour device-dependent picture: its dark pixels take the text
  // colour and its light ones the background colour when it is drawn.
  bool Monochrome = false;
  bool PaletteIndices = false;  // as Brush::PaletteIndices
  // PlgBlt: the points the source's top-left, top-right and bottom-left
  // corners go to, in place of Dest.
  std::optional<std::array<QPointF, 3>> Parallelogram{};
};

// A flood fill with the selected brush from a point: over the pixels of
// Colour connected to it (a surface fill), or up to a border of Colour.
struct FloodFillRecord {
  QPointF At{};
  ColourRef Colour = 0;
  bool Border = true;
};

// Rectangles or triangles shaded between the colours of their corners;
// Indices holds two (rectangles) or three (triangles) vertices per piece.
struct GradientRecord {
  std::vector<QPointF> Points{};
  std::vector<TColor> Colours{};
  std::vector<std::uint32_t> Indices{};
  bool Vertical = false;
  bool Triangles = false;
};

// A record kept behind a pointer: the text and picture records are the
// largest and among the rarest, so that every other record's place in the
// list is no larger than theirs would make it. Shared, as the document is
// not changed once read.
template <typename T>
class Boxed {
 public:
  Boxed(T record) : record_(std::make_shared<const T>(std::move(record))) {}  // NOLINT: a record is kept as itself
  const T& operator*() const { return *record_; }
  const T* operator->() const { return record_.get(); }

 private:
  std::shared_ptr<const T> record_;
};

using Record =
    std::variant<MappingRecord, TransformRecord, StateRecord, ObjectRecord, ShapeRecord, PathRecord, ClipRecord,
                 RegionRecord, Boxed<TextRecord>, Boxed<BitmapRecord>, GradientRecord, FloodFillRecord>;

// The record itself, whether the list keeps it in place or boxed.
template <typename T>
const T& Unboxed(const T& record) {
  return record;
}
template <typename T>
const T& Unboxed(const Boxed<T>& record) {
  return *record;
}

// The records of a document in blocks that never move once made, so that
// a long list grows without copying what it holds, and the memory it takes
// is known before each block is made (GrowthBytes).
class RecordStore {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The bytes the next record's place takes beyond what is made: a new
  // block when the last is full, else nothing.
  std::size_t GrowthBytes() const { return Full() ? NextBlockSize() * sizeof(Record) : 0; }

  template <typename R>
  void emplace_back(R&& record) {
    if (Full()) {
      const std::size_t records = NextBlockSize();
      blocks_.emplace_back();
      blocks_.back().reserve(records);
    }
    blocks_.back().emplace_back(std::forward<R>(record));
    ++size_;
  }

  // Drops the records from the count-th on, and the blocks left empty, so
  // that every block but the last stays full.
  void Truncate(std::size_t count) {
    while (size_ > count) {
      blocks_.back().pop_back();
      if (blocks_.back().empty()) blocks_.pop_back();
      --size_;
    }
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Record;
    using difference_type = std::ptrdiff_t;
    using pointer = const Record*;
    using reference = const Record&;
    const_iterator() = default;
    const_iterator(const RecordStore* store, std::size_t block, std::size_t index)
        : store_(store), block_(block), index_(index) {}
    const Record& operator*() const { return store_->blocks_[block_][index_]; }
    const Record* operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++index_ == store_->blocks_[block_].size()) {
        ++block_;
        index_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return block_ == other.block_ && index_ == other.index_; }

   private:
    const RecordStore* store_ = nullptr;
    std::size_t block_ = 0, index_ = 0;
  };
  const_iterator begin() const { return {this, 0, 0}; }
  const_iterator end() const { return {this, blocks_.size(), 0}; }

 private:
  // Blocks double from kFirstBlock records to kLargestBlock, so that a
  // short list takes little and a long one few blocks.
  static constexpr std::size_t kFirstBlock = 64, kLargestBlock = 1 << 16;
  bool Full() const { return blocks_.empty() || blocks_.back().size() == blocks_.back().capacity(); }
  std::size_t NextBlockSize() const {
    return blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity() * 2, kLargestBlock);
  }

  std::vector<std::vector<Record>> blocks_;
  std::size_t size_ = 0;
};

enum class Format { Enhanced, Windows };

// A metafile as read: what the header says about its frame, the object
// table's size and the records, as far as they could be read.
struct Document {
  Format Kind = Format::Enhanced;
  // Enhanced: the frame in hundredths of a millimetre and the reference
  // device in pixels and millimetres. Windows: the bounding box in logical
  // units (the frame) and their number per inch.
  QRectF Frame{};
  QSizeF DevicePixels{};
  QSizeF DeviceMillimetres{};
  double UnitsPerInch = 1440;
  std::uint32_t ObjectSlots = 0;
  RecordStore Records{};
  bool EndsEarly = false;                 // the walk over the records could not go on: those before are kept
  std::optional<ReadReason> EndReason{};  // why, when EndsEarly
  // Records whose own size was sound but whose fields were not: each was
  // passed over and the walk went on. Why the first of them was.
  std::size_t SkippedRecords = 0;
  std::optional<ReadReason> SkipReason{};
  std::int32_t Width = 0;  // the picture's own size in pixels at 96 per inch
  std::int32_t Height = 0;
};

}  // namespace metafile
