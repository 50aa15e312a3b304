// Bitmap files the reader refuses, each for the check it names, built byte
// by byte here: the editor's message and the reason, the bitmap left as it
// was, and memory the system refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>

#include "formats/bmp_codec.h"
#include "raster/bitmap.h"
#include "raster/exceptions.h"
#include "tests/formats/bmp_builder.h"
#include "tests/support/address_space.h"
#include "tests/support/bytes.h"
#include "tests/support/read_reason.h"

namespace {

constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);

// Reads a run-length file of 64 MiB with room for 32 MiB more address
// space, too little for the copy of it that Save writes back while the
// picture is unchanged; ends the process with status 0 and the failure's
// reason on standard error when it fails with EOutOfMemory.
[[noreturn]] void ReadRunLengthWithoutRoomForItsCopy() {
  Bytes stream(std::size_t{64} << 20, 0);
  // Each pair of zeros is an end of line. The stream's length is even, so its last two bytes form
  // the pair 0, 1, which ends the picture.
  stream[stream.size() - 1] = 1;  // the end of the picture, after lines that end at once
  // Built before the limit is set, so the file's own 64 MiB does not count against the room left.
  const Bytes file = RunLength(8, std::move(stream)).Build();
  TBitmap bitmap;
  // Status 2 means the limit could not be set, which keeps that apart from a read that went wrong.
  if (!LimitAddressSpace(std::uint64_t{32} << 20)) std::_Exit(2);
  try {
    ReadBmp(file, bitmap);
  } catch (const EOutOfMemory& e) {
    std::fprintf(stderr, "%s: %s\n", e.what(), ReasonNameOf(e).c_str());
    std::_Exit(0);
  } catch (...) {
  }
  // Reached when the read succeeds or throws something else; either way the status differs from
  // the one the test expects.
  std::_Exit(1);
}

TEST(BmpReadDeathTest, NoMemoryForTheCopyOfARunLengthFileSaysSo) {
  if (kUnderSanitizer) GTEST_SKIP() << "a sanitizer's own mappings need more address space than the limit leaves";
  if (!AddressSpaceLimitHolds()) GTEST_SKIP() << "this system does not hold the process to an address-space limit";
  // This style runs the test program afresh for the child instead of going on from a fork, so
  // memory the parent already holds does not blur the limit. The limit itself applies to the child
  // alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The text is matched against what the child printed on standard error. The 4 x 3 is the size
  // RunLength gives its picture, however long the stream is.
  EXPECT_EXIT(ReadRunLengthWithoutRoomForItsCopy(), ::testing::ExitedWithCode(0),
              "Not enough memory for a picture of 4 x 3 pixels: BmpNoMemoryForCopy");
}

// One value for each exception type: EInvalidGraphic, EReadError and EOutOfMemory, in this order.
enum class Failure { NotValid, EndsEarly, TooLarge };

struct FailureCase {
  const char* name;
  // Returns finished bytes and not a builder, so a case can also damage or cut the file after it
  // is built.
  std::function<Bytes()> make;
  Failure failure;
  ReadReason reason;  // the check that refuses it
};

// Starts from a picture of 2 x 1 at 24 bits, whose single row takes 6 bytes and 2 of padding, and
// applies the change before building. A case should break one rule at a time, because the reader
// stops at the check that refuses the file and that reason is compared.
Bytes Spoilt(const std::function<void(BmpBuilder&)>& spoil) {
  BmpBuilder b;
  b.pixels.assign(8, 0);
  spoil(b);
  return b.Build();
}

