// Why a file reader stopped, and the one mapping from those reasons to the
// editor's exceptions and messages.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>

#include "raster/exceptions.h"

// Why a reader stopped: content that no such file has, bytes that end
// before the content does, a picture beyond the size cap.
enum class ReadFault { NotValid, EndsEarly, TooLarge };

// Every check of the readers that can refuse a file, each with the fault it
// reports and a short text saying what it found (an X macro: one line per
// check gives the enumerator, its name and its text). The user sees only the
// fault's message; tests and picture-tool read the reason.
#define GRAFEDIT_READ_REASONS(X)                                                                            \
  X(BytesEnd, EndsEarly, "a field lies past the end of its bytes")                                          \
  /* Bitmap files */                                                                                        \
  X(BmpEmpty, EndsEarly, "the file is empty")                                                               \
  X(BmpSignature, NotValid, "the file does not begin with BM")                                              \
  X(BmpFileHeaderCut, EndsEarly, "the file ends inside its file header")                                    \
  X(BmpRowsPastFileEnd, EndsEarly, "the rows start past the end of the file")                               \
  X(BmpPixelBlockPastEnd, EndsEarly, "the pixel block size passes the file and the rows")                   \
  X(BmpFileSizePastEnd, EndsEarly, "the file size field passes the file and its content")                   \
  X(BmpNoMemoryForCopy, TooLarge, "no memory for the copy a run-length file is saved from")                 \
  /* Device-independent bitmaps: bitmap files, icons, metafile records */                                   \
  X(DibHeaderSize, NotValid, "the header size is none a bitmap header has")                                 \
  X(DibHeaderCut, EndsEarly, "the bytes end inside the information header")                                 \
  X(DibDensity, NotValid, "a density beyond 1,000,000 pixels per metre")                                    \
  X(DibPlanes, NotValid, "the plane count is not 1")                                                        \
  X(DibWidth, NotValid, "the width is not positive")                                                        \
  X(DibHeightZero, NotValid, "the height is 0")                                                             \
  X(DibHeightRange, NotValid, "the height -2147483648 has no positive row count")                           \
  X(DibDepth, NotValid, "a depth this header kind does not have")                                           \
  X(DibTwoDimensionalCoding, NotValid, "Huffman or 24-bit run-length coding of the two-dimensional header") \
  X(DibRunLengthDepth, NotValid, "a run-length coding for another depth")                                   \
  X(DibRunLengthTopDown, NotValid, "run-length rows stored top-down")                                       \
  X(DibMasksDepth, NotValid, "colour masks on a depth other than 16 or 32 bits")                            \
  X(DibEmbeddedPicture, NotValid, "a JPEG or PNG picture inside the bitmap")                                \
  X(DibCompression, NotValid, "a compression no bitmap has")                                                \
  X(DibMasksCut, EndsEarly, "the bytes end inside the colour masks")                                        \
  X(DibMaskGap, NotValid, "a colour mask whose bits are not one run")                                       \
  X(DibMaskOutsidePixel, NotValid, "a colour mask beyond the pixel's bits")                                 \
  X(DibMasksOverlap, NotValid, "colour masks that share bits")                                              \
  X(DibMaskMissing, NotValid, "no bits for red, green or blue")                                             \
  X(DibColourCount, NotValid, "a colour count beyond 65,536")                                               \
  X(DibRowsInsideHeader, NotValid, "the rows start inside the headers")                                     \
  X(DibColourTableCut, EndsEarly, "the bytes end inside the colour table")                                  \
  X(DibRunLengthPastEnd, EndsEarly, "the run-length stream's length passes the bytes")                      \
  X(DibRowsCut, EndsEarly, "the bytes end before the last row")                                             \
  X(DibBeyondSizeCap, TooLarge, "the picture is beyond the size cap")                                       \
  X(DibNoMemoryForRows, TooLarge, "no memory for the rows")                                                 \
  X(DibRunLengthOutside, NotValid, "a run-length literal or delta leaves the picture")                      \
  X(DibIndexPastTable, NotValid, "a pixel names an entry past the colour table")                            \
  X(DibMaskedHeight, NotValid, "a height that leaves no row for the mask")                                  \
  X(DibMaskedRunLength, NotValid, "run-length colour rows before a mask")                                   \
  X(DibRowsPastEnd, EndsEarly, "the rows start past the end of the bytes")                                  \
  /* Icons */                                                                                               \
  X(IconReserved, NotValid, "the directory's reserved word is not 0")                                       \
  X(IconType, NotValid, "the directory is not an icon's")                                                   \
  X(IconNoImages, NotValid, "the directory lists no image")                                                 \
  X(IconDirectoryCut, EndsEarly, "the file ends inside the directory")                                      \
  X(IconImageOutsideFile, NotValid, "the chosen image lies outside the file")                               \
  X(IconImageNotHeld, NotValid, "never: a PNG image is known by its signature, held")                       \
  X(IconPngChunkCut, NotValid, "a PNG chunk passes the end of the file")                                    \
  X(IconPngSize, NotValid, "the PNG image gives no size")                                                   \
  X(IconPngBeyondSizeCap, TooLarge, "the PNG image is beyond the size cap")                                 \
  X(IconPngUndecodable, NotValid, "the PNG reader refused the image")                                       \
  /* Metafiles: the header fails the file, a record ends the list there */                                  \
  X(EmfHeader, NotValid, "no enhanced metafile header")                                                     \
  X(EmfHeaderRecordSize, NotValid, "a header record whose size cannot be walked past")                      \
  X(WmfPlaceableHeader, NotValid, "no placeable header with its checksum")                                  \
  X(WmfHeaderCut, NotValid, "the file ends inside the metafile header")                                     \
  X(WmfHeaderType, NotValid, "a metafile header of another type or size")                                   \
  X(MetaRecordSize, NotValid, "a record smaller than its type and size")                                    \
  X(MetaRecordPastEnd, EndsEarly, "a record's size passes the end of the file")                             \
  X(MetaStringOutsideRecord, EndsEarly, "a text string lies outside its record")                            \
  X(MetaNotFinite, NotValid, "a number that is not finite")                                                 \
  X(MetaCountPastRecord, EndsEarly, "a count of points, entries or characters passes the record's end")     \
  X(MetaFigureCounts, NotValid, "the figures' point counts do not add up to the total or do not fit")       \
  X(MetaObjectSlot, NotValid, "an object slot outside the object table")                                    \
  X(MetaObjectTableFull, NotValid, "more objects than the header announced")                                \
  X(MetaRegionHeader, NotValid, "a region header shorter than 32 bytes")                                    \
  X(MetaRegionEdges, NotValid, "odd or too many edges: never told, the region draws nothing")               \
  X(MetaTextLength, NotValid, "a negative text length")                                                     \
  X(MetaGradientVertex, NotValid, "a gradient names a vertex it does not have")                             \
  X(MetaPictureUndecodable, NotValid, "a JPEG or PNG picture its decoder refused")                          \
  X(MetaDeviceBitmap, NotValid, "a device-dependent bitmap of a size, depth or row length none has")        \
  X(MetaBeyondBudget, TooLarge, "the records pass the document's budget")                                   \
  /* Open's reading of a picture file, before and around the readers */                                     \
  X(MetafileHeader, NotValid, "neither an enhanced metafile header nor a placeable one")                    \
  X(MetafileBeyondRecordCap, TooLarge, "a metafile larger than its records may hold")                       \
  X(FileBeyondReadCap, TooLarge, "the reader needs more bytes than any picture file has")                   \
  X(FileNoMemory, TooLarge, "no memory for the file's bytes")                                               \
  X(FileReadFailed, EndsEarly, "the system failed to read the file")

