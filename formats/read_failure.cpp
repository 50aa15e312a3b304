/*
 * Maps a ReadFault to a fixed literal for what(), or to an editor exception picked by fault first
 * and, for invalid content alone, by picture kind.
 */
#include "formats/read_failure.h"

#include "raster/bitmap.h"
#include "raster/exceptions.h"
#include "raster/messages.h"

const char* ReadFailure::what() const noexcept {
  switch (Fault) {
    case ReadFault::NotValid: return "the content is not valid";
    case ReadFault::EndsEarly: return "the bytes end before the content does";
    case ReadFault::TooLarge: return "the picture is beyond the size cap";
  }
  return "the file cannot be read";
}

void ThrowEditorFailure(ReadFault fault, PictureKind kind, std::int64_t width, std::int64_t height) {
  switch (fault) {
    case ReadFault::EndsEarly: throw EReadError(message::StreamReadError());
    // Only this fault uses width and height.
    case ReadFault::TooLarge: ThrowPictureTooLarge(width, height);
    case ReadFault::NotValid: break;
  }
  switch (kind) {
    case PictureKind::Icon: throw EInvalidGraphic(message::IconNotValid());
    case PictureKind::Metafile: throw EInvalidGraphic(message::MetafileNotValid());
    case PictureKind::Bitmap: break;
  }
  // Bitmap lands here, as would a value outside the enum, so the function never returns, as
  // [[noreturn]] requires.
  throw EInvalidGraphic(message::BitmapNotValid());
}
