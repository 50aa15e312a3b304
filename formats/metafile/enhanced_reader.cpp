// The enhanced metafile reader: the header record, then one parser per
// record family, each checking the record's fields against its size.
#include <algorithm>
#include <cmath>

#include "formats/metafile/record_list.h"

namespace metafile {
namespace {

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
  if (!std::isfinite(v)) throw ReadFailure{ReadReason::MetaNotFinite};
  return v;
}

QTransform XForm(ByteReader& r) {
  const double m11 = Real(r), m12 = Real(r), m21 = Real(r), m22 = Real(r), dx = Real(r), dy = Real(r);
  return QTransform(m11, m12, m21, m22, dx, dy);
}

// A count from the file that must fit, element by element, in what is left.
std::size_t Count(ByteReader& r, std::size_t elementSize) {
  const std::uint32_t n = r.U32();
  if (n > r.Remaining() / elementSize) throw ReadFailure{ReadReason::MetaCountPastRecord};
  return n;
}

// Past this a source position lies outside any bitmap a record can hold.
constexpr double kMaxSourcePixel = 1 << 30;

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
      document_.EndReason = ReadReason::EmfHeaderRecordSize;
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
      if (size < 8) throw ReadFailure{ReadReason::MetaRecordSize};
      ByteReader record = file_.Sub(position, size);
      record.Skip(8);
      if (type == EMR_EOF) return std::nullopt;
      Read(type, record);
      return position + size;
    });
  }

 private:
  // An object table slot of a create or delete record.
  std::uint32_t Slot(ByteReader& r) { return CheckedSlot(r.U32()); }
  // Slot 0 stands for the metafile itself.
  std::uint32_t CheckedSlot(std::uint32_t index) const {
    if (index == 0 || index >= document_.ObjectSlots) throw ReadFailure{ReadReason::MetaObjectSlot};
    return index;
  }
  // A slot of the table, or a stock object.
  std::uint32_t SelectableSlot(ByteReader& r) const {
    const std::uint32_t index = r.U32();
    return (index & ENHMETA_STOCK_OBJECT) ? index : CheckedSlot(index);
  }

  // Each family's records; a type that none of them knows (comments,
  // extensions, records without a drawing effect here) is passed over.
  void Read(std::uint32_t type, ByteReader& r) {
    const auto record = static_cast<EnhancedRecordType>(type);
    if (ReadShape(record, r) || ReadContext(record, r) || ReadObject(record, r) || ReadPathOrClip(record, r)) return;
    ReadTextOrPicture(record, r);
  }

  bool ReadShape(EnhancedRecordType type, ByteReader& r) {
    switch (type) {
      case EMR_POLYBEZIER: Poly(ShapeKind::PolyBezier, r, false); return true;
      case EMR_POLYGON: Poly(ShapeKind::Polygon, r, false); return true;
      case EMR_POLYLINE: Poly(ShapeKind::Polyline, r, false); return true;
      case EMR_POLYBEZIERTO: Poly(ShapeKind::PolyBezierTo, r, false); return true;
      case EMR_POLYLINETO: Poly(ShapeKind::PolylineTo, r, false); return true;
      case EMR_POLYPOLYLINE: PolyPoly(ShapeKind::PolyPolyline, r, false); return true;
      case EMR_POLYPOLYGON: PolyPoly(ShapeKind::PolyPolygon, r, false); return true;
      case EMR_POLYBEZIER16: Poly(ShapeKind::PolyBezier, r, true); return true;
      case EMR_POLYGON16: Poly(ShapeKind::Polygon, r, true); return true;
      case EMR_POLYLINE16: Poly(ShapeKind::Polyline, r, true); return true;
      case EMR_POLYBEZIERTO16: Poly(ShapeKind::PolyBezierTo, r, true); return true;
      case EMR_POLYLINETO16: Poly(ShapeKind::PolylineTo, r, true); return true;
      case EMR_POLYPOLYLINE16: PolyPoly(ShapeKind::PolyPolyline, r, true); return true;
      case EMR_POLYPOLYGON16: PolyPoly(ShapeKind::PolyPolygon, r, true); return true;
      case EMR_POLYDRAW: PolyDraw(r, false); return true;
      case EMR_POLYDRAW16: PolyDraw(r, true); return true;
      case EMR_SETPIXELV: {
        ShapeRecord s{ShapeKind::Pixel};
        s.Points.push_back(PointL(r));
        s.Colour = r.U32();
        Keep(std::move(s));
        return true;
      }
      case EMR_MOVETOEX: Point(ShapeKind::MoveTo, r); return true;
      case EMR_LINETO: Point(ShapeKind::LineTo, r); return true;
      case EMR_ANGLEARC: {
        ShapeRecord s{ShapeKind::AngleArc};
        s.Points.push_back(PointL(r));
        s.Radius = r.U32();
        s.Start = Real(r);
        s.Sweep = Real(r);
        Keep(std::move(s));
        return true;
      }
      case EMR_ELLIPSE: Box(ShapeKind::Ellipse, r, 0); return true;
      case EMR_RECTANGLE: Box(ShapeKind::Rectangle, r, 0); return true;
      case EMR_ROUNDRECT: Box(ShapeKind::RoundRect, r, 1); return true;
      case EMR_ARC: Box(ShapeKind::Arc, r, 2); return true;
      case EMR_CHORD: Box(ShapeKind::Chord, r, 2); return true;
      case EMR_PIE: Box(ShapeKind::Pie, r, 2); return true;
      case EMR_ARCTO: Box(ShapeKind::ArcTo, r, 2); return true;
      case EMR_EXTFLOODFILL: {
        FloodFillRecord f;
        f.At = PointL(r);
        f.Colour = r.U32();
        f.Border = r.U32() != FLOODFILLSURFACE;
        Keep(std::move(f));
        return true;
      }
      default: return false;
    }
  }

  // Mapping, transforms, saved states and modes.
  bool ReadContext(EnhancedRecordType type, ByteReader& r) {
    switch (type) {
      case EMR_SETWINDOWEXTEX: Mapping(MappingOp::WindowExt, r); return true;
      case EMR_SETWINDOWORGEX: Mapping(MappingOp::WindowOrg, r); return true;
      case EMR_SETVIEWPORTEXTEX: Mapping(MappingOp::ViewportExt, r); return true;
      case EMR_SETVIEWPORTORGEX: Mapping(MappingOp::ViewportOrg, r); return true;
      case EMR_SCALEVIEWPORTEXTEX: Scale(MappingOp::ScaleViewportExt, r); return true;
      case EMR_SCALEWINDOWEXTEX: Scale(MappingOp::ScaleWindowExt, r); return true;
      case EMR_SETMAPMODE: Keep(MappingRecord{MappingOp::MapMode, static_cast<double>(r.U32())}); return true;
      case EMR_SETBKMODE: State(StateOp::BackgroundMode, r); return true;
      case EMR_SETPOLYFILLMODE: State(StateOp::FillMode, r); return true;
      case EMR_SETROP2: State(StateOp::Rop2, r); return true;
      case EMR_SETTEXTALIGN: State(StateOp::TextAlign, r); return true;
      case EMR_SETTEXTCOLOR: State(StateOp::TextColour, r); return true;
      case EMR_SETBKCOLOR: State(StateOp::BackgroundColour, r); return true;
      case EMR_SETARCDIRECTION: State(StateOp::ArcDirection, r); return true;
      case EMR_SETTEXTJUSTIFICATION: {
        const std::int32_t extra = r.I32();
        Keep(StateRecord{StateOp::Justification, extra, r.I32()});
        return true;
      }
      case EMR_SAVEDC: Keep(StateRecord{StateOp::Save}); return true;
      case EMR_RESTOREDC: Keep(StateRecord{StateOp::Restore, r.I32()}); return true;
      case EMR_SETWORLDTRANSFORM: Keep(TransformRecord{TransformMode::Set, XForm(r)}); return true;
      case EMR_MODIFYWORLDTRANSFORM: {
        const QTransform m = XForm(r);
        const std::uint32_t mode = r.U32();
        // An unknown mode changes nothing.
        if (mode >= 1 && mode <= 4) Keep(TransformRecord{static_cast<TransformMode>(mode), m});
        return true;
      }
      default: return false;
    }
  }

  bool ReadObject(EnhancedRecordType type, ByteReader& r) {
    switch (type) {
      // A pen, brush, font or palette slot, or a stock object.
      case EMR_SELECTOBJECT:
      case EMR_SELECTPALETTE: Keep(ObjectRecord{ObjectOp::Select, SelectableSlot(r)}); return true;
      case EMR_DELETEOBJECT: Keep(ObjectRecord{ObjectOp::Delete, Slot(r)}); return true;
      case EMR_CREATEPEN: CreatePen(r); return true;
      case EMR_EXTCREATEPEN: CreateExtPen(r); return true;
      case EMR_CREATEBRUSHINDIRECT: CreateBrush(r); return true;
      case EMR_CREATEMONOBRUSH: CreatePatternBrush(r, true); return true;
      case EMR_CREATEDIBPATTERNBRUSHPT: CreatePatternBrush(r, false); return true;
      case EMR_CREATEPALETTE: CreatePalette(r); return true;
      case EMR_EXTCREATEFONTINDIRECTW: CreateFont(r); return true;
      default: return false;
    }
  }

  bool ReadPathOrClip(EnhancedRecordType type, ByteReader& r) {
    switch (type) {
      case EMR_BEGINPATH: Keep(PathRecord{PathOp::Begin}); return true;
      case EMR_ENDPATH: Keep(PathRecord{PathOp::End}); return true;
      case EMR_CLOSEFIGURE: Keep(PathRecord{PathOp::CloseFigure}); return true;
      case EMR_FILLPATH: Keep(PathRecord{PathOp::Fill}); return true;
      case EMR_STROKEANDFILLPATH: Keep(PathRecord{PathOp::StrokeAndFill}); return true;
      case EMR_STROKEPATH: Keep(PathRecord{PathOp::Stroke}); return true;
      case EMR_SELECTCLIPPATH: Keep(PathRecord{PathOp::SelectClip, r.U32()}); return true;
      case EMR_ABORTPATH: Keep(PathRecord{PathOp::Abort}); return true;
      case EMR_FLATTENPATH: Keep(PathRecord{PathOp::Flatten}); return true;
      case EMR_WIDENPATH: Keep(PathRecord{PathOp::Widen}); return true;
      case EMR_OFFSETCLIPRGN: {
        ClipRecord c{ClipOp::Offset};
        c.Offset = PointL(r);
        Keep(std::move(c));
        return true;
      }
      case EMR_EXCLUDECLIPRECT: ClipRect(ClipOp::ExcludeRect, r); return true;
      case EMR_INTERSECTCLIPRECT: ClipRect(ClipOp::IntersectRect, r); return true;
      case EMR_EXTSELECTCLIPRGN: SelectClipRegion(r); return true;
      case EMR_FILLRGN: RegionDraw(RegionOp::Fill, r); return true;
      case EMR_FRAMERGN: RegionDraw(RegionOp::Frame, r); return true;
      case EMR_INVERTRGN: RegionDraw(RegionOp::Invert, r); return true;
      case EMR_PAINTRGN: RegionDraw(RegionOp::Paint, r); return true;
      default: return false;
    }
  }

  bool ReadTextOrPicture(EnhancedRecordType type, ByteReader& r) {
    switch (type) {
      case EMR_EXTTEXTOUTA: Text(r, false); return true;
      case EMR_EXTTEXTOUTW: Text(r, true); return true;
      case EMR_POLYTEXTOUTA: PolyText(r, false); return true;
      case EMR_POLYTEXTOUTW: PolyText(r, true); return true;
      case EMR_PLGBLT: PlgBlt(r); return true;
      case EMR_SMALLTEXTOUT: SmallText(r); return true;
      case EMR_BITBLT: Blit(r, BlitKind::Bit); return true;
      case EMR_STRETCHBLT: Blit(r, BlitKind::Stretch); return true;
      case EMR_MASKBLT: Blit(r, BlitKind::Mask); return true;
      case EMR_SETDIBITSTODEVICE: DeviceIndependentBits(r, false); return true;
      case EMR_STRETCHDIBITS: DeviceIndependentBits(r, true); return true;
      case EMR_ALPHABLEND: BlendedBlit(r, false); return true;
      case EMR_TRANSPARENTBLT: BlendedBlit(r, true); return true;
      case EMR_GRADIENTFILL: Gradient(r); return true;
      default: return false;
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
    if (sum != total || total > r.Remaining() / (small ? 4 : 8)) throw ReadFailure{ReadReason::MetaFigureCounts};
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
    if (headerSize < 32) throw ReadFailure{ReadReason::MetaRegionHeader};
    r.Seek(headerSize);
    if (count > r.Remaining() / 16) throw ReadFailure{ReadReason::MetaCountPastRecord};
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
      g.Brush = SelectableSlot(r);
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
    if ((pen.Style & PS_STYLE_MASK) == PS_USERSTYLE) {
      for (std::size_t i = 0; i < entries; ++i) pen.Dashes.push_back(r.U32());
    }
    // A hollow brush makes no line.
    if (brushStyle == BS_NULL) pen.Style = (pen.Style & ~std::uint32_t{PS_STYLE_MASK}) | PS_NULL;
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
    // A two-colour brush takes the text and background colours, whatever its table says.
    const bool paletteIndices = r.U32() == DIB_PAL_COLORS && !monochrome;
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    Brush brush = detail::PatternBrush(Bitmap(r, offBmi, cbBmi, offBits, cbBits, false, paletteIndices), monochrome);
    brush.PaletteIndices = paletteIndices && brush.Pattern;
    Keep(ObjectRecord{ObjectOp::Create, slot, brush});
  }

  void CreatePalette(ByteReader& r) {
    const std::uint32_t slot = Slot(r);
    r.Skip(2);  // version
    const std::uint16_t count = r.U16();
    if (count > r.Remaining() / 4) throw ReadFailure{ReadReason::MetaCountPastRecord};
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
    Keep(EmrText(r, wide));
  }

  // PolyTextOut: texts laid out as ExtTextOut's, one after another.
  void PolyText(ByteReader& r, bool wide) {
    r.Skip(16);  // bounds
    r.Skip(12);  // graphics mode and the scales of the compatible mode
    const std::size_t strings = Count(r, 36);
    for (std::size_t i = 0; i < strings; ++i) Keep(EmrText(r, wide));
  }

  // One text: its reference point, characters, options, rectangle and
  // spacing array, whose offsets count from the record's start.
  TextRecord EmrText(ByteReader& r, bool wide) {
    TextRecord t;
    t.Origin = PointL(r);
    const std::uint32_t chars = r.U32();
    const std::uint32_t offString = r.U32();
    t.Options = r.U32();
    if (!(t.Options & ETO_NO_RECT)) {
      const QRectF box = RectLAsRect(r);
      if (box.width() != 0 && box.height() != 0) t.Box = box.normalized();
    }
    const std::uint32_t offDx = r.U32();
    const std::size_t unit = wide ? 2 : 1;
    if (chars > r.Size() / unit) throw ReadFailure{ReadReason::MetaCountPastRecord};
    ByteReader string = r.Sub(offString, std::uint64_t{chars} * unit);
    budget_.Add(0, std::size_t{chars} * 2 + std::size_t{chars} * 16);
    for (std::uint32_t i = 0; i < chars; ++i) {
      // Eight-bit text is taken as Latin-1, the first page of the system's
      // own code pages.
      t.Text.append(wide ? QChar(static_cast<char16_t>(string.U16())) : QChar(string.U8()));
    }
    const std::size_t perChar = (t.Options & ETO_PDY) ? 2 : 1;
    if (offDx != 0 && chars > 0) {
      ByteReader dx = r.Sub(offDx, std::uint64_t{chars} * perChar * 4);
      for (std::uint32_t i = 0; i < chars; ++i) {
        t.Advances.push_back(dx.I32());
        if (perChar == 2) dx.Skip(4);
      }
    }
    return t;
  }

  // The short text record: no spacing array, eight-bit characters when it
  // says so.
  void SmallText(ByteReader& r) {
    TextRecord t;
    t.Origin = PointL(r);
    const std::uint32_t chars = r.U32();
    t.Options = r.U32();
    r.Skip(12);  // graphics mode and the scales of the compatible mode
    if (!(t.Options & ETO_NO_RECT)) {
      const QRectF box = RectLAsRect(r);
      if (box.width() != 0 && box.height() != 0) t.Box = box.normalized();
    }
    const bool wide = !(t.Options & ETO_SMALL_CHARS);
    if (chars > r.Remaining() / (wide ? 2 : 1)) throw ReadFailure{ReadReason::MetaCountPastRecord};
    budget_.Add(0, std::size_t{chars} * 2);
    for (std::uint32_t i = 0; i < chars; ++i) t.Text.append(wide ? QChar(static_cast<char16_t>(r.U16())) : QChar(r.U8()));
    Keep(std::move(t));
  }

  std::shared_ptr<const QImage> Bitmap(const ByteReader& r, std::uint32_t offBmi, std::uint32_t cbBmi,
                                       std::uint32_t offBits, std::uint32_t cbBits, bool alpha,
                                       bool paletteIndices = false) {
    if (cbBmi == 0) return nullptr;
    // Offsets count from the record's start; a bitmap outside it is a broken record.
    const ByteReader info = r.Sub(offBmi, cbBmi);
    const ByteReader bits = r.Sub(offBits, cbBits);
    return detail::ReadRecordBitmap(info.Bytes(), bits.Bytes(), alpha, budget_, paletteIndices);
  }

  enum class BlitKind { Bit, Stretch, Mask };

  // BitBlt, StretchBlt and MaskBlt: the source through a raster operation.
  // The source's transform takes its logical units to the bitmap's pixels.
  // StretchBlt names the source's size; BitBlt and MaskBlt copy the bitmap
  // from the source's origin onto the destination, as the bitmap a writer
  // stores is the part it copied. A mask leaves out the source where its
  // bits are clear, which is how masks are used to draw a picture's shape;
  // the operation there, for the background, is not played.
  void Blit(ByteReader& r, BlitKind kind) {
    r.Skip(16);
    BitmapRecord b;
    const double x = r.I32(), y = r.I32(), cx = r.I32(), cy = r.I32();
    b.Dest = QRectF(x, y, cx, cy);
    b.RasterOp = r.U32();
    if (kind == BlitKind::Mask) b.RasterOp &= 0x00FFFFFF;  // the foreground operation
    const double xSrc = r.I32(), ySrc = r.I32();
    const QTransform toSourcePixels = XForm(r);
    r.Skip(4);  // background colour
    b.PaletteIndices = r.U32() == DIB_PAL_COLORS;
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    double cxSrc = cx, cySrc = cy;
    if (kind == BlitKind::Stretch) {
      cxSrc = r.I32();
      cySrc = r.I32();
    }
    b.Image = Bitmap(r, offBmi, cbBmi, offBits, cbBits, false, b.PaletteIndices);
    // A source that should be there and cannot be read: skip the record.
    if (cbBmi != 0 && !b.Image) return;
    // Without a bitmap the operation uses the brush and the destination alone.
    if (!b.Image) return Keep(std::move(b));
    // Corner by corner, so that a source turned over stays turned over.
    const QPointF origin = toSourcePixels.map(QPointF(xSrc, ySrc));
    const QPointF far = kind == BlitKind::Stretch ? toSourcePixels.map(QPointF(xSrc + cxSrc, ySrc + cySrc))
                                                  : QPointF(b.Image->width(), b.Image->height());
    // A transform that takes the source past any number draws nothing.
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || !std::isfinite(far.x()) ||
        !std::isfinite(far.y()) || std::abs(origin.x()) > kMaxSourcePixel || std::abs(origin.y()) > kMaxSourcePixel) {
      return;
    }
    b.Source = QRectF(origin, far);
    if (kind == BlitKind::Mask) {
      const double xMask = r.I32(), yMask = r.I32();
      r.Skip(4);  // colour usage
      const std::uint32_t offMaskBmi = r.U32(), cbMaskBmi = r.U32(), offMaskBits = r.U32(), cbMaskBits = r.U32();
      if (const auto mask = Bitmap(r, offMaskBmi, cbMaskBmi, offMaskBits, cbMaskBits, false)) {
        auto shift = [](double v) { return static_cast<int>(std::clamp(v, -kMaxSourcePixel, kMaxSourcePixel)); };
        const QPoint offset(shift(xMask - origin.x()), shift(yMask - origin.y()));
        b.Image = detail::Masked(*b.Image, *mask, offset);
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
    b.PaletteIndices = r.U32() == DIB_PAL_COLORS;
    if (stretch) {
      b.RasterOp = r.U32();
      cx = r.I32();
      cy = r.I32();
    }
    b.Dest = QRectF(x, y, cx, cy);
    b.Image = Bitmap(r, offBmi, cbBmi, offBits, cbBits, false, b.PaletteIndices);
    if (!b.Image) return;
    b.Source = detail::SourceFromBottom(*b.Image, xSrc, ySrc, cxSrc, cySrc);
    Keep(std::move(b));
  }

  // PlgBlt: the source onto the parallelogram of three destination corners
  // (top-left, top-right, bottom-left), left out where a mask's bits are clear.
  void PlgBlt(ByteReader& r) {
    r.Skip(16);  // bounds
    BitmapRecord b;
    const QPointF topLeft = PointL(r), topRight = PointL(r), bottomLeft = PointL(r);
    b.Parallelogram = std::array<QPointF, 3>{topLeft, topRight, bottomLeft};
    const double xSrc = r.I32(), ySrc = r.I32(), cxSrc = r.I32(), cySrc = r.I32();
    const QTransform toSourcePixels = XForm(r);
    r.Skip(4);  // background colour
    b.PaletteIndices = r.U32() == DIB_PAL_COLORS;
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    b.Image = Bitmap(r, offBmi, cbBmi, offBits, cbBits, false, b.PaletteIndices);
    if (!b.Image) return;
    const QPointF origin = toSourcePixels.map(QPointF(xSrc, ySrc));
    const QPointF far = toSourcePixels.map(QPointF(xSrc + cxSrc, ySrc + cySrc));
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || !std::isfinite(far.x()) ||
        !std::isfinite(far.y()) || std::abs(origin.x()) > kMaxSourcePixel || std::abs(origin.y()) > kMaxSourcePixel) {
      return;
    }
    b.Source = QRectF(origin, far);
    b.Dest = QRectF(topLeft, topLeft);
    const double xMask = r.I32(), yMask = r.I32();
    r.Skip(4);  // colour usage
    const std::uint32_t offMaskBmi = r.U32(), cbMaskBmi = r.U32(), offMaskBits = r.U32(), cbMaskBits = r.U32();
    if (const auto mask = Bitmap(r, offMaskBmi, cbMaskBmi, offMaskBits, cbMaskBits, false)) {
      auto shift = [](double v) { return static_cast<int>(std::clamp(v, -kMaxSourcePixel, kMaxSourcePixel)); };
      b.Image = detail::Masked(*b.Image, *mask, QPoint(shift(xMask - origin.x()), shift(yMask - origin.y())));
    }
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
    if (mode > GRADIENT_FILL_TRIANGLE) return;
    const std::size_t corners = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    if (vertices > r.Remaining() / 16 || pieces > (r.Remaining() - vertices * 16) / (4 * corners)) {
      throw ReadFailure{ReadReason::MetaCountPastRecord};
    }
    GradientRecord g;
    g.Vertical = mode == GRADIENT_FILL_RECT_V;
    g.Triangles = mode == GRADIENT_FILL_TRIANGLE;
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
      if (index >= vertices) throw ReadFailure{ReadReason::MetaGradientVertex};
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
  if (!IsEnhancedMetafile(bytes)) ThrowEditorFailure(ReadReason::EmfHeader, PictureKind::Metafile);
  Document document;
  document.Kind = Format::Enhanced;
  EnhancedReader reader(bytes, document);
  reader.ReadHeader();
  reader.ReadRecords();
  return document;
}

}  // namespace metafile
