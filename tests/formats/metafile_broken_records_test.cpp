// Metafile records that go wrong part-way, in both formats: a record whose
// fields are wrong is passed over and the walk goes on, a record whose size
// cannot be walked past ends the list there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "formats/metafile/reader.h"
#include "formats/metafile/record_types.h"
#include "tests/formats/metafile_builders.h"
#include "tests/formats/metafile_recording.h"
#include "tests/support/bytes.h"

namespace {

constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00;

// A record whose own type and size are sound but whose fields are wrong
// is passed over, and the records after it are drawn; a record whose size
// cannot be walked past ends the list there. Each case spoils the middle of
// three records: a red rectangle, the spoilt record, a rectangle after it.
TEST(EnhancedMetafile, ABrokenFieldSpoilsItsRecordAndABrokenSizeEndsTheList) {
  struct Case {
    const char* name;
    std::function<void(Emf&)> spoil;
    const char* reason;
    bool ends;  // the walk stops: the rectangle after is not read
  };
  const std::vector<Case> cases = {
      {"size past the end",
       [](Emf& e) {
         append_u32(e.records, metafile::EMR_RECTANGLE);
         append_u32(e.records, 1000);
       },
       "MetaRecordPastEnd", true},
      {"size below a record head",
       [](Emf& e) {
         append_u32(e.records, metafile::EMR_RECTANGLE);
         append_u32(e.records, 4);
       },
       "MetaRecordSize", true},
      {"object index past the table", [](Emf& e) { e.Record(metafile::EMR_SELECTOBJECT, {9}); }, "MetaObjectSlot",
       false},
      {"creating into slot zero",
       [](Emf& e) {
         e.Record(metafile::EMR_CREATEBRUSHINDIRECT, {0, 0, 0, 0});
       },
       "MetaObjectSlot", false},
      {"a count past the record",
       [](Emf& e) {
         e.Record(metafile::EMR_POLYGON16, {0, 0, 0, 0, 1000000000, Pair(1, 1)});
       },
       "MetaCountPastRecord", false},
      {"figure counts that do not add up",
       [](Emf& e) {
         e.Record(metafile::EMR_POLYPOLYGON16, {0, 0, 0, 0, 1, 3, 2, Pair(1, 1), Pair(2, 2)});
       },
       "MetaFigureCounts", false},
      {"a text string outside its record",
       [](Emf& e) {
         Bytes text = ExtTextOutW(0, 0, u"ab", {});
         text[48] = 0xF0;  // the string's offset
         e.Raw(text);
       },
       "MetaStringOutsideRecord", false},
      {"a spacing array outside its record",
       [](Emf& e) {
         Bytes text = ExtTextOutW(0, 0, u"ab", {5, 5});
         text[72] = 0xF0;  // the spacing array's offset
         e.Raw(text);
       },
       "BytesEnd", false},
      {"a record shorter than its fields",
       [](Emf& e) {
         e.Record(metafile::EMR_ELLIPSE, {1, 2});
       },
       "BytesEnd", false},
      {"a transform that is not finite",
       [](Emf& e) {
         e.Record(metafile::EMR_SETWORLDTRANSFORM, {FloatBits(NAN), 0, 0, FloatBits(1), 0, 0});
       },
       "MetaNotFinite", false},
      {"a clip region whose header is shorter than its fields",
       [](Emf& e) {
         // Region data of 32 bytes whose header says 16, then no rectangles.
         e.Record(metafile::EMR_EXTSELECTCLIPRGN, {32, 1, 16, 1, 0, 0, 0, 0, 0, 0});
       },
       "MetaRegionHeader", false},
      {"a gradient naming a vertex it does not have",
       [](Emf& e) {
         // One vertex, one rectangle from vertex 0 to vertex 5.
         e.Record(metafile::EMR_GRADIENTFILL, {0, 0, 0, 0, 1, 1, 0, 10, 10, 0xFF00, 0, 0, 5});
       },
       "MetaGradientVertex", false},
      // Its first text is read before the second fails: the record is
      // kept whole or not at all.
      {"the second text of a poly-text outside its record",
       [](Emf& e) {
         Bytes poly;
         append_u32(poly, metafile::EMR_POLYTEXTOUTW);
         append_u32(poly, 124);                            // 40 bytes of fields, two texts of 40, a string of 4
         for (int i = 0; i < 4; ++i) append_u32(poly, 0);  // bounds
         for (const std::uint32_t v : {1u, FloatBits(1), FloatBits(1), 2u}) append_u32(poly, v);
         for (const std::uint32_t offString : {120u, 0xF0u}) {
           for (const std::uint32_t v : {0u, 0u, 2u, offString, 0u, 0u, 0u, 0u, 0u, 0u}) append_u32(poly, v);
         }
         append_u16(poly, 'a');
         append_u16(poly, 'b');
         e.Raw(poly);
       },
       "MetaStringOutsideRecord", false},
      // The picture is a field like any other: one that cannot be read
      // spoils its record; one past the document's budget ends the list.
      {"a picture of two planes",
       [](Emf& e) {
         Bytes picture = StretchDIBits(0, 0);
         picture[80 + 12] = 2;  // the information header's plane count
         e.Raw(picture);
       },
       "DibPlanes", false},
      {"a PNG picture that does not decode",
       [](Emf& e) {
         const Bytes stream(40, 0x55);
         e.Raw(StretchDIBitsOf(2, 1, CompressedInfo(2, 1, BmpCompression::Png, stream.size()), stream));
       },
       "MetaPictureUndecodable", false},
      {"a picture past the document's budget",
       [](Emf& e) {
         Bytes picture = StretchDIBits(0, 0);
         const std::uint32_t width = 40'000'000;  // 8 bytes a pixel counted: past 256 MiB
         std::memcpy(&picture[80 + 4], &width, 4);
         e.Raw(picture);
       },
       "MetaBeyondBudget", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Emf emf;
    emf.Record(metafile::EMR_RECTANGLE, {10, 10, 20, 20});
    c.spoil(emf);
    emf.Record(metafile::EMR_RECTANGLE, {20, 10, 30, 20});
    const metafile::Document document = Read(emf.Build());
    RecordingOutput output;
    metafile::Play(document, output, 40, 30);
    EXPECT_TRUE(output.Of("Text").empty());
    EXPECT_TRUE(output.Of("Image").empty());
    if (c.ends) {
      EXPECT_TRUE(document.EndsEarly);
      EXPECT_EQ(EndReasonOf(document), c.reason);
      EXPECT_EQ(document.SkippedRecords, 0u);
      EXPECT_EQ(output.Of("Rectangle").size(), 1u);
    } else {
      EXPECT_FALSE(document.EndsEarly);
      EXPECT_EQ(document.SkippedRecords, 1u);
      EXPECT_STREQ(document.SkipReason ? ReasonName(*document.SkipReason) : "none", c.reason);
      EXPECT_EQ(output.Of("Rectangle").size(), 2u);
    }
  }
}

// A header record whose size is below the header's fields, or past the
// file's end, cannot be walked past: nothing after it is read.
TEST(EnhancedMetafile, AHeaderRecordOfAnUnsoundSizeEndsTheListAtOnce) {
  for (const std::uint32_t size : {80u, 4096u}) {
    SCOPED_TRACE(size);
    Emf emf;
    emf.Record(metafile::EMR_RECTANGLE, {10, 10, 20, 20});
    Bytes file = emf.Build();
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    const metafile::Document document = Read(file);
    EXPECT_TRUE(document.EndsEarly);
    EXPECT_EQ(EndReasonOf(document), "EmfHeaderRecordSize");
    RecordingOutput output;
    metafile::Play(document, output, 40, 30);
    EXPECT_TRUE(output.Of("Rectangle").empty());
  }
}

// A create record whose fields are wrong still empties the slot it names:
// a select of that slot keeps the brush selected before, not the slot's
// earlier object.
TEST(EnhancedMetafile, ACreateThatCannotBeReadEmptiesItsSlot) {
  Emf emf;
  emf.Record(metafile::EMR_CREATEBRUSHINDIRECT, {1, 0, kRed, 0});
  emf.Record(metafile::EMR_CREATEBRUSHINDIRECT, {2, 0, kGreen, 0});
  emf.Record(metafile::EMR_SELECTOBJECT, {2});
  emf.Record(metafile::EMR_CREATEPALETTE, {1, Pair(0x300, 1000)});  // 1,000 entries in a record of none
  emf.Record(metafile::EMR_SELECTOBJECT, {1});
  emf.Record(metafile::EMR_RECTANGLE, {10, 10, 20, 20});
  const metafile::Document document = Read(emf.Build());
  EXPECT_EQ(document.SkippedRecords, 1u);
  RecordingOutput output;
  metafile::Play(document, output, 40, 30);
  const auto rectangles = output.Of("Rectangle");
  ASSERT_EQ(rectangles.size(), 1u);
  EXPECT_EQ(rectangles[0].Style.Brush->color(), QColor(0, 255, 0));
}

// A packed 2 x 1 picture whose information header says two planes, and one
// so wide that the memory counted for it passes the document's budget.
Bytes SpoiltPicture() {
  Bytes picture = BitmapInfo(2);
  picture[12] = 2;
  picture.insert(picture.end(), 8, 0);
  return picture;
}
Bytes HugePicture() {
  Bytes picture = BitmapInfo(40'000'000);
  picture.insert(picture.end(), 8, 0);
  return picture;
}

// As in the enhanced format, a broken field spoils its record alone and a
// broken size (in 16-bit words) ends the list. A create that cannot be read
// still takes the lowest free slot, as the writer numbered the objects
// after it so: the brush made after it goes into slot 1.
TEST(WindowsMetafile, ABrokenFieldSpoilsItsRecordAndABrokenSizeEndsTheList) {
  struct Case {
    const char* name;
    std::function<void(Wmf&)> spoil;
    const char* reason;
    bool ends;
    bool takesSlot = false;  // a create: slot 1 holds nothing, and the green brush slot 2
  };
  const std::vector<Case> cases = {
      {"a size of two words",
       [](Wmf& w) {
         append_u32(w.records, 2);
         append_u16(w.records, metafile::META_RECTANGLE);
       },
       "MetaRecordSize", true},
      {"a size past the end",
       [](Wmf& w) {
         append_u32(w.records, 5000);
         append_u16(w.records, metafile::META_RECTANGLE);
       },
       "MetaRecordPastEnd", true},
      {"a point count past the record",
       [](Wmf& w) {
         w.Record(metafile::META_POLYGON, {1000, 1, 1});
       },
       "MetaCountPastRecord", false},
      {"a negative text length",
       [](Wmf& w) {
         w.Record(metafile::META_TEXTOUT, {-1, 0, 0, 0});
       },
       "MetaTextLength", false},
      {"a slot past the table", [](Wmf& w) { w.Record(metafile::META_SELECTOBJECT, {7}); }, "MetaObjectSlot", false},
      {"a palette of more entries than its record",
       [](Wmf& w) {
         w.Record(metafile::META_CREATEPALETTE, {0x300, 50});
       },
       "MetaCountPastRecord", false, true},
      {"a pen cut short", [](Wmf& w) { w.Record(metafile::META_CREATEPENINDIRECT, {0}); }, "BytesEnd", false, true},
      {"a pattern brush whose picture has two planes",
       [](Wmf& w) {
         w.Record(metafile::META_DIBCREATEPATTERNBRUSH, {metafile::BS_DIBPATTERN, metafile::DIB_RGB_COLORS},
                  SpoiltPicture());
       },
       "DibPlanes", false, true},
      {"an old pattern brush of no width",
       [](Wmf& w) {
         Bytes pattern(34, 0);  // type, width 0, height, row bytes, planes, depth, 22 reserved bytes, a row
         pattern[4] = 1;
         pattern[6] = 2;
         pattern[8] = 1;
         pattern[9] = 1;
         w.Record(metafile::META_CREATEPATTERNBRUSH, {}, pattern);
       },
       "MetaDeviceBitmap", false, true},
      {"a picture of two planes",
       [](Wmf& w) {
         w.Record(metafile::META_STRETCHDIB,
                  {metafile::SRCCOPY & 0xFFFF, metafile::SRCCOPY >> 16, 0, 1, 2, 0, 0, 10, 20, 40, 40},
                  SpoiltPicture());
       },
       "DibPlanes", false},
      {"a picture past the document's budget",
       [](Wmf& w) {
         w.Record(metafile::META_STRETCHDIB,
                  {metafile::SRCCOPY & 0xFFFF, metafile::SRCCOPY >> 16, 0, 1, 2, 0, 0, 10, 20, 40, 40}, HugePicture());
       },
       "MetaBeyondBudget", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wmf wmf;
    wmf.objects = 3;
    wmf.Record(metafile::META_CREATEBRUSHINDIRECT, {0, 0xFF, 0, 0});  // slot 0: red
    wmf.Record(metafile::META_SELECTOBJECT, {0});
    wmf.Record(metafile::META_RECTANGLE, {20, 20, 0, 0});
    c.spoil(wmf);
    wmf.Record(metafile::META_CREATEBRUSHINDIRECT, {0, 0xFF00, 0, 0});  // green
    wmf.Record(metafile::META_SELECTOBJECT, {1});
    wmf.Record(metafile::META_RECTANGLE, {40, 40, 20, 20});
    wmf.Record(metafile::META_SELECTOBJECT, {2});
    wmf.Record(metafile::META_RECTANGLE, {60, 60, 40, 40});
    const metafile::Document document = Read(wmf.Build());
    RecordingOutput output;
    metafile::Play(document, output, 100, 100);
    const auto rectangles = output.Of("Rectangle");
    if (c.ends) {
      EXPECT_TRUE(document.EndsEarly);
      EXPECT_EQ(EndReasonOf(document), c.reason);
      EXPECT_EQ(rectangles.size(), 1u);
      continue;
    }
    EXPECT_FALSE(document.EndsEarly);
    EXPECT_EQ(document.SkippedRecords, 1u);
    EXPECT_STREQ(document.SkipReason ? ReasonName(*document.SkipReason) : "none", c.reason);
    ASSERT_EQ(rectangles.size(), 3u);
    EXPECT_EQ(rectangles[1].Style.Brush->color(), c.takesSlot ? QColor(255, 0, 0) : QColor(0, 255, 0));
    EXPECT_EQ(rectangles[2].Style.Brush->color(), QColor(0, 255, 0));
  }
}

}  // namespace
