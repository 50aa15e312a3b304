// The enhanced metafile reader's parts: the reading helpers every record
// family uses, and the reader itself, whose parsers stand in one file per
// record family (enhanced_*.cpp), as the player's do.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/metafile/record_list.h"

namespace metafile::enhanced {

inline constexpr std::size_t kHeaderMinimum = 88;

inline QPointF PointL(ByteReader& r) {
  const double x = r.I32();
  return {x, static_cast<double>(r.I32())};
}
inline QPointF PointS(ByteReader& r) {
  const double x = r.I16();
  return {x, static_cast<double>(r.I16())};
}
// A rectangle as its two corners, in the file's order (left, top, right, bottom).
inline void RectL(ByteReader& r, std::vector<QPointF>& into) {
  into.push_back(PointL(r));
  into.push_back(PointL(r));
}
inline QRectF RectLAsRect(ByteReader& r) {
  const QPointF a = PointL(r), b = PointL(r);
  return QRectF(a, b);
}

// A float from the file that is used as a number: not a NaN or infinity.
inline double Real(ByteReader& r) {
  const float v = r.F32();
  if (!std::isfinite(v)) throw ReadFailure{ReadReason::MetaNotFinite};
  return v;
}

inline QTransform XForm(ByteReader& r) {
  const double m11 = Real(r), m12 = Real(r), m21 = Real(r), m22 = Real(r), dx = Real(r), dy = Real(r);
  return QTransform(m11, m12, m21, m22, dx, dy);
}

// A count from the file that must fit, element by element, in what is left.
inline std::size_t Count(ByteReader& r, std::size_t elementSize) {
  const std::uint32_t n = r.U32();
  if (n > r.Remaining() / elementSize) throw ReadFailure{ReadReason::MetaCountPastRecord};
  return n;
}

// Past this a source position lies outside any bitmap a record can hold.
inline constexpr double kMaxSourcePixel = 1 << 30;

class EnhancedReader : detail::RecordList {
 public:
  EnhancedReader(std::span<const std::uint8_t> bytes, Document& document)
      : RecordList(document, bytes.size()), file_(bytes) {}

  void ReadHeader();
  void ReadRecords();

 private:
  // An object table slot of a create or delete record.
  std::uint32_t Slot(ByteReader& r) { return CheckedSlot(r.U32()); }
  std::uint32_t CheckedSlot(std::uint32_t index) const;
  std::uint32_t SelectableSlot(ByteReader& r) const;
  void Read(std::uint32_t type, ByteReader& r);
  void KeepPlace(std::uint32_t type, ByteReader& r);
  // Each family's parser: true when it knows the record type.
  bool ReadShape(EnhancedRecordType type, ByteReader& r);
  bool ReadContext(EnhancedRecordType type, ByteReader& r);
  bool ReadObject(EnhancedRecordType type, ByteReader& r);
  bool ReadPathOrClip(EnhancedRecordType type, ByteReader& r);
  bool ReadTextOrPicture(EnhancedRecordType type, ByteReader& r);
  // Device context records (enhanced_objects.cpp).
  void Mapping(MappingOp op, ByteReader& r);
  void Scale(MappingOp op, ByteReader& r);
  void State(StateOp op, ByteReader& r) { Keep(StateRecord{op, static_cast<std::int64_t>(r.U32())}); }
  // Shapes (enhanced_shapes.cpp).
  void Point(ShapeKind kind, ByteReader& r);
  void Box(ShapeKind kind, ByteReader& r, int extraPoints);
  void Poly(ShapeKind kind, ByteReader& r, bool small);
  void PolyPoly(ShapeKind kind, ByteReader& r, bool small);
  void PolyDraw(ByteReader& r, bool small);
  // Paths, clipping and regions (enhanced_clipping.cpp).
  void ClipRect(ClipOp op, ByteReader& r);
  std::vector<QRectF> RegionData(ByteReader r);
  void SelectClipRegion(ByteReader& r);
  void RegionDraw(RegionOp op, ByteReader& r);
  // Objects (enhanced_objects.cpp).
  void CreatePen(ByteReader& r);
  void CreateExtPen(ByteReader& r);
  void CreateBrush(ByteReader& r);
  void CreatePatternBrush(ByteReader& r, bool monochrome);
  void CreatePalette(ByteReader& r);
  void CreateFont(ByteReader& r);
  // Text (enhanced_text.cpp).
  void Text(ByteReader& r, bool wide);
  void PolyText(ByteReader& r, bool wide);
  TextRecord EmrText(ByteReader& r, bool wide);
  void SmallText(ByteReader& r);
  // Pictures (enhanced_bitmaps.cpp). Where a record's picture lies: the
  // offsets and sizes of its information header and of its bits, four
  // fields in this order in every record that has one.
  struct PicturePlace {
    std::uint32_t OffBmi, CbBmi, OffBits, CbBits;
  };
  static PicturePlace ReadPicturePlace(ByteReader& r) {
    const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    return {offBmi, cbBmi, offBits, cbBits};
  }
  // The record's picture, or null when it has none (cbBmi 0); throws
  // ReadFailure for one that cannot be read.
  std::shared_ptr<const QImage> Bitmap(const ByteReader& r, const PicturePlace& place, bool alpha,
                                       bool paletteIndices = false, detail::Kept kept = detail::Kept::Colours) {
    if (place.CbBmi == 0) return nullptr;
    // Offsets count from the record's start; a bitmap outside it is a broken record.
    const ByteReader info = r.Sub(place.OffBmi, place.CbBmi);
    const ByteReader bits = r.Sub(place.OffBits, place.CbBits);
    return detail::ReadRecordBitmap(info.Bytes(), bits.Bytes(), alpha, budget_, paletteIndices, kept);
  }

  enum class BlitKind { Bit, Stretch, Mask };
  void Blit(ByteReader& r, BlitKind kind);
  void DeviceIndependentBits(ByteReader& r, bool stretch);
  void PlgBlt(ByteReader& r);
  void BlendedBlit(ByteReader& r, bool transparent);
  void Gradient(ByteReader& r);

  ByteReader file_;
  std::size_t position_ = 0;
  bool end_ = false;
};

}  // namespace metafile::enhanced