TEST(BmpRead, FailuresGiveTheEditorsMessages) {
  const FailureCase cases[] = {
      {"signature BA",
       [] {
         Bytes f = Spoilt([](BmpBuilder&) {});
         f[1] = 'A';
         return f;
       },
       Failure::NotValid, ReadReason::BmpSignature},
      {"a single byte that is not B", [] { return Bytes{'X'}; }, Failure::NotValid, ReadReason::BmpSignature},
      {"header size 66", [] { return Spoilt([](BmpBuilder& b) { b.headerSize = 66; }); }, Failure::NotValid,
       ReadReason::DibHeaderSize},
      {"two planes", [] { return Spoilt([](BmpBuilder& b) { b.planes = 2; }); }, Failure::NotValid,
       ReadReason::DibPlanes},
      {"3 bits per pixel", [] { return Spoilt([](BmpBuilder& b) { b.bits = 3; }); }, Failure::NotValid,
       ReadReason::DibDepth},
      {"64 bits per pixel", [] { return Spoilt([](BmpBuilder& b) { b.bits = 64; }); }, Failure::NotValid,
       ReadReason::DibDepth},
      {"16 bits in a core header",
       [] {
         // 16 bits is a valid depth under the longer headers; it is the 12-byte header that rules
         // it out.
         return Spoilt([](BmpBuilder& b) {
           b.headerSize = 12;
           b.bits = 16;
         });
       },
       Failure::NotValid, ReadReason::DibDepth},
      {"negative width", [] { return Spoilt([](BmpBuilder& b) { b.width = -2; }); }, Failure::NotValid,
       ReadReason::DibWidth},
      {"zero width", [] { return Spoilt([](BmpBuilder& b) { b.width = 0; }); }, Failure::NotValid,
       ReadReason::DibWidth},
      {"zero height", [] { return Spoilt([](BmpBuilder& b) { b.height = 0; }); }, Failure::NotValid,
       ReadReason::DibHeightZero},
      {"height INT32_MIN", [] { return Spoilt([](BmpBuilder& b) { b.height = INT32_MIN; }); }, Failure::NotValid,
       ReadReason::DibHeightRange},
      {"JPEG inside", [] { return Spoilt([](BmpBuilder& b) { b.compression = 4; }); }, Failure::NotValid,
       ReadReason::DibEmbeddedPicture},
      {"PNG inside", [] { return Spoilt([](BmpBuilder& b) { b.compression = 5; }); }, Failure::NotValid,
       ReadReason::DibEmbeddedPicture},
      {"unknown compression 11", [] { return Spoilt([](BmpBuilder& b) { b.compression = 11; }); }, Failure::NotValid,
       ReadReason::DibCompression},
      {"Huffman in the 64-byte header",
       [] {
         // Compression 3 means channel masks after a 40-byte header, but Huffman coding under the
         // 64-byte one, so the header size decides how the number is read.
         return Spoilt([](BmpBuilder& b) {
           b.headerSize = 64;
           b.bits = 1;
           b.compression = 3;
         });
       },
       Failure::NotValid, ReadReason::DibTwoDimensionalCoding},
      {"8-bit run length on 4 bits",
       [] {
         // Compression 1 is the 8-bit run length, so the depth has to be 8.
         return Spoilt([](BmpBuilder& b) {
           b.bits = 4;
           b.compression = 1;
         });
       },
       Failure::NotValid, ReadReason::DibRunLengthDepth},
      {"run length top-down",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.bits = 8;
           b.compression = 1;
           b.height = -1;
         });
       },
       Failure::NotValid, ReadReason::DibRunLengthTopDown},
      {"masks on 24 bits",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.compression = 3;
           b.masks = {0xFF0000, 0xFF00, 0xFF};
         });
       },
       Failure::NotValid, ReadReason::DibMasksDepth},
      {"overlapping masks",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.bits = 16;
           b.compression = 3;
           // 0xF800 and 0x0FE0 share the bit 0x0800.
           b.masks = {0xF800, 0x0FE0, 0x1F};
         });
       },
       Failure::NotValid, ReadReason::DibMasksOverlap},
      {"a mask with a gap",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.bits = 16;
           b.compression = 3;
           // 0xF801 is bits 11 to 15 and bit 0, with a hole between. Blue is 0x1E, which leaves
           // bit 0 free, so the masks do not overlap and the gap is the sole fault.
           b.masks = {0xF801, 0x07E0, 0x1E};
         });
       },
       Failure::NotValid, ReadReason::DibMaskGap},
      {"a mask beyond 16 bits",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.bits = 16;
           b.compression = 3;
           // 0xF0000 is bits 16 to 19, all above a 16-bit pixel. Green and blue are valid.
           b.masks = {0xF0000, 0x07E0, 0x1F};
         });
       },
       Failure::NotValid, ReadReason::DibMaskOutsidePixel},
      {"no colour bits at all",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.bits = 32;
           b.compression = 3;
           b.masks = {0, 0, 0};
         });
       },
       Failure::NotValid, ReadReason::DibMaskMissing},
      {"an absurd colour count",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.bits = 8;
           b.coloursUsed = 0xFF000006;
         });
       },
       Failure::NotValid, ReadReason::DibColourCount},
      {"rows that start inside the header", [] { return Spoilt([](BmpBuilder& b) { b.pixelOffset = 30; }); },
       Failure::NotValid, ReadReason::DibRowsInsideHeader},
      {"a mask without blue bits",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.bits = 16;
           b.compression = 3;
           // Red and green fill the 16 bits without overlap; a single channel without bits is
           // enough for refusal.
           b.masks = {0xFF00, 0x00FF, 0};
         });
       },
       Failure::NotValid, ReadReason::DibMaskMissing},
      {"a pixel naming an entry past the colour table",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.bits = 8;
           b.palette = {kRed, kGreen};
           b.coloursUsed = 2;
           // The row has two pixels, and the second names entry 2 of a table that ends at entry 1.
           b.pixels[1] = 2;
         });
       },
       Failure::NotValid, ReadReason::DibIndexPastTable},
      {"a density of 30,000,000 pixels per metre",
       [] {
         Bytes f = Spoilt([](BmpBuilder&) {});
         // Bytes 38 to 41 are the horizontal density, lowest byte first: 0x01C9C380 is 30,000,000.
         f[38] = 0x80;
         f[39] = 0xC3;
         f[40] = 0xC9;
         f[41] = 0x01;
         return f;
       },
       Failure::NotValid, ReadReason::DibDensity},
      {"a run-length literal past the row's end",
       [] {
         // Five pixels in a row of four. A run of that length would be cut at the row's end, but a
         // literal is refused.
         return RunLength(8, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}).Build();
       },
       Failure::NotValid, ReadReason::DibRunLengthOutside},
      {"a run-length delta right past the row's end",
       [] {
         // After a run of two the position is column 2; moving right by 3 gives column 5, past the
         // width of 4.
         return RunLength(8, {2, 1, 0, 2, 3, 0, 0, 1}).Build();
       },
       Failure::NotValid, ReadReason::DibRunLengthOutside},
      {"a run-length delta below the last row",
       [] {
         // The picture has three rows, so moving up the stream's order by nine leaves it.
         return RunLength(8, {4, 1, 0, 2, 0, 9, 4, 3}).Build();
       },
       Failure::NotValid, ReadReason::DibRunLengthOutside},
      {"a file size field beyond the file and its content",
       [] {
         Bytes f = Spoilt([](BmpBuilder&) {});
         // The highest byte of the size field, which now claims at least 0x7F000000 bytes, about 2
         // GB.
         f[5] = 0x7F;
         return f;
       },
       Failure::EndsEarly, ReadReason::BmpFileSizePastEnd},
      {"a pixel block size beyond the file and its content",
       [] { return Spoilt([](BmpBuilder& b) { b.sizeImage = 2129587950u; }); }, Failure::EndsEarly,
       ReadReason::BmpPixelBlockPastEnd},
      {"one byte B", [] { return Bytes{'B'}; }, Failure::EndsEarly, ReadReason::BmpFileHeaderCut},
      {"file header only",
       [] {
         Bytes f = Spoilt([](BmpBuilder&) {});
         // All 14 bytes of the file header are there, with nothing after them. The reason is the
         // same as for a file holding just the letter B.
         f.resize(14);
         return f;
       },
       Failure::EndsEarly, ReadReason::BmpFileHeaderCut},
      {"header cut short",
       [] {
         Bytes f = Spoilt([](BmpBuilder&) {});
         // Leaves 16 of the 40 bytes of the second header.
         f.resize(30);
         return f;
       },
       Failure::EndsEarly, ReadReason::DibHeaderCut},
      {"masks cut short",
       [] {
         Bytes f = Spoilt([](BmpBuilder& b) {
           b.bits = 16;
           b.compression = 3;
           b.masks = {0xF800, 0x07E0, 0x1F};
           b.pixels.clear();
         });
         // The masks take bytes 54 to 65, so this cuts in the middle of the second one.
         f.resize(60);
         return f;
       },
       Failure::EndsEarly, ReadReason::DibMasksCut},
      {"colour table cut short",
       [] {
         Bytes f = Spoilt([](BmpBuilder& b) {
           b.bits = 8;
           b.palette.assign(256, clWhite);
           b.pixels.clear();
         });
         // The table would run from byte 54 to 54 + 1024 = 1078.
         f.resize(500);
         return f;
       },
       Failure::EndsEarly, ReadReason::DibColourTableCut},
      {"rows cut short",
       [] {
         Bytes f = Spoilt([](BmpBuilder& b) { b.height = 2; });
         // Two rows are declared but eight bytes built, and the cut leaves five, so even the first
         // row is incomplete. Missing padding on the last row alone would be accepted.
         f.resize(f.size() - 3);
         return f;
       },
       Failure::EndsEarly, ReadReason::DibRowsCut},
      {"rows start past the end", [] { return Spoilt([](BmpBuilder& b) { b.pixelOffset = 5000; }); },
       Failure::EndsEarly, ReadReason::BmpRowsPastFileEnd},
      {"a huge picture in a small file",
       [] {
         return Spoilt([](BmpBuilder& b) {
           // The rows would take 9,000,000 * 2,000,000 bytes, about 18 TB. The failure is the end
           // of the file, not lack of memory, so no attempt to allocate that much may come first.
           b.width = 3000000;
           b.height = 2000000;
         });
       },
       Failure::EndsEarly, ReadReason::DibRowsCut},
      {"a run-length stream longer than the file",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.bits = 8;
           b.compression = 1;
           b.sizeImage = 4000000000u;
         });
       },
       Failure::EndsEarly, ReadReason::DibRunLengthPastEnd},
      {"a run-length picture beyond the size cap",
       [] {
         return Spoilt([](BmpBuilder& b) {
           b.bits = 8;
           b.compression = 1;
           // 65536 * 65536 pixels of one byte are 4 GiB, and the product no longer fits 32 bits. A
           // short run-length stream may describe a large picture, so the file's length cannot
           // settle this case as it does for plain rows.
           b.width = 65536;
           b.height = 65536;
         });
       },
       Failure::TooLarge, ReadReason::DibBeyondSizeCap},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with green at a size of its own, so a read that resized or cleared the bitmap before
    // failing would show below.
    TBitmap bitmap(3, 3, PixelLayout::Rgb24(), kGreen);
    try {
      ReadBmp(c.make(), bitmap);
      // Without this a file that opened would pass unless it changed the bitmap.
      ADD_FAILURE() << "no failure";
    } catch (const EInvalidGraphic& e) {
      // The type of the exception caught has to agree with the case, since each handler stands for
      // one kind of failure.
      EXPECT_EQ(c.failure, Failure::NotValid);
      EXPECT_EQ(e.Message(), QStringLiteral("Bitmap image is not valid"));
      ExpectReason(e, c.reason);
    } catch (const EReadError& e) {
      EXPECT_EQ(c.failure, Failure::EndsEarly);
      EXPECT_EQ(e.Message(), QStringLiteral("Stream read error"));
      ExpectReason(e, c.reason);
    } catch (const EOutOfMemory& e) {
      EXPECT_EQ(c.failure, Failure::TooLarge);
      ExpectReason(e, c.reason);
    }
    // A failed read leaves the bitmap as it was.
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.GetPixel(2, 2), kGreen);
  }
}

// No bytes read as a file are an empty picture (an empty file opens so),
// but hold no headers to read.
TEST(BmpRead, NoBytesHoldNoHeaders) {
  try {
    // A default span has a null pointer and length zero, so the length must be checked before the
    // first byte is read.
    ReadBmpHeader(std::span<const std::uint8_t>());
    ADD_FAILURE() << "no failure";
  } catch (const EReadError& e) {
    ExpectReason(e, ReadReason::BmpEmpty);
  }
}

}  // namespace
