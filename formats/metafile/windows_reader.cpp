// The Windows metafile reader: the placeable header, the metafile header,
// then the records, whose parameters stand in reverse order (y before x,
// bottom-right before top-left).
#include <cmath>

#include "formats/metafile/record_list.h"

namespace metafile {
namespace {

QPointF PointYX(ByteReader& r) {
  const double y = r.I16();
  return {static_cast<double>(r.I16()), y};
}
QPointF PointXY(ByteReader& r) {
  const double x = r.I16();
  return {x, static_cast<double>(r.I16())};
}
// Bottom, right, top, left: the two corners as top-left and bottom-right.
void BoxBRTL(ByteReader& r, std::vector<QPointF>& into) {
  const QPointF bottomRight = PointYX(r);
  const QPointF topLeft = PointYX(r);
  into.push_back(topLeft);
  into.push_back(bottomRight);
}

class WindowsReader : detail::RecordList {
 public:
  WindowsReader(std::span<const std::uint8_t> bytes, Document& document) : RecordList(document), file_(bytes) {}

  void ReadHeaders() {
    ByteReader r = file_;
    r.Skip(6);  // key and handle
    const double left = r.I16(), top = r.I16(), right = r.I16(), bottom = r.I16();
    const std::uint16_t inch = r.U16();
    document_.Frame = QRectF(QPointF(left, top), QPointF(right, bottom));
    // No units per inch: take twips, the unit most drawing programs write.
    document_.UnitsPerInch = inch == 0 ? 1440 : inch;
    const double width = std::abs(right - left), height = std::abs(bottom - top);
    document_.Width = static_cast<std::int32_t>(std::lround(width * 96 / document_.UnitsPerInch));
    document_.Height = static_cast<std::int32_t>(std::lround(height * 96 / document_.UnitsPerInch));

    position_ = detail::kPlaceableHeaderSize;
    try {
      ByteReader header = file_.From(position_);
      const std::uint16_t type = header.U16();
      const std::uint16_t headerWords = header.U16();
      header.Skip(2);  // version
      header.Skip(4);  // size: the records' own sizes are what counts
      const std::uint16_t objects = header.U16();
      header.Skip(6);  // largest record, members
      if ((type != 1 && type != 2) || headerWords < 9) throw ReadFailure{ReadFault::NotValid};
      document_.ObjectSlots = objects;
      used_.assign(objects, false);
      position_ += std::size_t{headerWords} * 2;
    } catch (const ReadFailure&) {
      document_.EndsEarly = true;
      end_ = true;
    }
  }

  void ReadRecords() {
    if (end_) return;
    Walk(position_, file_.Size(), [this](std::size_t position) -> std::optional<std::size_t> {
      ByteReader head = file_.From(position);
      const std::uint64_t size = std::uint64_t{head.U32()} * 2;
      const std::uint16_t function = head.U16();
      if (function == 0) return std::nullopt;  // the end record
      if (size < 6) throw ReadFailure{ReadFault::NotValid};
      ByteReader record = file_.Sub(position, size);
      record.Skip(6);
      Read(function, record);
      return position + static_cast<std::size_t>(size);
    });
  }

 private:
  // A new object takes the lowest free slot of the table.
  void Create(Object object) {
    for (std::uint32_t i = 0; i < used_.size(); ++i) {
      if (!used_[i]) {
        used_[i] = true;
        Keep(ObjectRecord{ObjectOp::Create, i, std::move(object)});
        return;
      }
    }
    throw ReadFailure{ReadFault::NotValid};  // more objects than the header announced
  }
  std::uint32_t Slot(ByteReader& r) {
    const std::uint16_t index = r.U16();
    if (index >= used_.size()) throw ReadFailure{ReadFault::NotValid};
    return index;
  }

