// The enhanced metafile reader: the header record, then one parser per
// record family, each checking the record's fields against its size.
#include <QtEndian>
#include <cmath>

#include "formats/metafile/record_list.h"

namespace metafile {
namespace {

constexpr std::uint32_t kEndOfFile = 14;
constexpr std::size_t kHeaderMinimum = 88;

QPointF PointL(ByteReader& r) {
  const double x = r.I32();
  return {x, static_cast<double>(r.I32())};
}
QPointF PointS(ByteReader& r) {
  const double x = r.I16();
  return {x, static_cast<double>(r.I16())};
}
// A rectangle as its two corners, in the file's order (left, top, right, bottom).
void RectL(ByteReader& r, std::vector<QPointF>& into) {
  into.push_back(PointL(r));
  into.push_back(PointL(r));
}
QRectF RectLAsRect(ByteReader& r) {
  const QPointF a = PointL(r), b = PointL(r);
  return QRectF(a, b);
}

// A float from the file that is used as a number: not a NaN or infinity.
double Real(ByteReader& r) {
  const float v = r.F32();
  if (!std::isfinite(v)) throw ReadFailure{ReadFault::NotValid};
  return v;
}

QTransform XForm(ByteReader& r) {
  const double m11 = Real(r), m12 = Real(r), m21 = Real(r), m22 = Real(r), dx = Real(r), dy = Real(r);
  return QTransform(m11, m12, m21, m22, dx, dy);
}

// A count from the file that must fit, element by element, in what is left.
std::size_t Count(ByteReader& r, std::size_t elementSize) {
  const std::uint32_t n = r.U32();
  if (n > r.Remaining() / elementSize) throw ReadFailure{ReadFault::EndsEarly};
  return n;
}

class EnhancedReader : detail::RecordList {
 public:
  EnhancedReader(std::span<const std::uint8_t> bytes, Document& document) : RecordList(document), file_(bytes) {}

  void ReadHeader() {
    ByteReader r = file_;
    r.Skip(4);
    const std::uint32_t size = r.U32();
    const QRectF bounds = RectLAsRect(r);
    QRectF frame = RectLAsRect(r);
    r.Skip(4);  // signature, checked by the caller
    r.Skip(4);  // version
    r.Skip(4);  // bytes: the records' own sizes are what counts
    r.Skip(4);  // records
    document_.ObjectSlots = r.U16();
    r.Skip(2);
    r.Skip(12);  // description and palette entries
    const double deviceX = r.I32(), deviceY = r.I32();
    const double millimetresX = r.I32(), millimetresY = r.I32();
    // A reference device of no size makes no sense; take a 96 per inch screen.
    if (deviceX > 0 && deviceY > 0 && millimetresX > 0 && millimetresY > 0) {
      document_.DevicePixels = QSizeF(deviceX, deviceY);
      document_.DeviceMillimetres = QSizeF(millimetresX, millimetresY);
    } else {
      document_.DevicePixels = QSizeF(96, 96);
      document_.DeviceMillimetres = QSizeF(25.4, 25.4);
    }
    // The bounds in device pixels, made hundredths of millimetres: the frame
    // when it has no size. Some writers put a frame of the right size at the
    // wrong place, so that most of the drawing falls outside it; it is then
    // moved onto the drawing, as other viewers show such files.
    const double sx = document_.DeviceMillimetres.width() * 100 / document_.DevicePixels.width();
    const double sy = document_.DeviceMillimetres.height() * 100 / document_.DevicePixels.height();
    const QRectF drawing = QRectF(bounds.left() * sx, bounds.top() * sy, bounds.width() * sx, bounds.height() * sy);
    if (frame.width() <= 0 || frame.height() <= 0) {
      frame = drawing;
    } else if (drawing.width() > 0 && drawing.height() > 0) {
      const QRectF inside = drawing & frame.normalized();
      if (inside.width() * inside.height() < drawing.width() * drawing.height() / 2) {
        frame.moveTopLeft(drawing.topLeft());
      }
    }
    document_.Frame = frame.normalized();
    document_.Width = static_cast<std::int32_t>(std::lround(document_.Frame.width() * 96 / 2540));
    document_.Height = static_cast<std::int32_t>(std::lround(document_.Frame.height() * 96 / 2540));
    // A header record that cannot be walked past leaves nothing to play.
    if (size < kHeaderMinimum || size > file_.Size()) {
      document_.EndsEarly = true;
      end_ = true;
      return;
    }
    position_ = size;
  }

