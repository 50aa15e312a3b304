// The enhanced metafile's object records (pens, brushes, palettes, fonts)
// and its device context records (mapping, transforms, saved states, modes).
#include "formats/metafile/enhanced_reader_parts.h"

namespace metafile::enhanced {

// Mapping, transforms, saved states and modes.
bool EnhancedReader::ReadContext(EnhancedRecordType type, ByteReader& r) {
  // As in the other families, true means the type was recognised, not that a record was kept: a
  // transform of unknown mode is still handled here.
  switch (type) {
    case EMR_SETWINDOWEXTEX: Mapping(MappingOp::WindowExt, r); return true;
    case EMR_SETWINDOWORGEX: Mapping(MappingOp::WindowOrg, r); return true;
    case EMR_SETVIEWPORTEXTEX: Mapping(MappingOp::ViewportExt, r); return true;
    case EMR_SETVIEWPORTORGEX: Mapping(MappingOp::ViewportOrg, r); return true;
    case EMR_SCALEVIEWPORTEXTEX: Scale(MappingOp::ScaleViewportExt, r); return true;
    case EMR_SCALEWINDOWEXTEX: Scale(MappingOp::ScaleWindowExt, r); return true;
    // The mode shares the numeric field that holds coordinates elsewhere; a double holds each
    // 32-bit value exactly.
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

bool EnhancedReader::ReadObject(EnhancedRecordType type, ByteReader& r) {
  switch (type) {
    // A pen, brush, font or palette slot, or a stock object.
    case EMR_SELECTOBJECT:
    case EMR_SELECTPALETTE: Keep(ObjectRecord{ObjectOp::Select, SelectableSlot(r)}); return true;
    // Read through Slot, not SelectableSlot, which is the one that lets a stock object's index
    // through.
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

void EnhancedReader::Mapping(MappingOp op, ByteReader& r) {
  const QPointF p = PointL(r);
  // Origins and extents are kept as read, zero extents included; nothing is computed from them
  // here.
  Keep(MappingRecord{op, p.x(), p.y()});
}

void EnhancedReader::Scale(MappingOp op, ByteReader& r) {
  // Each axis gives its numerator and then its denominator. The declarations run left to right, so
  // their order here is the order in the record.
  const double xNum = r.I32(), xDenom = r.I32(), yNum = r.I32(), yDenom = r.I32();
  Keep(MappingRecord{op, xNum, xDenom, yNum, yDenom});
}

void EnhancedReader::CreatePen(ByteReader& r) {
  // The slot comes first in each create record. KeepPlace relies on that to empty the slot when
  // the rest cannot be read.
  const std::uint32_t slot = Slot(r);
  Pen pen;
  pen.Style = r.U32();
  pen.Width = r.I32();
  r.Skip(4);  // the unused height of the width
  pen.Colour = r.U32();
  Keep(ObjectRecord{ObjectOp::Create, slot, pen});
}

void EnhancedReader::CreateExtPen(ByteReader& r) {
  const std::uint32_t slot = Slot(r);
  r.Skip(16);  // a pattern picture for the pen is not used
  Pen pen;
  pen.Style = r.U32();
  // Unsigned here, where CreatePen reads a signed width.
  pen.Width = r.U32();
  const std::uint32_t brushStyle = r.U32();
  pen.Colour = r.U32();
  r.Skip(4);  // hatch
  const std::size_t entries = Count(r, 4);
  // The system makes user styles of at most 16 entries; a longer one,
  // which it would not create, is drawn as a solid line.
  if ((pen.Style & PS_STYLE_MASK) == PS_USERSTYLE && entries <= 16) {
    // A user style of 17 entries skips this loop: Dashes stays empty while Style still says
    // PS_USERSTYLE, so the two have to be looked at together.
    for (std::size_t i = 0; i < entries; ++i) pen.Dashes.push_back(r.U32());
  }
  // A hollow brush makes no line.
  if (brushStyle == BS_NULL) pen.Style = (pen.Style & ~std::uint32_t{PS_STYLE_MASK}) | PS_NULL;
  Keep(ObjectRecord{ObjectOp::Create, slot, pen});
}

void EnhancedReader::CreateBrush(ByteReader& r) {
  const std::uint32_t slot = Slot(r);
  Brush brush;
  brush.Style = r.U32();
  brush.Colour = r.U32();
  brush.Hatch = r.U32();
  Keep(ObjectRecord{ObjectOp::Create, slot, brush});
}

void EnhancedReader::CreatePatternBrush(ByteReader& r, bool monochrome) {
  const std::uint32_t slot = Slot(r);
  // A two-colour brush takes the text and background colours, whatever its table says.
  const bool paletteIndices = r.U32() == DIB_PAL_COLORS && !monochrome;
  // The usage word before this is read on the left of the &&, so it is consumed for a monochrome
  // brush too. With the operands swapped, that brush would read its picture's place four bytes
  // early.
  const PicturePlace place = ReadPicturePlace(r);
  auto pattern = Bitmap(r, place, false, paletteIndices, detail::Kept::PatternIndices);
  // The blits can go without a picture, but a brush cannot. Throwing, rather than returning, lets
  // KeepPlace empty the slot, so that a later select does not find the earlier object there. It
  // also has to come before the pattern is moved from.
  if (!pattern) throw ReadFailure{ReadReason::DibHeaderCut};  // a pattern brush without its picture
  Brush brush = detail::PatternBrush(std::move(pattern), monochrome);
  // Set after PatternBrush, which returns a whole new brush and is not told about the indices.
  brush.PaletteIndices = paletteIndices;
  Keep(ObjectRecord{ObjectOp::Create, slot, brush});
}

void EnhancedReader::CreatePalette(ByteReader& r) {
  const std::uint32_t slot = Slot(r);
  r.Skip(2);  // version
  const std::uint16_t count = r.U16();
  // Four bytes an entry: with 10 bytes left, a count of 3 fails. Checked before the budget is
  // charged and the list reserved, so a false count costs no memory.
  if (count > r.Remaining() / 4) throw ReadFailure{ReadReason::MetaCountPastRecord};
  budget_.Add(0, count * sizeof(TColor));
  Palette palette;
  palette.Entries.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint32_t entry = r.U32();
    // Keeps the three colour bytes and drops the top one, which is no part of the colour:
    // 0x04FF8000 becomes 0xFF8000.
    palette.Entries.push_back(entry & 0xFFFFFF);
  }
  Keep(ObjectRecord{ObjectOp::Create, slot, palette});
}

void EnhancedReader::CreateFont(ByteReader& r) {
  const std::uint32_t slot = Slot(r);
  Font font;
  font.Height = r.I32();
  font.Width = r.I32();
  font.Escapement = r.I32();
  r.Skip(4);  // orientation
  font.Weight = r.I32();
  // Moves the reader on past the style fields, so that the face name is next; it has to stay
  // between the weight and the name.
  detail::ReadFontStyle(r, font);
  // At most 64 bytes, or 32 UTF-16 units. A record cut short gives what it has, less an odd last
  // byte: 7 bytes left give 6, three units.
  const auto face = r.Take(std::min<std::size_t>(64, r.Remaining() & ~std::size_t{1}));
  for (std::size_t i = 0; i + 1 < face.size(); i += 2) {
    // Low byte first: 0x41 then 0x00 make 0x0041, the letter A.
    const char16_t c = static_cast<char16_t>(face[i] | (face[i + 1] << 8));
    // The name ends at the first zero unit, and what follows it in the field is ignored. A name
    // that fills the field has no zero and ends with the bytes taken.
    if (c == 0) break;
    font.Face.append(QChar(c));
  }
  Keep(ObjectRecord{ObjectOp::Create, slot, font});
}

}  // namespace metafile::enhanced
