// The enhanced metafile's text records, and the dispatch of the text and
// picture records.
#include "formats/metafile/enhanced_reader_parts.h"

namespace metafile::enhanced {

bool EnhancedReader::ReadTextOrPicture(EnhancedRecordType type, ByteReader& r) {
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

void EnhancedReader::Text(ByteReader& r, bool wide) {
  r.Skip(16);  // bounds
  r.Skip(12);  // graphics mode and the scales of the compatible mode
  Keep(EmrText(r, wide));
}

// PolyTextOut: texts laid out as ExtTextOut's, one after another.
void EnhancedReader::PolyText(ByteReader& r, bool wide) {
  r.Skip(16);  // bounds
  r.Skip(12);  // graphics mode and the scales of the compatible mode
  const std::size_t strings = Count(r, 36);
  for (std::size_t i = 0; i < strings; ++i) Keep(EmrText(r, wide));
}

// One text: its reference point, characters, options, rectangle and
// spacing array, whose offsets count from the record's start.
TextRecord EnhancedReader::EmrText(ByteReader& r, bool wide) {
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
  ByteReader string = r.Sub(offString, std::uint64_t{chars} * unit, ReadReason::MetaStringOutsideRecord);
  const std::size_t perChar = (t.Options & ETO_PDY) ? 2 : 1;
  const bool spaced = offDx != 0 && chars > 0;
  budget_.Add(0, std::size_t{chars} * (sizeof(QChar) + (spaced ? sizeof(double) : 0)));
  t.Text.reserve(chars);
  for (std::uint32_t i = 0; i < chars; ++i) {
    // Eight-bit text is taken as Latin-1, the first page of the system's
    // own code pages.
    t.Text.append(wide ? QChar(static_cast<char16_t>(string.U16())) : QChar(string.U8()));
  }
  if (spaced) {
    ByteReader dx = r.Sub(offDx, std::uint64_t{chars} * perChar * 4);
    t.Advances.reserve(chars);
    for (std::uint32_t i = 0; i < chars; ++i) {
      t.Advances.push_back(dx.I32());
      if (perChar == 2) dx.Skip(4);
    }
  }
  return t;
}

// The short text record: no spacing array, eight-bit characters when it
// says so.
void EnhancedReader::SmallText(ByteReader& r) {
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
  budget_.Add(0, std::size_t{chars} * sizeof(QChar));
  t.Text.reserve(chars);
  for (std::uint32_t i = 0; i < chars; ++i) t.Text.append(wide ? QChar(static_cast<char16_t>(r.U16())) : QChar(r.U8()));
  Keep(std::move(t));
}

}  // namespace metafile::enhanced