  void Read(std::uint16_t function, ByteReader& r) {
    switch (function) {
      case 0x0102: return State(StateOp::BackgroundMode, r);
      case 0x0103: return Keep(MappingRecord{MappingOp::MapMode, static_cast<double>(r.U16())});
      case 0x0104: return State(StateOp::Rop2, r);
      case 0x0106: return State(StateOp::FillMode, r);
      case 0x0108: return Keep(StateRecord{StateOp::CharExtra, r.I16()});
      case 0x020A: {  // SetTextJustification: break count, then break extra
        const std::int16_t count = r.I16();
        return Keep(StateRecord{StateOp::Justification, r.I16(), count});
      }
      case 0x012E: return State(StateOp::TextAlign, r);
      case 0x0201: return Keep(StateRecord{StateOp::BackgroundColour, r.U32()});
      case 0x0209: return Keep(StateRecord{StateOp::TextColour, r.U32()});
      case 0x001E: return Keep(StateRecord{StateOp::Save});
      case 0x0127: return Keep(StateRecord{StateOp::Restore, r.I16()});
      case 0x020B: return Mapping(MappingOp::WindowOrg, r);
      case 0x020C: return Mapping(MappingOp::WindowExt, r);
      case 0x020D: return Mapping(MappingOp::ViewportOrg, r);
      case 0x020E: return Mapping(MappingOp::ViewportExt, r);
      case 0x020F: return Mapping(MappingOp::OffsetWindowOrg, r);
      case 0x0211: return Mapping(MappingOp::OffsetViewportOrg, r);
      case 0x0410: return Scale(MappingOp::ScaleWindowExt, r);
      case 0x0412: return Scale(MappingOp::ScaleViewportExt, r);
      case 0x0213: return Point(ShapeKind::LineTo, r);
      case 0x0214: return Point(ShapeKind::MoveTo, r);
      case 0x0324: return Poly(ShapeKind::Polygon, r);
      case 0x0325: return Poly(ShapeKind::Polyline, r);
      case 0x0538: return PolyPolygon(r);
      case 0x041B: return Box(ShapeKind::Rectangle, r, 0);
      case 0x0418: return Box(ShapeKind::Ellipse, r, 0);
      case 0x061C: {  // RoundRect: height, width, then the box
        const double height = r.I16(), width = r.I16();
        ShapeRecord s{ShapeKind::RoundRect};
        BoxBRTL(r, s.Points);
        s.Points.emplace_back(width, height);
        return Keep(std::move(s));
      }
      case 0x0817: return Box(ShapeKind::Arc, r, 2);
      case 0x0830: return Box(ShapeKind::Chord, r, 2);
      case 0x081A: return Box(ShapeKind::Pie, r, 2);
      case 0x041F: {  // SetPixel
        ShapeRecord s{ShapeKind::Pixel};
        s.Colour = r.U32();
        s.Points.push_back(PointYX(r));
        return Keep(std::move(s));
      }
      case 0x0415: return ClipRect(ClipOp::ExcludeRect, r);
      case 0x0416: return ClipRect(ClipOp::IntersectRect, r);
      case 0x0220: {
        ClipRecord c{ClipOp::Offset};
        c.Offset = PointYX(r);
        return Keep(std::move(c));
      }
      case 0x012C: {  // SelectClipRegion: a region of the table, or none
        ClipRecord c{ClipOp::SelectRegion, RegionMode::Copy};
        c.Index = Slot(r);
        return Keep(std::move(c));
      }
      case 0x0228: {  // FillRegion: region, brush
        RegionRecord g{RegionOp::Fill};
        g.Index = Slot(r);
        g.Brush = Slot(r);
        return Keep(std::move(g));
      }
      case 0x0429: {  // FrameRegion: region, brush, height, width
        RegionRecord g{RegionOp::Frame};
        g.Index = Slot(r);
        g.Brush = Slot(r);
        const double h = r.I16();
        g.FrameSize = QSizeF(r.I16(), h);
        return Keep(std::move(g));
      }
      case 0x012B:
      case 0x012A: {
        RegionRecord g{function == 0x012B ? RegionOp::Paint : RegionOp::Invert};
        g.Index = Slot(r);
        return Keep(std::move(g));
      }
      case 0x012D: return Keep(ObjectRecord{ObjectOp::Select, Slot(r)});
      case 0x0234: return Keep(ObjectRecord{ObjectOp::Select, Slot(r)});  // SelectPalette
      case 0x01F0: {
        const std::uint32_t slot = Slot(r);
        used_[slot] = false;
        return Keep(ObjectRecord{ObjectOp::Delete, slot});
      }
      case 0x02FA: return CreatePen(r);
      case 0x02FC: return CreateBrush(r);
      case 0x02FB: return CreateFont(r);
      case 0x00F7: return CreatePalette(r);
      case 0x06FF: return CreateRegion(r);
      case 0x0142: return CreatePatternBrush(r);
      case 0x01F9: return Create(std::monostate{});  // an old device-dependent pattern: not drawn
      case 0x0521: return TextOut(r);
      case 0x0A32: return ExtTextOut(r);
      case 0x061D: return PatBlt(r);
      case 0x0940: return DibBlit(r, false);
      case 0x0B41: return DibBlit(r, true);
      case 0x0F43: return DeviceIndependentBits(r, true);
      case 0x0D33: return DeviceIndependentBits(r, false);
      default: return;  // escapes and records without a drawing effect here
    }
  }

