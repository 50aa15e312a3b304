// Why a file reader stopped, and the one mapping from those reasons to the
// editor's exceptions and messages.
#pragma once

#include <cstdint>
#include <exception>

// Why a reader stopped: content that no such file has, bytes that end
// before the content does, a picture beyond the size cap.
enum class ReadFault { NotValid, EndsEarly, TooLarge };

// Thrown inside the readers; each reader's entry point turns it into one of
// the editor's exceptions with ThrowEditorFailure. One that escapes still
// tells its reason through what().
class ReadFailure : public std::exception {
 public:
  explicit ReadFailure(ReadFault fault) : Fault(fault) {}
  const char* what() const noexcept override;

  ReadFault Fault;
};

// The picture kinds whose readers fail with a ReadFault: each has its own
// "not valid" message.
enum class PictureKind { Bitmap, Icon, Metafile };

// Throws the editor's exception for a fault: EInvalidGraphic "Bitmap image
// is not valid" (or the icon's, the metafile's), EReadError "Stream read
// error", EOutOfMemory "Not enough memory for a picture of width x height
// pixels".
[[noreturn]] void ThrowEditorFailure(ReadFault fault, PictureKind kind, std::int64_t width = 0,
                                     std::int64_t height = 0);
