/*
 * Turns a reader's reason for stopping into a fault and texts, then into an editor exception. One
 * table built from the header's reason list answers the lookups, and a ReadFailure made from a
 * reason alone takes its fault there. ThrowEditorFailure attaches the reason to what it throws, so
 * ReasonOf finds it before and after that conversion.
 */
#include "formats/read_failure.h"

#include "raster/bitmap.h"
#include "raster/messages.h"

namespace {

struct ReasonEntry {
  ReadFault Fault;
  const char* Name;
  const char* Text;
};

// Expanded from the same list as ReadReason, so row order equals enumerator value: BytesEnd is row
// 0, BmpEmpty row 1.
constexpr ReasonEntry kReasons[] = {
#define GRAFEDIT_READ_REASON_ENTRY(name, fault, text) {ReadFault::fault, #name, text},
    GRAFEDIT_READ_REASONS(GRAFEDIT_READ_REASON_ENTRY)
#undef GRAFEDIT_READ_REASON_ENTRY
};

// Unchecked index: reason must be one of the enumerators.
const ReasonEntry& EntryOf(ReadReason reason) { return kReasons[static_cast<std::size_t>(reason)]; }

}  // namespace

ReadFault FaultOf(ReadReason reason) { return EntryOf(reason).Fault; }
const char* ReasonName(ReadReason reason) { return EntryOf(reason).Name; }
const char* ReasonText(ReadReason reason) { return EntryOf(reason).Text; }

const char* ReadFailure::what() const noexcept {
  switch (Fault) {
    case ReadFault::NotValid: return "the content is not valid";
    case ReadFault::EndsEarly: return "the bytes end before the content does";
    case ReadFault::TooLarge: return "the picture is beyond the size cap";
  }
  return "the file cannot be read";
}

std::optional<ReadReason> ReasonOf(const std::exception& failure) {
  // A cross-cast: the carrier does not derive from std::exception, only ReasonedFailure joins the
  // two.
  if (const auto* carrier = dynamic_cast<const ReadReasonCarrier*>(&failure)) return carrier->Reason;
  if (const auto* inside = dynamic_cast<const ReadFailure*>(&failure)) return inside->Reason;
  return std::nullopt;
}

void ThrowEditorFailure(const ReadFailure& failure, PictureKind kind, std::int64_t width, std::int64_t height) {
  const ReadReason reason = failure.Reason;
  // Goes by the failure's own fault, which may differ from the table's: DibRowsCut rethrown as
  // NotValid gets the kind's message, not the stream error.
  switch (failure.Fault) {
    case ReadFault::EndsEarly: throw ReasonedFailure<EReadError>(message::StreamReadError(), reason);
    case ReadFault::TooLarge:
      // The header's size is refused by the editor's own limit before any
      // memory is asked for; every other reason of the kind is memory that
      // could not be had.
      if (reason == ReadReason::DibBeyondSizeCap) {
        throw ReasonedFailure<EOutOfMemory>(SizeCapMessage(width, height), reason);
      }
      throw ReasonedFailure<EOutOfMemory>(message::PictureTooLarge(width, height), reason);
    case ReadFault::NotValid: break;
  }
  switch (kind) {
    case PictureKind::Icon: throw ReasonedFailure<EInvalidGraphic>(message::IconNotValid(), reason);
    case PictureKind::Metafile: throw ReasonedFailure<EInvalidGraphic>(message::MetafileNotValid(), reason);
    case PictureKind::Bitmap: break;
  }
  throw ReasonedFailure<EInvalidGraphic>(message::BitmapNotValid(), reason);
}