  void ReadRecords() {
    if (end_) return;
    Walk(position_, file_.Size(), [this](std::size_t position) -> std::optional<std::size_t> {
      ByteReader head = file_.From(position);
      const std::uint32_t type = head.U32();
      const std::uint32_t size = head.U32();
      if (size < 8) throw ReadFailure{ReadFault::NotValid};
      ByteReader record = file_.Sub(position, size);
      record.Skip(8);
      if (type == kEndOfFile) return std::nullopt;
      Read(type, record);
      return position + size;
    });
  }

 private:
  // An object table slot of a create or delete record.
  std::uint32_t Slot(ByteReader& r) {
    const std::uint32_t index = r.U32();
    // Slot 0 stands for the metafile itself.
    if (index == 0 || index >= document_.ObjectSlots) throw ReadFailure{ReadFault::NotValid};
    return index;
  }

  void Read(std::uint32_t type, ByteReader& r) {
    switch (type) {
      case 2: return Poly(ShapeKind::PolyBezier, r, false);
      case 3: return Poly(ShapeKind::Polygon, r, false);
      case 4: return Poly(ShapeKind::Polyline, r, false);
      case 5: return Poly(ShapeKind::PolyBezierTo, r, false);
      case 6: return Poly(ShapeKind::PolylineTo, r, false);
      case 7: return PolyPoly(ShapeKind::PolyPolyline, r, false);
      case 8: return PolyPoly(ShapeKind::PolyPolygon, r, false);
      case 9: return Mapping(MappingOp::WindowExt, r);
      case 10: return Mapping(MappingOp::WindowOrg, r);
      case 11: return Mapping(MappingOp::ViewportExt, r);
      case 12: return Mapping(MappingOp::ViewportOrg, r);
      case 15: {  // SetPixelV
        ShapeRecord s{ShapeKind::Pixel};
        s.Points.push_back(PointL(r));
        s.Colour = r.U32();
        return Keep(std::move(s));
      }
      case 17: return Keep(MappingRecord{MappingOp::MapMode, static_cast<double>(r.U32())});
      case 18: return State(StateOp::BackgroundMode, r);
      case 19: return State(StateOp::FillMode, r);
      case 20: return State(StateOp::Rop2, r);
      case 22: return State(StateOp::TextAlign, r);
      case 24: return State(StateOp::TextColour, r);
      case 25: return State(StateOp::BackgroundColour, r);
      case 26: {  // OffsetClipRgn
        ClipRecord c{ClipOp::Offset};
        c.Offset = PointL(r);
        return Keep(std::move(c));
      }
      case 27: return Point(ShapeKind::MoveTo, r);
      case 29: return ClipRect(ClipOp::ExcludeRect, r);
      case 30: return ClipRect(ClipOp::IntersectRect, r);
      case 31: return Scale(MappingOp::ScaleViewportExt, r);
      case 32: return Scale(MappingOp::ScaleWindowExt, r);
      case 33: return Keep(StateRecord{StateOp::Save});
      case 34: return Keep(StateRecord{StateOp::Restore, r.I32()});
      case 35: return Keep(TransformRecord{TransformMode::Set, XForm(r)});
      case 36: {
        const QTransform m = XForm(r);
        const std::uint32_t mode = r.U32();
        if (mode < 1 || mode > 4) return;  // an unknown mode changes nothing
        return Keep(TransformRecord{static_cast<TransformMode>(mode), m});
      }
      case 37: {  // SelectObject
        const std::uint32_t index = r.U32();
        if (!(index & kStockObject) && (index == 0 || index >= document_.ObjectSlots)) {
          throw ReadFailure{ReadFault::NotValid};
        }
        return Keep(ObjectRecord{ObjectOp::Select, index});
      }
      case 38: return CreatePen(r);
      case 39: return CreateBrush(r);
      case 40: return Keep(ObjectRecord{ObjectOp::Delete, Slot(r)});
      case 41: {  // AngleArc
        ShapeRecord s{ShapeKind::AngleArc};
        s.Points.push_back(PointL(r));
        s.Radius = r.U32();
        s.Start = Real(r);
        s.Sweep = Real(r);
        return Keep(std::move(s));
      }
      case 42: return Box(ShapeKind::Ellipse, r, 0);
      case 43: return Box(ShapeKind::Rectangle, r, 0);
      case 44: return Box(ShapeKind::RoundRect, r, 1);
      case 45: return Box(ShapeKind::Arc, r, 2);
      case 46: return Box(ShapeKind::Chord, r, 2);
      case 47: return Box(ShapeKind::Pie, r, 2);
      case 48: {  // SelectPalette: a palette slot, or the stock palette
        const std::uint32_t index = r.U32();
        if (!(index & kStockObject) && (index == 0 || index >= document_.ObjectSlots)) {
          throw ReadFailure{ReadFault::NotValid};
        }
        return Keep(ObjectRecord{ObjectOp::Select, index});
      }
      case 49: return CreatePalette(r);
      case 54: return Point(ShapeKind::LineTo, r);
      case 55: return Box(ShapeKind::ArcTo, r, 2);
      case 56: return PolyDraw(r, false);
      case 57: return State(StateOp::ArcDirection, r);
      case 59: return Keep(PathRecord{PathOp::Begin});
      case 60: return Keep(PathRecord{PathOp::End});
      case 61: return Keep(PathRecord{PathOp::CloseFigure});
      case 62: return Keep(PathRecord{PathOp::Fill});
      case 63: return Keep(PathRecord{PathOp::StrokeAndFill});
      case 64: return Keep(PathRecord{PathOp::Stroke});
      case 67: return Keep(PathRecord{PathOp::SelectClip, r.U32()});
      case 68: return Keep(PathRecord{PathOp::Abort});
      case 71: return RegionDraw(RegionOp::Fill, r);
      case 72: return RegionDraw(RegionOp::Frame, r);
      case 73: return RegionDraw(RegionOp::Invert, r);
      case 74: return RegionDraw(RegionOp::Paint, r);
      case 75: return SelectClipRegion(r);
      case 76: return Blit(r, BlitKind::Bit);
      case 77: return Blit(r, BlitKind::Stretch);
      case 78: return Blit(r, BlitKind::Mask);
      case 80: return DeviceIndependentBits(r, false);
      case 81: return DeviceIndependentBits(r, true);
      case 82: return CreateFont(r);
      case 83: return Text(r, false);
      case 84: return Text(r, true);
      case 85: return Poly(ShapeKind::PolyBezier, r, true);
      case 86: return Poly(ShapeKind::Polygon, r, true);
      case 87: return Poly(ShapeKind::Polyline, r, true);
      case 88: return Poly(ShapeKind::PolyBezierTo, r, true);
      case 89: return Poly(ShapeKind::PolylineTo, r, true);
      case 90: return PolyPoly(ShapeKind::PolyPolyline, r, true);
      case 91: return PolyPoly(ShapeKind::PolyPolygon, r, true);
      case 92: return PolyDraw(r, true);
      case 93: return CreatePatternBrush(r, true);
      case 94: return CreatePatternBrush(r, false);
      case 95: return CreateExtPen(r);
      case 108: return SmallText(r);
      case 114: return BlendedBlit(r, false);
      case 116: return BlendedBlit(r, true);
      case 118: return Gradient(r);
      case 120: {
        const std::int32_t extra = r.I32();
        return Keep(StateRecord{StateOp::Justification, extra, r.I32()});
      }
      default: return;  // comments, extensions and records without a drawing effect here
    }
  }

