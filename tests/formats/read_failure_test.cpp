// The one mapping from a reader's faults to the editor's exceptions, the
// reason riding along, and a fault that escapes every reader still telling
// why.
#include <gtest/gtest.h>

#include <exception>
#include <functional>

#include "formats/read_failure.h"
#include "raster/exceptions.h"

namespace {

struct Mapped {
  ReadFailure Failure;
  PictureKind Kind;
  const char* Message;
  std::function<bool(const Exception&)> IsExpectedType;
};

// Casting a pointer gives null on a mismatch instead of throwing std::bad_cast. A class derived
// from T also passes, so this accepts a kind of exception, not one exact class.
template <typename T>
bool Is(const Exception& e) {
  return dynamic_cast<const T*>(&e) != nullptr;
}

TEST(ReadFailure, EachFaultBecomesTheEditorsExceptionForTheKind) {
  const Mapped cases[] = {
      {ReadFailure{ReadReason::DibDepth}, PictureKind::Bitmap, "Bitmap image is not valid", Is<EInvalidGraphic>},
      {ReadFailure{ReadReason::IconType}, PictureKind::Icon, "Icon image is not valid", Is<EInvalidGraphic>},
      {ReadFailure{ReadReason::EmfHeader}, PictureKind::Metafile, "Metafile is not valid", Is<EInvalidGraphic>},
      {ReadFailure{ReadReason::DibRowsCut}, PictureKind::Bitmap, "Stream read error", Is<EReadError>},
      {ReadFailure{ReadReason::IconDirectoryCut}, PictureKind::Icon, "Stream read error", Is<EReadError>},
      // The editor's own limit says so; memory that could not be had says that.
      {ReadFailure{ReadReason::DibBeyondSizeCap}, PictureKind::Icon,
       "A picture of 70000 x 3 pixels is larger than the editor's limit of 1 GiB", Is<EOutOfMemory>},
      {ReadFailure{ReadReason::DibNoMemoryForRows}, PictureKind::Bitmap,
       "Not enough memory for a picture of 70000 x 3 pixels", Is<EOutOfMemory>},
      // A fault taken as another keeps its reason: an icon's image cut short.
      {ReadFailure{ReadFault::NotValid, ReadReason::DibRowsCut}, PictureKind::Icon, "Icon image is not valid",
       Is<EInvalidGraphic>},
  };
  for (const Mapped& c : cases) {
    try {
      ThrowEditorFailure(c.Failure, c.Kind, 70000, 3);
      ADD_FAILURE() << c.Message << ": nothing thrown";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
      EXPECT_TRUE(c.IsExpectedType(e)) << c.Message;
      EXPECT_EQ(ReasonOf(e), c.Failure.Reason) << c.Message;
    }
  }
}

TEST(ReadFailure, AnEscapedFailureTellsItsReason) {
  try {
    throw ReadFailure(ReadReason::BytesEnd);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "the bytes end before the content does");
    EXPECT_EQ(ReasonOf(e), ReadReason::BytesEnd);
  }
}

TEST(ReadFailure, AnExceptionNoReaderThrewHasNoReason) {
  EXPECT_EQ(ReasonOf(EInvalidGraphic(QStringLiteral("Bitmap image is not valid"))), std::nullopt);
}

}  // namespace
