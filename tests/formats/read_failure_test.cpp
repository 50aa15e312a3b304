// The one mapping from a reader's faults to the editor's exceptions, and a
// fault that escapes every reader still telling why.
#include <gtest/gtest.h>

#include <exception>
#include <functional>

#include "formats/read_failure.h"
#include "raster/exceptions.h"

namespace {

// One row of the mapping table. Size is not a field, because each row is thrown with 70000 x 3 and
// only the TooLarge message shows it.
struct Mapped {
  ReadFault Fault;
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
      {ReadFault::NotValid, PictureKind::Bitmap, "Bitmap image is not valid", Is<EInvalidGraphic>},
      {ReadFault::NotValid, PictureKind::Icon, "Icon image is not valid", Is<EInvalidGraphic>},
      {ReadFault::NotValid, PictureKind::Metafile, "Metafile is not valid", Is<EInvalidGraphic>},
      {ReadFault::EndsEarly, PictureKind::Bitmap, "Stream read error", Is<EReadError>},
      {ReadFault::EndsEarly, PictureKind::Icon, "Stream read error", Is<EReadError>},
      {ReadFault::TooLarge, PictureKind::Icon, "Not enough memory for a picture of 70000 x 3 pixels",
       Is<EOutOfMemory>},
  };
  for (const Mapped& c : cases) {
    try {
      ThrowEditorFailure(c.Fault, c.Kind, 70000, 3);
      // Reached only if the call returns normally. Without it, a row that throws nothing would
      // skip both checks and pass.
      ADD_FAILURE() << c.Message << ": nothing thrown";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
      EXPECT_TRUE(c.IsExpectedType(e)) << c.Message;
    }
  }
}

TEST(ReadFailure, AnEscapedFailureTellsItsReason) {
  try {
    throw ReadFailure(ReadFault::EndsEarly);
  } catch (const std::exception& e) {
    // The catch takes the standard base class, so what() must carry the reason by itself.
    EXPECT_STREQ(e.what(), "the bytes end before the content does");
  }
}

}  // namespace