  void State(StateOp op, ByteReader& r) { Keep(StateRecord{op, r.U16()}); }
  void Mapping(MappingOp op, ByteReader& r) {
    const QPointF p = PointYX(r);
    Keep(MappingRecord{op, p.x(), p.y()});
  }
  void Scale(MappingOp op, ByteReader& r) {
    const double yDenom = r.I16(), yNum = r.I16(), xDenom = r.I16(), xNum = r.I16();
    Keep(MappingRecord{op, xNum, xDenom, yNum, yDenom});
  }
  void Point(ShapeKind kind, ByteReader& r) {
    ShapeRecord s{kind};
    s.Points.push_back(PointYX(r));
    Keep(std::move(s));
  }
  void Box(ShapeKind kind, ByteReader& r, int arcPoints) {
    ShapeRecord s{kind};
    std::vector<QPointF> arc;
    // Arcs give their end point, then their start point, before the box.
    if (arcPoints == 2) {
      const QPointF end = PointYX(r);
      const QPointF start = PointYX(r);
      arc = {start, end};
    }
    BoxBRTL(r, s.Points);
    s.Points.insert(s.Points.end(), arc.begin(), arc.end());
    Keep(std::move(s));
  }
  void Poly(ShapeKind kind, ByteReader& r) {
    const std::int16_t count = r.I16();
    if (count < 0 || static_cast<std::size_t>(count) > r.Remaining() / 4) throw ReadFailure{ReadFault::EndsEarly};
    ShapeRecord s{kind};
    for (int i = 0; i < count; ++i) s.Points.push_back(PointXY(r));
    Keep(std::move(s), detail::PointBytes(static_cast<std::size_t>(count)));
  }
  void PolyPolygon(ByteReader& r) {
    const std::uint16_t figures = r.U16();
    if (figures > r.Remaining() / 2) throw ReadFailure{ReadFault::EndsEarly};
    ShapeRecord s{ShapeKind::PolyPolygon};
    std::size_t total = 0;
    for (std::uint16_t i = 0; i < figures; ++i) {
      s.Counts.push_back(r.U16());
      total += s.Counts.back();
    }
    if (total > r.Remaining() / 4) throw ReadFailure{ReadFault::EndsEarly};
    for (std::size_t i = 0; i < total; ++i) s.Points.push_back(PointXY(r));
    Keep(std::move(s), detail::PointBytes(total));
  }
  void ClipRect(ClipOp op, ByteReader& r) {
    std::vector<QPointF> corners;
    BoxBRTL(r, corners);
    ClipRecord c{op};
    c.Rects.push_back(QRectF(corners[0], corners[1]));
    Keep(std::move(c));
  }

