// The Windows metafile reader: the placeable header, the metafile header,
// then the records, whose parameters stand in reverse order (y before x,
// bottom-right before top-left).
#include <cmath>
#include <functional>
#include <queue>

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

// The metafile header after the placeable one: type, size in words,
// version, file size, objects, largest record, members.
constexpr std::size_t kMetaHeaderSize = 18;

class WindowsReader : detail::RecordList {
 public:
  WindowsReader(std::span<const std::uint8_t> bytes, Document& document)
      : RecordList(document, bytes.size()), file_(bytes) {}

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

    // The metafile header must follow whole: a file cut inside it, or with
    // another kind of header there, is no metafile.
    position_ = detail::kPlaceableHeaderSize;
    ByteReader header = file_.From(position_);
    if (header.Remaining() < kMetaHeaderSize) throw ReadFailure{ReadReason::WmfHeaderCut};
    const std::uint16_t type = header.U16();
    const std::uint16_t headerWords = header.U16();
    header.Skip(2);  // version
    header.Skip(4);  // size: the records' own sizes are what counts
    const std::uint16_t objects = header.U16();
    header.Skip(6);  // largest record, members
    if ((type != 1 && type != 2) || headerWords < kMetaHeaderSize / 2) throw ReadFailure{ReadReason::WmfHeaderType};
    document_.ObjectSlots = objects;
    used_.assign(objects, false);
    position_ += std::size_t{headerWords} * 2;
  }

  void ReadRecords() {
    auto find = [this](std::size_t position) -> std::optional<FoundRecord> {
      ByteReader head = file_.From(position);
      const std::uint64_t size = std::uint64_t{head.U32()} * 2;  // the size counts 16-bit words
      const std::uint16_t function = head.U16();
      if (function == META_EOF) return std::nullopt;
      if (size < 6) throw ReadFailure{ReadReason::MetaRecordSize};
      ByteReader record = file_.Sub(position, size, ReadReason::MetaRecordPastEnd);
      record.Skip(6);
      return FoundRecord{function, record, position + static_cast<std::size_t>(size)};
    };
    auto read = [this](std::uint32_t function, ByteReader& r) { Read(static_cast<std::uint16_t>(function), r); };
    auto keepPlace = [this](std::uint32_t function, ByteReader&) { KeepPlace(static_cast<std::uint16_t>(function)); };
    Walk(position_, file_.Size(), find, read, keepPlace);
  }

 private:
  // A new object takes the lowest free slot of the table: the lowest of
  // those freed, all below the slots never used.
  void Create(Object object) {
    std::uint32_t slot = neverUsed_;
    if (!freed_.empty()) {
      slot = freed_.top();
    } else if (neverUsed_ == used_.size()) {
      throw ReadFailure{ReadReason::MetaObjectTableFull};
    }
    Keep(ObjectRecord{ObjectOp::Create, slot, std::move(object)});
    if (slot == neverUsed_) {
      ++neverUsed_;
    } else {
      freed_.pop();
    }
    used_[slot] = true;
  }
  void Delete(std::uint32_t slot) {
    if (!used_[slot]) return;
    used_[slot] = false;
    freed_.push(slot);
  }
  // A create record that cannot be read still takes its slot, as an object
  // that draws nothing: the writer counted it when it numbered the objects
  // after it. A create that finds the table full takes none.
  void KeepPlace(std::uint16_t function) {
    switch (static_cast<WindowsRecordType>(function)) {
      case META_CREATEPENINDIRECT:
      case META_CREATEBRUSHINDIRECT:
      case META_CREATEFONTINDIRECT:
      case META_CREATEPALETTE:
      case META_CREATEREGION:
      case META_DIBCREATEPATTERNBRUSH:
      case META_CREATEPATTERNBRUSH: Create(std::monostate{}); return;
      default: return;
    }
  }
  std::uint32_t Slot(ByteReader& r) {
    const std::uint16_t index = r.U16();
    if (index >= used_.size()) throw ReadFailure{ReadReason::MetaObjectSlot};
    return index;
  }

  // Each family's records; a function that none of them knows (escapes,
  // records without a drawing effect here) is passed over.
  void Read(std::uint16_t function, ByteReader& r) {
    const auto record = static_cast<WindowsRecordType>(function);
    if (ReadContext(record, r) || ReadShape(record, r) || ReadClipOrRegion(record, r) || ReadObject(record, r)) return;
    ReadTextOrPicture(record, r);
  }

  // Mapping, saved states and modes.
  bool ReadContext(WindowsRecordType function, ByteReader& r) {
    switch (function) {
      case META_SETBKMODE: State(StateOp::BackgroundMode, r); return true;
      case META_SETMAPMODE: Keep(MappingRecord{MappingOp::MapMode, static_cast<double>(r.U16())}); return true;
      case META_SETROP2: State(StateOp::Rop2, r); return true;
      case META_SETPOLYFILLMODE: State(StateOp::FillMode, r); return true;
      case META_SETTEXTCHAREXTRA: Keep(StateRecord{StateOp::CharExtra, r.I16()}); return true;
      case META_SETTEXTJUSTIFICATION: {  // break count, then break extra
        const std::int16_t count = r.I16();
        Keep(StateRecord{StateOp::Justification, r.I16(), count});
        return true;
      }
      case META_SETTEXTALIGN: State(StateOp::TextAlign, r); return true;
      case META_SETBKCOLOR: Keep(StateRecord{StateOp::BackgroundColour, r.U32()}); return true;
      case META_SETTEXTCOLOR: Keep(StateRecord{StateOp::TextColour, r.U32()}); return true;
      case META_SAVEDC: Keep(StateRecord{StateOp::Save}); return true;
      case META_RESTOREDC: Keep(StateRecord{StateOp::Restore, r.I16()}); return true;
      case META_SETWINDOWORG: Mapping(MappingOp::WindowOrg, r); return true;
      case META_SETWINDOWEXT: Mapping(MappingOp::WindowExt, r); return true;
      case META_SETVIEWPORTORG: Mapping(MappingOp::ViewportOrg, r); return true;
      case META_SETVIEWPORTEXT: Mapping(MappingOp::ViewportExt, r); return true;
      case META_OFFSETWINDOWORG: Mapping(MappingOp::OffsetWindowOrg, r); return true;
      case META_OFFSETVIEWPORTORG: Mapping(MappingOp::OffsetViewportOrg, r); return true;
      case META_SCALEWINDOWEXT: Scale(MappingOp::ScaleWindowExt, r); return true;
      case META_SCALEVIEWPORTEXT: Scale(MappingOp::ScaleViewportExt, r); return true;
      default: return false;
    }
  }

  bool ReadShape(WindowsRecordType function, ByteReader& r) {
    switch (function) {
      case META_LINETO: Point(ShapeKind::LineTo, r); return true;
      case META_MOVETO: Point(ShapeKind::MoveTo, r); return true;
      case META_POLYGON: Poly(ShapeKind::Polygon, r); return true;
      case META_POLYLINE: Poly(ShapeKind::Polyline, r); return true;
      case META_POLYPOLYGON: PolyPolygon(r); return true;
      case META_RECTANGLE: Box(ShapeKind::Rectangle, r, 0); return true;
      case META_ELLIPSE: Box(ShapeKind::Ellipse, r, 0); return true;
      case META_ROUNDRECT: {  // height, width, then the box
        const double height = r.I16(), width = r.I16();
        ShapeRecord s{ShapeKind::RoundRect};
        BoxBRTL(r, s.Points);
        s.Points.emplace_back(width, height);
        KeepShape(std::move(s));
        return true;
      }
      case META_ARC: Box(ShapeKind::Arc, r, 2); return true;
      case META_CHORD: Box(ShapeKind::Chord, r, 2); return true;
      case META_PIE: Box(ShapeKind::Pie, r, 2); return true;
      case META_SETPIXEL: {
        ShapeRecord s{ShapeKind::Pixel};
        s.Colour = r.U32();
        s.Points.push_back(PointYX(r));
        KeepShape(std::move(s));
        return true;
      }
      case META_FLOODFILL: FloodFill(r, false); return true;
      case META_EXTFLOODFILL: FloodFill(r, true); return true;
      default: return false;
    }
  }

  bool ReadClipOrRegion(WindowsRecordType function, ByteReader& r) {
    switch (function) {
      case META_EXCLUDECLIPRECT: ClipRect(ClipOp::ExcludeRect, r); return true;
      case META_INTERSECTCLIPRECT: ClipRect(ClipOp::IntersectRect, r); return true;
      case META_OFFSETCLIPRGN: {
        ClipRecord c{ClipOp::Offset};
        c.Offset = PointYX(r);
        Keep(std::move(c));
        return true;
      }
      case META_SELECTCLIPREGION: {  // a region of the table, or none
        ClipRecord c{ClipOp::SelectRegion, RegionMode::Copy};
        c.Index = Slot(r);
        Keep(std::move(c));
        return true;
      }
      case META_FILLREGION: {  // region, brush
        RegionRecord g{RegionOp::Fill};
        g.Index = Slot(r);
        g.Brush = Slot(r);
        Keep(std::move(g));
        return true;
      }
      case META_FRAMEREGION: {  // region, brush, height, width
        RegionRecord g{RegionOp::Frame};
        g.Index = Slot(r);
        g.Brush = Slot(r);
        const double h = r.I16();
        g.FrameSize = QSizeF(r.I16(), h);
        Keep(std::move(g));
        return true;
      }
      case META_PAINTREGION:
      case META_INVERTREGION: {
        RegionRecord g{function == META_PAINTREGION ? RegionOp::Paint : RegionOp::Invert};
        g.Index = Slot(r);
        Keep(std::move(g));
        return true;
      }
      default: return false;
    }
  }

  bool ReadObject(WindowsRecordType function, ByteReader& r) {
    switch (function) {
      case META_SELECTOBJECT:
      case META_SELECTPALETTE: Keep(ObjectRecord{ObjectOp::Select, Slot(r)}); return true;
      case META_DELETEOBJECT: {
        const std::uint32_t slot = Slot(r);
        Keep(ObjectRecord{ObjectOp::Delete, slot});
        Delete(slot);
        return true;
      }
      case META_CREATEPENINDIRECT: CreatePen(r); return true;
      case META_CREATEBRUSHINDIRECT: CreateBrush(r); return true;
      case META_CREATEFONTINDIRECT: CreateFont(r); return true;
      case META_CREATEPALETTE: CreatePalette(r); return true;
      case META_CREATEREGION: CreateRegion(r); return true;
      case META_DIBCREATEPATTERNBRUSH: CreatePatternBrush(r); return true;
      case META_CREATEPATTERNBRUSH: CreateDevicePatternBrush(r); return true;
      default: return false;
    }
  }

  bool ReadTextOrPicture(WindowsRecordType function, ByteReader& r) {
    switch (function) {
      case META_TEXTOUT: TextOut(r); return true;
      case META_EXTTEXTOUT: ExtTextOut(r); return true;
      case META_PATBLT: PatBlt(r); return true;
      case META_DIBBITBLT: DibBlit(r, false); return true;
      case META_DIBSTRETCHBLT: DibBlit(r, true); return true;
      case META_BITBLT: DibBlit(r, false, true); return true;
      case META_STRETCHBLT: DibBlit(r, true, true); return true;
      case META_STRETCHDIB: DeviceIndependentBits(r, true); return true;
      case META_SETDIBTODEV: DeviceIndependentBits(r, false); return true;
      default: return false;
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
    KeepShape(std::move(s));
  }
  void Box(ShapeKind kind, ByteReader& r, int arcPoints) {
    ShapeRecord s{kind};
    s.Points.reserve(2 + static_cast<std::size_t>(arcPoints));
    QPointF arc[2];
    // Arcs give their end point, then their start point, before the box.
    if (arcPoints == 2) {
      arc[1] = PointYX(r);
      arc[0] = PointYX(r);
    }
    BoxBRTL(r, s.Points);
    s.Points.insert(s.Points.end(), arc, arc + arcPoints);
    KeepShape(std::move(s));
  }
  void Poly(ShapeKind kind, ByteReader& r) {
    const std::int16_t count = r.I16();
    if (count < 0 || static_cast<std::size_t>(count) > r.Remaining() / 4)
      throw ReadFailure{ReadReason::MetaCountPastRecord};
    budget_.Add(0, detail::PointBytes(static_cast<std::size_t>(count)));
    ShapeRecord s{kind};
    s.Points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) s.Points.push_back(PointXY(r));
    Keep(std::move(s));
  }
  void PolyPolygon(ByteReader& r) {
    const std::uint16_t figures = r.U16();
    if (figures > r.Remaining() / 2) throw ReadFailure{ReadReason::MetaCountPastRecord};
    budget_.Add(0, std::size_t{figures} * sizeof(std::uint32_t));
    ShapeRecord s{ShapeKind::PolyPolygon};
    s.Counts.reserve(figures);
    std::size_t total = 0;
    for (std::uint16_t i = 0; i < figures; ++i) {
      s.Counts.push_back(r.U16());
      total += s.Counts.back();
    }
    if (total > r.Remaining() / 4) throw ReadFailure{ReadReason::MetaCountPastRecord};
    budget_.Add(0, detail::PointBytes(total));
    s.Points.reserve(total);
    for (std::size_t i = 0; i < total; ++i) s.Points.push_back(PointXY(r));
    Keep(std::move(s));
  }
  // ExtFloodFill: mode, colour, then the point; FloodFill the same without
  // the mode, as a border fill. Some writers give FloodFill the mode as
  // well, which its size tells.
  void FloodFill(ByteReader& r, bool extended) {
    FloodFillRecord f;
    if (extended || r.Remaining() >= 10) f.Border = r.U16() != FLOODFILLSURFACE;
    f.Colour = r.U32();
    f.At = PointYX(r);
    Keep(std::move(f));
  }
  void ClipRect(ClipOp op, ByteReader& r) {
    std::vector<QPointF> corners;
    BoxBRTL(r, corners);
    ClipRecord c{op};
    c.Rects.push_back(QRectF(corners[0], corners[1]));
    const std::size_t held = detail::ListBytes(c.Rects);
    Keep(std::move(c), held);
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
    if (count > r.Remaining() / 4) throw ReadFailure{ReadReason::MetaCountPastRecord};
    budget_.Add(0, std::size_t{count} * sizeof(TColor));
    Palette palette;
    palette.Entries.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) palette.Entries.push_back(r.U32() & 0xFFFFFF);
    Create(std::move(palette));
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
        // The scans are walked twice: to count the rectangles, which are
        // paid for before any is made, then to make them.
        std::size_t count = 0;
        ForEachScanRect(r, [&](const QRectF&) { ++count; });
        budget_.Add(0, count * sizeof(QRectF));
        region.Rects.reserve(count);
        ForEachScanRect(r, [&](const QRectF& rect) { region.Rects.push_back(rect); });
      }
    } catch (const ReadFailure& failure) {
      if (failure.Reason == ReadReason::MetaBeyondBudget) throw;
      return Create(std::monostate{});
    }
    Create(std::move(region));
  }
  template <typename F>
  static void ForEachScanRect(ByteReader r, F add) {
    r.Skip(2 + 2 + 4 + 2);  // next in chain, object type, object count, region size
    const std::int16_t scans = r.I16();
    r.Skip(2 + 8);  // largest scan, bounds
    for (int s = 0; s < scans; ++s) {
      const std::uint16_t edges = r.U16();
      const double top = r.I16(), bottom = r.I16();
      if (edges % 2 != 0 || edges > r.Remaining() / 2) throw ReadFailure{ReadReason::MetaRegionEdges};
      for (int e = 0; e < edges / 2; ++e) {
        const double left = r.I16(), right = r.I16();
        add(QRectF(QPointF(left, top), QPointF(right, bottom)));
      }
      r.Skip(2);  // the count again
    }
  }
  // The pattern style's colours are always given, whatever the usage says.
  void CreatePatternBrush(ByteReader& r) {
    const std::uint16_t style = r.U16();
    const bool paletteIndices = r.U16() == DIB_PAL_COLORS && style != BS_PATTERN;
    detail::DevicePicture picture;
    if (style == BS_PATTERN) {
      picture = detail::ReadPatternBitmap(r.Rest(), budget_);
    } else {
      picture.Image =
          detail::ReadRecordBitmap(r.Rest(), {}, false, budget_, paletteIndices, detail::Kept::PatternIndices);
    }
    Brush brush = detail::PatternBrush(std::move(picture.Image), picture.Monochrome);
    brush.PaletteIndices = paletteIndices;
    Create(brush);
  }
  // The old device-dependent pattern: its header with room for a pointer
  // (14 bytes), 18 reserved bytes, then the rows.
  void CreateDevicePatternBrush(ByteReader& r) {
    constexpr std::size_t kHeader = 10, kRows = 32;
    const auto rest = r.Rest();
    if (rest.size() <= kRows) throw ReadFailure{ReadReason::BytesEnd};
    const detail::DevicePicture picture =
        detail::ReadDeviceBitmap(rest.first(kHeader), rest.subspan(kRows), budget_, detail::Kept::PatternIndices);
    Create(detail::PatternBrush(std::move(picture.Image), picture.Monochrome));
  }

  // Eight-bit text as Latin-1, the first page of the system's own code pages.
  static QString Latin1(std::span<const std::uint8_t> bytes) {
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }

  void TextOut(ByteReader& r) {
    const std::int16_t length = r.I16();
    if (length < 0) throw ReadFailure{ReadReason::MetaTextLength};
    const auto letters = r.Take(static_cast<std::size_t>(length));
    budget_.Add(0, letters.size() * sizeof(QChar));
    TextRecord t;
    t.Text = Latin1(letters);
    if (length % 2) r.Skip(1);
    t.Origin = PointYX(r);
    Keep(std::move(t));
  }
  void ExtTextOut(ByteReader& r) {
    TextRecord t;
    t.Origin = PointYX(r);
    const std::int16_t length = r.I16();
    if (length < 0) throw ReadFailure{ReadReason::MetaTextLength};
    t.Options = r.U16();
    if (t.Options & (ETO_OPAQUE | ETO_CLIPPED)) {
      const double left = r.I16(), top = r.I16(), right = r.I16(), bottom = r.I16();
      const QRectF box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
      if (!box.isEmpty()) t.Box = box;
    }
    const auto letters = r.Take(static_cast<std::size_t>(length));
    if (length % 2) r.Skip(1);
    // The advances are optional; writers that leave them out end the record here.
    const bool spaced = r.Remaining() >= std::size_t(length) * 2;
    budget_.Add(0, letters.size() * (sizeof(QChar) + (spaced ? sizeof(double) : 0)));
    t.Text = Latin1(letters);
    if (spaced) {
      t.Advances.reserve(letters.size());
      for (int i = 0; i < length; ++i) t.Advances.push_back(r.I16());
    }
    Keep(std::move(t));
  }

  void PatBlt(ByteReader& r) {
    BitmapRecord b;
    b.RasterOp = r.U32();
    const double height = r.I16(), width = r.I16();
    const QPointF at = PointYX(r);
    b.Dest = QRectF(at.x(), at.y(), width, height);
    Keep(std::move(b));
  }

  // DibBitBlt and DibStretchBlt, and BitBlt and StretchBlt with the old
  // device-dependent bitmap; without a bitmap they carry one reserved word
  // and act on the destination alone.
  void DibBlit(ByteReader& r, bool stretch, bool deviceDependent = false) {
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
      constexpr std::size_t kDeviceHeader = 10;  // type, width, height, row bytes, planes, bits per pixel
      const auto rest = r.Rest();
      if (!deviceDependent) {
        b.Image = detail::ReadRecordBitmap(rest, {}, false, budget_);
      } else {
        if (rest.size() <= kDeviceHeader) throw ReadFailure{ReadReason::BytesEnd};
        detail::DevicePicture picture =
            detail::ReadDeviceBitmap(rest.first(kDeviceHeader), rest.subspan(kDeviceHeader), budget_);
        b.Image = std::move(picture.Image);
        b.Monochrome = picture.Monochrome;
      }
    }
    Keep(std::move(b));
  }

  // StretchDIB and SetDIBitsToDevice; the latter draws at the source's size.
  void DeviceIndependentBits(ByteReader& r, bool stretch) {
    BitmapRecord b;
    double srcHeight = 0, srcWidth = 0;
    if (stretch) {
      b.RasterOp = r.U32();
      b.PaletteIndices = r.U16() == DIB_PAL_COLORS;
      srcHeight = r.I16();
      srcWidth = r.I16();
    } else {
      b.PaletteIndices = r.U16() == DIB_PAL_COLORS;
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
    b.Image = detail::ReadRecordBitmap(r.Rest(), {}, false, budget_, b.PaletteIndices);
    b.Source = detail::SourceFromBottom(*b.Image, source.x(), source.y(), srcWidth, srcHeight);
    Keep(std::move(b));
  }

  ByteReader file_;
  std::vector<bool> used_;
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> freed_;
  std::uint32_t neverUsed_ = 0;
  std::size_t position_ = 0;
};

}  // namespace

Document ReadWindowsMetafile(std::span<const std::uint8_t> bytes) {
  if (!HasPlaceableHeader(bytes)) ThrowEditorFailure(ReadReason::WmfPlaceableHeader, PictureKind::Metafile);
  Document document;
  document.Kind = Format::Windows;
  WindowsReader reader(bytes, document);
  try {
    reader.ReadHeaders();
  } catch (const ReadFailure& failure) {
    ThrowEditorFailure(ReadFailure{ReadFault::NotValid, failure.Reason}, PictureKind::Metafile);
  }
  reader.ReadRecords();
  return document;
}

}  // namespace metafile
