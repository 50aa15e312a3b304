// The enhanced metafile reader: the header record, the walk over the
// records, the object slots, and the dispatch to each record family.
#include "formats/metafile/enhanced_reader_parts.h"

namespace metafile::enhanced {

void EnhancedReader::ReadHeader() {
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

void EnhancedReader::ReadRecords() {
  if (end_) return;
  auto find = [this](std::size_t position) -> std::optional<FoundRecord> {
    ByteReader head = file_.From(position);
    const std::uint32_t type = head.U32();
    const std::uint32_t size = head.U32();
    if (size < 8) throw ReadFailure{ReadReason::MetaRecordSize};
    ByteReader record = file_.Sub(position, size, ReadReason::MetaRecordPastEnd);
    record.Skip(8);
    if (type == EMR_EOF) return std::nullopt;
    return FoundRecord{type, record, position + size};
  };
  auto read = [this](std::uint32_t type, ByteReader& r) { Read(type, r); };
  auto keepPlace = [this](std::uint32_t type, ByteReader& r) { KeepPlace(type, r); };
  Walk(position_, file_.Size(), find, read, keepPlace);
}

// A create record that cannot be read still empties its slot: what the
// writer selects from it later is not the slot's earlier object.
void EnhancedReader::KeepPlace(std::uint32_t type, ByteReader& r) {
  switch (static_cast<EnhancedRecordType>(type)) {
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEPALETTE:
    case EMR_EXTCREATEFONTINDIRECTW: Keep(ObjectRecord{ObjectOp::Create, Slot(r), std::monostate{}}); return;
    default: return;
  }
}

// Slot 0 stands for the metafile itself.
std::uint32_t EnhancedReader::CheckedSlot(std::uint32_t index) const {
  if (index == 0 || index >= document_.ObjectSlots) throw ReadFailure{ReadReason::MetaObjectSlot};
  return index;
}

// A slot of the table, or a stock object.
std::uint32_t EnhancedReader::SelectableSlot(ByteReader& r) const {
  const std::uint32_t index = r.U32();
  return (index & ENHMETA_STOCK_OBJECT) ? index : CheckedSlot(index);
}

// Each family's records; a type that none of them knows (comments,
// extensions, records without a drawing effect here) is passed over.
void EnhancedReader::Read(std::uint32_t type, ByteReader& r) {
  const auto record = static_cast<EnhancedRecordType>(type);
  if (ReadShape(record, r) || ReadContext(record, r) || ReadObject(record, r) || ReadPathOrClip(record, r)) return;
  ReadTextOrPicture(record, r);
}

}  // namespace metafile::enhanced

namespace metafile {

Document ReadEnhancedMetafile(std::span<const std::uint8_t> bytes) {
  if (!IsEnhancedMetafile(bytes)) ThrowEditorFailure(ReadReason::EmfHeader, PictureKind::Metafile);
  Document document;
  document.Kind = Format::Enhanced;
  enhanced::EnhancedReader reader(bytes, document);
  reader.ReadHeader();
  reader.ReadRecords();
  return document;
}

}  // namespace metafile