enum class ReadReason : std::uint8_t {
#define GRAFEDIT_READ_REASON_ENUMERATOR(name, fault, text) name,
  GRAFEDIT_READ_REASONS(GRAFEDIT_READ_REASON_ENUMERATOR)
#undef GRAFEDIT_READ_REASON_ENUMERATOR
};

// The fault a check reports, its enumerator's name ("DibDepth") and its text.
ReadFault FaultOf(ReadReason reason);
const char* ReasonName(ReadReason reason);
const char* ReasonText(ReadReason reason);

// Thrown inside the readers; each reader's entry point turns it into one of
// the editor's exceptions with ThrowEditorFailure. One that escapes still
// tells its fault through what(). A reader that takes another reader's
// failure as a fault of its own (an icon's image that ends inside its
// bytes is not valid) keeps the reason.
class ReadFailure : public std::exception {
 public:
  explicit ReadFailure(ReadReason reason) : Fault(FaultOf(reason)), Reason(reason) {}
  ReadFailure(ReadFault fault, ReadReason reason) : Fault(fault), Reason(reason) {}
  const char* what() const noexcept override;

  ReadFault Fault;
  ReadReason Reason;
};

// The reason beside an editor's exception that a reader threw.
class ReadReasonCarrier {
 public:
  explicit ReadReasonCarrier(ReadReason reason) : Reason(reason) {}
  virtual ~ReadReasonCarrier() = default;
  ReadReason Reason;
};

// The editor's exception E with the reason riding along: caught as E, it is
// the same failure with the same message.
template <typename E>
class ReasonedFailure final : public E, public ReadReasonCarrier {
 public:
  ReasonedFailure(QString message, ReadReason reason) : E(std::move(message)), ReadReasonCarrier(reason) {}
};

// The reason of an exception a reader threw; nothing for any other.
std::optional<ReadReason> ReasonOf(const std::exception& failure);

// The picture kinds whose readers fail with a ReadFault: each has its own
// "not valid" message.
enum class PictureKind { Bitmap, Icon, Metafile };

// Throws the editor's exception for a failure, its reason kept: EInvalidGraphic
// "Bitmap image is not valid" (or the icon's, the metafile's), EReadError
// "Stream read error", EOutOfMemory "Not enough memory for a picture of width
// x height pixels", or the size cap's message for a picture beyond it.
[[noreturn]] void ThrowEditorFailure(const ReadFailure& failure, PictureKind kind, std::int64_t width = 0,
                                     std::int64_t height = 0);
// The same for a reason with its own fault.
[[noreturn]] inline void ThrowEditorFailure(ReadReason reason, PictureKind kind, std::int64_t width = 0,
                                            std::int64_t height = 0) {
  ThrowEditorFailure(ReadFailure{reason}, kind, width, height);
}