  void CreatePen(ByteReader& r) {
    Pen pen;
    pen.Style = r.U16();
    pen.Width = r.I16();
    r.Skip(2);
    pen.Colour = r.U32();
    Create(pen);
  }
  void CreateBrush(ByteReader& r) {
    Brush brush;
    brush.Style = r.U16();
    brush.Colour = r.U32();
    brush.Hatch = r.U16();
    Create(brush);
  }
  void CreateFont(ByteReader& r) {
    Font font;
    font.Height = r.I16();
    font.Width = r.I16();
    font.Escapement = r.I16();
    r.Skip(2);  // orientation
    font.Weight = r.I16();
    detail::ReadFontStyle(r, font);
    // The face name ends at its first zero, or with the record.
    const auto face = r.Take(std::min<std::size_t>(32, r.Remaining()));
    for (const std::uint8_t c : face) {
      if (c == 0) break;
      font.Face.append(QChar(c));
    }
    Create(font);
  }
  void CreatePalette(ByteReader& r) {
    r.Skip(2);  // start
    const std::uint16_t count = r.U16();
    if (count > r.Remaining() / 4) throw ReadFailure{ReadFault::EndsEarly};
    Palette palette;
    for (std::uint16_t i = 0; i < count; ++i) palette.Entries.push_back(r.U32() & 0xFFFFFF);
    budget_.Add(0, std::size_t{count} * 4);
    Create(palette);
  }
  // A region: a header, then scans, each a band of rows with pairs of
  // left and right edges. Some writers store a region as its rectangle
  // alone, in the order of the other rectangle records; writers disagree on
  // the header's layout, so a region that does not read as either still
  // takes its slot, as a region that draws nothing.
  void CreateRegion(ByteReader& r) {
    Region region;
    try {
      if (r.Remaining() == 8) {
        std::vector<QPointF> corners;
        BoxBRTL(r, corners);
        region.Rects.push_back(QRectF(corners[0], corners[1]));
      } else {
        ReadScans(r, region);
      }
    } catch (const ReadFailure&) {
      return Create(std::monostate{});
    }
    budget_.Add(0, region.Rects.size() * sizeof(QRectF));
    Create(region);
  }
  static void ReadScans(ByteReader& r, Region& region) {
    r.Skip(2 + 2 + 4 + 2);  // next in chain, object type, object count, region size
    const std::int16_t scans = r.I16();
    r.Skip(2 + 8);          // largest scan, bounds
    for (int s = 0; s < scans; ++s) {
      const std::uint16_t edges = r.U16();
      const double top = r.I16(), bottom = r.I16();
      if (edges % 2 != 0 || edges > r.Remaining() / 2) throw ReadFailure{ReadFault::NotValid};
      for (int e = 0; e < edges / 2; ++e) {
        const double left = r.I16(), right = r.I16();
        region.Rects.push_back(QRectF(QPointF(left, top), QPointF(right, bottom)));
      }
      r.Skip(2);  // the count again
    }
  }
  void CreatePatternBrush(ByteReader& r) {
    const std::uint16_t style = r.U16();
    r.Skip(2);  // colour usage
    Brush brush;
    brush.Style = 3;
    // A device-dependent pattern (the pattern style) has no bitmap we read.
    if (style != 3) brush.Pattern = detail::ReadRecordBitmap(r.Rest(), {}, false, budget_);
    if (!brush.Pattern) {
      brush.Style = 0;
      brush.Colour = RGB(128, 128, 128);
    }
    Create(brush);
  }

  // Eight-bit text as Latin-1, the first page of the system's own code pages.
  static QString Latin1(std::span<const std::uint8_t> bytes) {
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }

  void TextOut(ByteReader& r) {
    const std::int16_t length = r.I16();
    if (length < 0) throw ReadFailure{ReadFault::NotValid};
    TextRecord t;
    t.Text = Latin1(r.Take(static_cast<std::size_t>(length)));
    if (length % 2) r.Skip(1);
    t.Origin = PointYX(r);
    Keep(std::move(t), static_cast<std::size_t>(length) * 2);
  }
  void ExtTextOut(ByteReader& r) {
    TextRecord t;
    t.Origin = PointYX(r);
    const std::int16_t length = r.I16();
    if (length < 0) throw ReadFailure{ReadFault::NotValid};
    t.Options = r.U16();
    if (t.Options & (kTextOpaque | kTextClipped)) {
      const double left = r.I16(), top = r.I16(), right = r.I16(), bottom = r.I16();
      const QRectF box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
      if (!box.isEmpty()) t.Box = box;
    }
    t.Text = Latin1(r.Take(static_cast<std::size_t>(length)));
    if (length % 2) r.Skip(1);
    // The advances are optional; writers that leave them out end the record here.
    if (r.Remaining() >= std::size_t(length) * 2) {
      for (int i = 0; i < length; ++i) t.Advances.push_back(r.I16());
    }
    Keep(std::move(t), static_cast<std::size_t>(length) * 18);
  }

  void PatBlt(ByteReader& r) {
    BitmapRecord b;
    b.RasterOp = r.U32();
    const double height = r.I16(), width = r.I16();
    const QPointF at = PointYX(r);
    b.Dest = QRectF(at.x(), at.y(), width, height);
    Keep(std::move(b));
  }

  // DibBitBlt and DibStretchBlt; without a bitmap they carry one reserved
  // word and act on the destination alone.
  void DibBlit(ByteReader& r, bool stretch) {
    const std::size_t plain = stretch ? 20 : 16;  // the parameters without a bitmap
    const bool withBitmap = r.Remaining() > plain;
    BitmapRecord b;
    b.RasterOp = r.U32();
    double srcHeight = 0, srcWidth = 0;
    if (stretch) {
      srcHeight = r.I16();
      srcWidth = r.I16();
    }
    const QPointF source = PointYX(r);
    if (!withBitmap) r.Skip(2);
    const double height = r.I16(), width = r.I16();
    const QPointF dest = PointYX(r);
    b.Dest = QRectF(dest.x(), dest.y(), width, height);
    if (!stretch) {
      srcWidth = width;
      srcHeight = height;
    }
    b.Source = QRectF(source.x(), source.y(), srcWidth, srcHeight);
    if (withBitmap) {
      b.Image = detail::ReadRecordBitmap(r.Rest(), {}, false, budget_);
      if (!b.Image) return;
    }
    Keep(std::move(b));
  }

  // StretchDIB and SetDIBitsToDevice; the latter draws at the source's size.
  void DeviceIndependentBits(ByteReader& r, bool stretch) {
    BitmapRecord b;
    double srcHeight = 0, srcWidth = 0;
    if (stretch) {
      b.RasterOp = r.U32();
      r.Skip(2);  // colour usage
      srcHeight = r.I16();
      srcWidth = r.I16();
    } else {
      r.Skip(2);  // colour usage
      r.Skip(4);  // scan count, start scan
    }
    const QPointF source = PointYX(r);
    const double height = r.I16(), width = r.I16();
    const QPointF dest = PointYX(r);
    if (!stretch) {
      srcHeight = height;
      srcWidth = width;
    }
    b.Dest = QRectF(dest.x(), dest.y(), width, height);
    b.Image = detail::ReadRecordBitmap(r.Rest(), {}, false, budget_);
    if (!b.Image) return;
    b.Source = detail::SourceFromBottom(*b.Image, source.x(), source.y(), srcWidth, srcHeight);
    Keep(std::move(b));
  }

  ByteReader file_;
  std::vector<bool> used_;
  std::size_t position_ = 0;
  bool end_ = false;
};

}  // namespace

Document ReadWindowsMetafile(std::span<const std::uint8_t> bytes) {
  if (!HasPlaceableHeader(bytes)) ThrowEditorFailure(ReadFault::NotValid, PictureKind::Metafile);
  Document document;
  document.Kind = Format::Windows;
  WindowsReader reader(bytes, document);
  reader.ReadHeaders();
  reader.ReadRecords();
  return document;
}

}  // namespace metafile