  void Mapping(MappingOp op, ByteReader& r) {
    const QPointF p = PointL(r);
    Keep(MappingRecord{op, p.x(), p.y()});
  }
  void Scale(MappingOp op, ByteReader& r) {
    const double xNum = r.I32(), xDenom = r.I32(), yNum = r.I32(), yDenom = r.I32();
    Keep(MappingRecord{op, xNum, xDenom, yNum, yDenom});
  }
  void State(StateOp op, ByteReader& r) { Keep(StateRecord{op, static_cast<std::int64_t>(r.U32())}); }

  void Point(ShapeKind kind, ByteReader& r) {
    ShapeRecord s{kind};
    s.Points.push_back(PointL(r));
    Keep(std::move(s));
  }

  void Box(ShapeKind kind, ByteReader& r, int extraPoints) {
    ShapeRecord s{kind};
    RectL(r, s.Points);
    for (int i = 0; i < extraPoints; ++i) s.Points.push_back(PointL(r));
    Keep(std::move(s));
  }

  void Poly(ShapeKind kind, ByteReader& r, bool small) {
    r.Skip(16);  // bounds
    const std::size_t count = Count(r, small ? 4 : 8);
    ShapeRecord s{kind};
    budget_.Add(0, detail::PointBytes(count));
    s.Points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) s.Points.push_back(small ? PointS(r) : PointL(r));
    Keep(std::move(s));
  }

