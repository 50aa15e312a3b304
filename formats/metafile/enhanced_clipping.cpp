// The enhanced metafile's path, clipping and region records.
#include "formats/metafile/enhanced_reader_parts.h"

namespace metafile::enhanced {

// True means the type belongs to this family, even when nothing is kept, as for a region mode out
// of range; false sends Read on to ReadTextOrPicture.
bool EnhancedReader::ReadPathOrClip(EnhancedRecordType type, ByteReader& r) {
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

void EnhancedReader::ClipRect(ClipOp op, ByteReader& r) {
  ClipRecord c{op};
  c.Rects.push_back(RectLAsRect(r));
  // Measured in its own statement because the next call moves c, and the order in which a call's
  // arguments are evaluated is not fixed.
  const std::size_t held = detail::ListBytes(c.Rects);
  Keep(std::move(c), held);
}

// Region data: a 32-byte header, then its rectangles.
std::vector<QRectF> EnhancedReader::RegionData(ByteReader r) {
  std::vector<QRectF> rects;
  // No data gives an empty list, not a failure, so the caller still keeps its record.
  if (r.Size() == 0) return rects;
  const std::uint32_t headerSize = r.U32();
  r.Skip(4);  // type
  const std::uint32_t count = r.U32();
  r.Skip(4);   // size of the rectangles
  r.Skip(16);  // bounds
  // The fields read above take up 32 bytes; a smaller size would seek back into them, while a
  // larger header is skipped whole.
  if (headerSize < 32) throw ReadFailure{ReadReason::MetaRegionHeader};
  r.Seek(headerSize);
  // Dividing keeps a huge count from overflowing: with 40 bytes left, at most two rectangles of 16
  // bytes pass. This has to precede the charge and the reserve.
  if (count > r.Remaining() / 16) throw ReadFailure{ReadReason::MetaCountPastRecord};
  budget_.Add(0, count * sizeof(QRectF));
  rects.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) rects.push_back(RectLAsRect(r));
  return rects;
}

void EnhancedReader::SelectClipRegion(ByteReader& r) {
  const std::uint32_t dataSize = r.U32();
  const std::uint32_t mode = r.U32();
  // Tested before the cast, so no other number becomes a RegionMode; the record is then dropped.
  if (mode < 1 || mode > 5) return;
  ClipRecord c{ClipOp::SelectRegion, static_cast<RegionMode>(mode)};
  c.Rects = RegionData(r.Sub(r.Position(), dataSize));
  c.DeviceUnits = true;
  Keep(std::move(c));
}

void EnhancedReader::RegionDraw(RegionOp op, ByteReader& r) {
  r.Skip(16);  // bounds
  const std::uint32_t dataSize = r.U32();
  RegionRecord g{op};
  // Invert and Paint carry neither brush nor size: their region data comes straight after its byte
  // count.
  if (op == RegionOp::Fill || op == RegionOp::Frame) {
    g.Brush = SelectableSlot(r);
  }
  if (op == RegionOp::Frame) {
    const double w = r.I32();
    // The width is read beforehand since constructor arguments may be evaluated in either order,
    // and the height comes second in the record.
    g.FrameSize = QSizeF(w, r.I32());
  }
  g.Rects = RegionData(r.Sub(r.Position(), dataSize));
  Keep(std::move(g));
}

}  // namespace metafile::enhanced
