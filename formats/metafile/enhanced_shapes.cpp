// The enhanced metafile's shape records: points, boxes, polygons, lines
// and curves, in 32-bit and 16-bit coordinates.
#include "formats/metafile/enhanced_reader_parts.h"

namespace metafile::enhanced {

// Turns one shape record into a ShapeRecord or FloodFillRecord and adds it to the list, returning
// false with nothing read when the type belongs to another family. The 32-bit and 16-bit variants
// share one helper, told apart by its small flag. Every helper takes fields straight from r, so
// its statements must stay in the file's field order. The helpers whose length comes from the file
// check that length, charge budget_ and only then reserve; a ReadFailure thrown on the way leaves
// the record out of the list.
bool EnhancedReader::ReadShape(EnhancedRecordType type, ByteReader& r) {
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
      KeepShape(std::move(s));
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
      KeepShape(std::move(s));
      return true;
    }
    case EMR_ELLIPSE: Box(ShapeKind::Ellipse, r, 0); return true;
    case EMR_RECTANGLE: Box(ShapeKind::Rectangle, r, 0); return true;
    // The extra point is the width and height of the corner ellipse, not a position; the arcs
    // below have two, for their start and end radials.
    case EMR_ROUNDRECT: Box(ShapeKind::RoundRect, r, 1); return true;
    case EMR_ARC: Box(ShapeKind::Arc, r, 2); return true;
    case EMR_CHORD: Box(ShapeKind::Chord, r, 2); return true;
    case EMR_PIE: Box(ShapeKind::Pie, r, 2); return true;
    case EMR_ARCTO: Box(ShapeKind::ArcTo, r, 2); return true;
    case EMR_EXTFLOODFILL: {
      FloodFillRecord f;
      f.At = PointL(r);
      f.Colour = r.U32();
      // Any mode other than FLOODFILLSURFACE, even an unknown value, is taken as a border fill.
      f.Border = r.U32() != FLOODFILLSURFACE;
      Keep(std::move(f));
      return true;
    }
    default: return false;
  }
}

void EnhancedReader::Point(ShapeKind kind, ByteReader& r) {
  ShapeRecord s{kind};
  s.Points.push_back(PointL(r));
  KeepShape(std::move(s));
}

// Points ends up as the two corners, then the extras, so an arc has four. The corners stay as the
// file gives them, possibly reversed.
void EnhancedReader::Box(ShapeKind kind, ByteReader& r, int extraPoints) {
  ShapeRecord s{kind};
  s.Points.reserve(2 + static_cast<std::size_t>(extraPoints));
  RectL(r, s.Points);
  for (int i = 0; i < extraPoints; ++i) s.Points.push_back(PointL(r));
  KeepShape(std::move(s));
}

void EnhancedReader::Poly(ShapeKind kind, ByteReader& r, bool small) {
  r.Skip(16);  // bounds
  // With 40 bytes left, at most 10 small or 5 large points pass, which bounds the reserve below.
  const std::size_t count = Count(r, small ? 4 : 8);
  ShapeRecord s{kind};
  budget_.Add(0, detail::PointBytes(count));
  s.Points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) s.Points.push_back(small ? PointS(r) : PointL(r));
  Keep(std::move(s));
}

void EnhancedReader::PolyPoly(ShapeKind kind, ByteReader& r, bool small) {
  r.Skip(16);
  const std::size_t figures = Count(r, 4);
  const std::uint32_t total = r.U32();
  ShapeRecord s{kind};
  budget_.Add(0, figures * sizeof(std::uint32_t));
  s.Counts.reserve(figures);
  // Summed in 64 bits so that counts cannot wrap: 0xFFFFFFFF and 2 would make 1 in 32 bits and
  // match a total of 1.
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < figures; ++i) {
    s.Counts.push_back(r.U32());
    sum += s.Counts.back();
  }
  // The figures' counts must add up to the total, and the points fit.
  if (sum != total || total > r.Remaining() / (small ? 4 : 8)) throw ReadFailure{ReadReason::MetaFigureCounts};
  budget_.Add(0, detail::PointBytes(total));
  s.Points.reserve(total);
  for (std::uint32_t i = 0; i < total; ++i) s.Points.push_back(small ? PointS(r) : PointL(r));
  Keep(std::move(s));
}

void EnhancedReader::PolyDraw(ByteReader& r, bool small) {
  r.Skip(16);
  // Each point takes its coordinates, 4 or 8 bytes, plus one type byte.
  const std::size_t count = Count(r, small ? 5 : 9);
  ShapeRecord s{ShapeKind::PolyDraw};
  budget_.Add(0, detail::PointBytes(count) + count * sizeof(std::uint32_t));
  s.Points.reserve(count);
  s.Counts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) s.Points.push_back(small ? PointS(r) : PointL(r));
  // The type bytes follow the whole point array, so the two loops cannot be merged. Counts holds
  // these types here, not figure lengths.
  for (std::size_t i = 0; i < count; ++i) s.Counts.push_back(r.U8());
  Keep(std::move(s));
}

}  // namespace metafile::enhanced