  void PolyPoly(ShapeKind kind, ByteReader& r, bool small) {
    r.Skip(16);
    const std::size_t figures = Count(r, 4);
    const std::uint32_t total = r.U32();
    ShapeRecord s{kind};
    s.Counts.reserve(figures);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < figures; ++i) {
      s.Counts.push_back(r.U32());
      sum += s.Counts.back();
    }
    // The figures' counts must add up to the total, and the points fit.
    if (sum != total || total > r.Remaining() / (small ? 4 : 8)) throw ReadFailure{ReadFault::NotValid};
    budget_.Add(0, detail::PointBytes(total) + figures * 4);
    s.Points.reserve(total);
    for (std::uint32_t i = 0; i < total; ++i) s.Points.push_back(small ? PointS(r) : PointL(r));
    Keep(std::move(s));
  }

  void PolyDraw(ByteReader& r, bool small) {
    r.Skip(16);
    const std::size_t count = Count(r, small ? 5 : 9);
    ShapeRecord s{ShapeKind::PolyDraw};
    budget_.Add(0, detail::PointBytes(count) + count * 4);
    for (std::size_t i = 0; i < count; ++i) s.Points.push_back(small ? PointS(r) : PointL(r));
    for (std::size_t i = 0; i < count; ++i) s.Counts.push_back(r.U8());
    Keep(std::move(s));
  }

  void ClipRect(ClipOp op, ByteReader& r) {
    ClipRecord c{op};
    c.Rects.push_back(RectLAsRect(r));
    Keep(std::move(c));
  }

  // Region data: a 32-byte header, then its rectangles.
  std::vector<QRectF> RegionData(ByteReader r) {
    std::vector<QRectF> rects;
    if (r.Size() == 0) return rects;
    const std::uint32_t headerSize = r.U32();
    r.Skip(4);  // type
    const std::uint32_t count = r.U32();
    r.Skip(4);  // size of the rectangles
    r.Skip(16);  // bounds
    if (headerSize < 32) throw ReadFailure{ReadFault::NotValid};
    r.Seek(headerSize);
    if (count > r.Remaining() / 16) throw ReadFailure{ReadFault::EndsEarly};
    budget_.Add(0, count * sizeof(QRectF));
    rects.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) rects.push_back(RectLAsRect(r));
    return rects;
  }

  void SelectClipRegion(ByteReader& r) {
    const std::uint32_t dataSize = r.U32();
    const std::uint32_t mode = r.U32();
    if (mode < 1 || mode > 5) return;
    ClipRecord c{ClipOp::SelectRegion, static_cast<RegionMode>(mode)};
    c.Rects = RegionData(r.Sub(r.Position(), dataSize));
    c.DeviceUnits = true;
    Keep(std::move(c));
  }

  void RegionDraw(RegionOp op, ByteReader& r) {
    r.Skip(16);  // bounds
    const std::uint32_t dataSize = r.U32();
    RegionRecord g{op};
    if (op == RegionOp::Fill || op == RegionOp::Frame) {
      g.Brush = r.U32();
      if (!(g.Brush & kStockObject) && (g.Brush == 0 || g.Brush >= document_.ObjectSlots)) {
        throw ReadFailure{ReadFault::NotValid};
      }
    }
    if (op == RegionOp::Frame) {
      const double w = r.I32();
      g.FrameSize = QSizeF(w, r.I32());
    }
    g.Rects = RegionData(r.Sub(r.Position(), dataSize));
    Keep(std::move(g));
  }

  void CreatePen(ByteReader& r) {
    const std::uint32_t slot = Slot(r);
    Pen pen;
    pen.Style = r.U32();
    pen.Width = r.I32();
    r.Skip(4);  // the unused height of the width
    pen.Colour = r.U32();
    Keep(ObjectRecord{ObjectOp::Create, slot, pen});
  }

  void CreateExtPen(ByteReader& r) {
    const std::uint32_t slot = Slot(r);
    r.Skip(16);  // a pattern picture for the pen is not used
    Pen pen;
    pen.Style = r.U32();
    pen.Width = r.U32();
    const std::uint32_t brushStyle = r.U32();
    pen.Colour = r.U32();
    r.Skip(4);  // hatch
    const std::size_t entries = Count(r, 4);
    constexpr std::uint32_t kUserStyle = 7;
    if ((pen.Style & 0xF) == kUserStyle) {
      for (std::size_t i = 0; i < entries; ++i) pen.Dashes.push_back(r.U32());
    }
    // A hollow brush makes no line.
    if (brushStyle == 1) pen.Style = (pen.Style & ~0xFu) | 5;
    Keep(ObjectRecord{ObjectOp::Create, slot, pen});
  }

  void CreateBrush(ByteReader& r) {
    const std::uint32_t slot = Slot(r);
    Brush brush;
    brush.Style = r.U32();
    brush.Colour = r.U32();
    brush.Hatch = r.U32();
    Keep(ObjectRecord{ObjectOp::Create, slot, brush});
  }

  void CreatePatternBrush(ByteReader& r, bool monochrome) {
    const std::uint32_t slot = Slot(r);
    r.Skip(4);  // colour usage
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    Brush brush;
    brush.Style = 3;
    brush.Monochrome = monochrome;
    brush.Pattern = Bitmap(r, offBmi, cbBmi, offBits, cbBits, false);
    // A pattern that cannot be read paints as a plain grey, as a brush must still take its slot.
    if (!brush.Pattern) {
      brush.Style = 0;
      brush.Colour = RGB(128, 128, 128);
    }
    Keep(ObjectRecord{ObjectOp::Create, slot, brush});
  }

  void CreatePalette(ByteReader& r) {
    const std::uint32_t slot = Slot(r);
    r.Skip(2);  // version
    const std::uint16_t count = r.U16();
    if (count > r.Remaining() / 4) throw ReadFailure{ReadFault::EndsEarly};
    Palette palette;
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint32_t entry = r.U32();
      palette.Entries.push_back(entry & 0xFFFFFF);
    }
    budget_.Add(0, count * 4);
    Keep(ObjectRecord{ObjectOp::Create, slot, palette});
  }

  void CreateFont(ByteReader& r) {
    const std::uint32_t slot = Slot(r);
    Font font;
    font.Height = r.I32();
    font.Width = r.I32();
    font.Escapement = r.I32();
    r.Skip(4);  // orientation
    font.Weight = r.I32();
    detail::ReadFontStyle(r, font);
    const auto face = r.Take(std::min<std::size_t>(64, r.Remaining() & ~std::size_t{1}));
    for (std::size_t i = 0; i + 1 < face.size(); i += 2) {
      const char16_t c = static_cast<char16_t>(face[i] | (face[i + 1] << 8));
      if (c == 0) break;
      font.Face.append(QChar(c));
    }
    Keep(ObjectRecord{ObjectOp::Create, slot, font});
  }

  void Text(ByteReader& r, bool wide) {
    r.Skip(16);  // bounds
    r.Skip(12);  // graphics mode and the scales of the compatible mode
    TextRecord t;
    t.Origin = PointL(r);
    const std::uint32_t chars = r.U32();
    const std::uint32_t offString = r.U32();
    t.Options = r.U32();
    constexpr std::uint32_t kNoRect = 0x100;
    if (!(t.Options & kNoRect)) {
      const QRectF box = RectLAsRect(r);
      if (box.width() != 0 && box.height() != 0) t.Box = box.normalized();
    }
    const std::uint32_t offDx = r.U32();
    const std::size_t unit = wide ? 2 : 1;
    if (chars > r.Size() / unit) throw ReadFailure{ReadFault::EndsEarly};
    ByteReader string = r.Sub(offString, std::uint64_t{chars} * unit);
    budget_.Add(0, std::size_t{chars} * 2 + std::size_t{chars} * 16);
    for (std::uint32_t i = 0; i < chars; ++i) {
      // Eight-bit text is taken as Latin-1, the first page of the system's
      // own code pages.
      t.Text.append(wide ? QChar(static_cast<char16_t>(string.U16())) : QChar(string.U8()));
    }
    const std::size_t perChar = (t.Options & kTextPairedAdvances) ? 2 : 1;
    if (offDx != 0 && chars > 0) {
      ByteReader dx = r.Sub(offDx, std::uint64_t{chars} * perChar * 4);
      for (std::uint32_t i = 0; i < chars; ++i) {
        t.Advances.push_back(dx.I32());
        if (perChar == 2) dx.Skip(4);
      }
    }
    Keep(std::move(t));
  }

  // The short text record: no spacing array, eight-bit characters when it
  // says so.
  void SmallText(ByteReader& r) {
    TextRecord t;
    t.Origin = PointL(r);
    const std::uint32_t chars = r.U32();
    t.Options = r.U32();
    r.Skip(12);  // graphics mode and the scales of the compatible mode
    constexpr std::uint32_t kNoRect = 0x100, kSmallChars = 0x200;
    if (!(t.Options & kNoRect)) {
      const QRectF box = RectLAsRect(r);
      if (box.width() != 0 && box.height() != 0) t.Box = box.normalized();
    }
    const bool wide = !(t.Options & kSmallChars);
    if (chars > r.Remaining() / (wide ? 2 : 1)) throw ReadFailure{ReadFault::EndsEarly};
    budget_.Add(0, std::size_t{chars} * 2);
    for (std::uint32_t i = 0; i < chars; ++i) t.Text.append(wide ? QChar(static_cast<char16_t>(r.U16())) : QChar(r.U8()));
    Keep(std::move(t));
  }

  std::shared_ptr<const QImage> Bitmap(const ByteReader& r, std::uint32_t offBmi, std::uint32_t cbBmi,
                                       std::uint32_t offBits, std::uint32_t cbBits, bool alpha) {
    if (cbBmi == 0) return nullptr;
    // Offsets count from the record's start; a bitmap outside it is a broken record.
    const ByteReader info = r.Sub(offBmi, cbBmi);
    const ByteReader bits = r.Sub(offBits, cbBits);
    return detail::ReadRecordBitmap(info.Bytes(), bits.Bytes(), alpha, budget_);
  }

  // BitBlt and StretchBlt: the source through a transform and a raster operation.
  enum class BlitKind { Bit, Stretch, Mask };

  // BitBlt, StretchBlt and MaskBlt: the source through a raster operation.
  // A mask leaves out the source where its bits are clear, which is how
  // masks are used to draw a picture's shape; the operation there, for the
  // background, is not played.
  void Blit(ByteReader& r, BlitKind kind) {
    r.Skip(16);
    BitmapRecord b;
    const double x = r.I32(), y = r.I32(), cx = r.I32(), cy = r.I32();
    b.Dest = QRectF(x, y, cx, cy);
    b.RasterOp = r.U32();
    if (kind == BlitKind::Mask) b.RasterOp &= 0x00FFFFFF;  // the foreground operation
    const double xSrc = r.I32(), ySrc = r.I32();
    XForm(r);  // the source's transform: the source is a bitmap, so its pixels are its units
    r.Skip(8);  // background colour and colour usage
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    double cxSrc = cx, cySrc = cy;
    if (kind == BlitKind::Stretch) {
      cxSrc = r.I32();
      cySrc = r.I32();
    }
    b.Source = QRectF(xSrc, ySrc, cxSrc, cySrc);
    b.Image = Bitmap(r, offBmi, cbBmi, offBits, cbBits, false);
    // A source that should be there and cannot be read: skip the record.
    if (cbBmi != 0 && !b.Image) return;
    if (kind == BlitKind::Mask && b.Image) {
      const double xMask = r.I32(), yMask = r.I32();
      r.Skip(4);  // colour usage
      const std::uint32_t offMaskBmi = r.U32(), cbMaskBmi = r.U32(), offMaskBits = r.U32(), cbMaskBits = r.U32();
      if (const auto mask = Bitmap(r, offMaskBmi, cbMaskBmi, offMaskBits, cbMaskBits, false)) {
        b.Image = detail::Masked(*b.Image, *mask, QPoint(static_cast<int>(xMask - xSrc), static_cast<int>(yMask - ySrc)));
      }
    }
    Keep(std::move(b));
  }

  // StretchDIBits and SetDIBitsToDevice; the latter draws at the source's size.
  void DeviceIndependentBits(ByteReader& r, bool stretch) {
    r.Skip(16);
    BitmapRecord b;
    const double x = r.I32(), y = r.I32();
    const double xSrc = r.I32(), ySrc = r.I32(), cxSrc = r.I32(), cySrc = r.I32();
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    double cx = cxSrc, cy = cySrc;
    if (stretch) {
      r.Skip(4);  // colour usage
      b.RasterOp = r.U32();
      cx = r.I32();
      cy = r.I32();
    }
    b.Dest = QRectF(x, y, cx, cy);
    b.Image = Bitmap(r, offBmi, cbBmi, offBits, cbBits, false);
    if (!b.Image) return;
    b.Source = detail::SourceFromBottom(*b.Image, xSrc, ySrc, cxSrc, cySrc);
    Keep(std::move(b));
  }

  // AlphaBlend and TransparentBlt share their layout; the one has a blend
  // function where the other has the colour that is left out.
  void BlendedBlit(ByteReader& r, bool transparent) {
    r.Skip(16);
    BitmapRecord b;
    const double x = r.I32(), y = r.I32(), cx = r.I32(), cy = r.I32();
    b.Dest = QRectF(x, y, cx, cy);
    std::uint32_t leftOut = 0;
    if (transparent) {
      leftOut = r.U32();
    } else {
      r.Skip(2);  // operation and flags
      b.ConstantAlpha = r.U8();
      b.SourceAlpha = (r.U8() & 1) != 0;
    }
    const double xSrc = r.I32(), ySrc = r.I32();
    XForm(r);
    r.Skip(8);
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    const double cxSrc = r.I32(), cySrc = r.I32();
    b.Source = QRectF(xSrc, ySrc, cxSrc, cySrc);
    b.Image = Bitmap(r, offBmi, cbBmi, offBits, cbBits, b.SourceAlpha);
    if (!b.Image) return;
    if (transparent) b.Image = detail::LeaveOut(*b.Image, leftOut);
    Keep(std::move(b));
  }

  // GradientFill: coloured vertices, then rectangles (two vertex indices
  // each) or triangles (three).
  void Gradient(ByteReader& r) {
    r.Skip(16);
    const std::uint32_t vertices = r.U32(), pieces = r.U32(), mode = r.U32();
    constexpr std::uint32_t kTriangles = 2;
    if (mode > kTriangles) return;
    const std::size_t corners = mode == kTriangles ? 3 : 2;
    if (vertices > r.Remaining() / 16 || pieces > (r.Remaining() - vertices * 16) / (4 * corners)) {
      throw ReadFailure{ReadFault::EndsEarly};
    }
    GradientRecord g;
    g.Vertical = mode == 1;
    g.Triangles = mode == kTriangles;
    budget_.Add(0, vertices * (sizeof(QPointF) + sizeof(QColor)) + pieces * corners * 4);
    for (std::uint32_t i = 0; i < vertices; ++i) {
      g.Points.push_back(PointL(r));
      // Sixteen bits per channel, of which the high byte counts.
      const int red = r.U16() >> 8, green = r.U16() >> 8, blue = r.U16() >> 8;
      r.Skip(2);
      g.Colours.push_back(RGB(red, green, blue));
    }
    for (std::size_t i = 0; i < pieces * corners; ++i) {
      const std::uint32_t index = r.U32();
      if (index >= vertices) throw ReadFailure{ReadFault::NotValid};
      g.Indices.push_back(index);
    }
    Keep(std::move(g));
  }

  ByteReader file_;
  std::size_t position_ = 0;
  bool end_ = false;
};

}  // namespace

Document ReadEnhancedMetafile(std::span<const std::uint8_t> bytes) {
  if (!IsEnhancedMetafile(bytes)) ThrowEditorFailure(ReadFault::NotValid, PictureKind::Metafile);
  Document document;
  document.Kind = Format::Enhanced;
  EnhancedReader reader(bytes, document);
  reader.ReadHeader();
  reader.ReadRecords();
  return document;
}

}  // namespace metafile
