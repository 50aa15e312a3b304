// Text as its writer drew it: the escapement turned with the mapping.
#include <gtest/gtest.h>

#include <QImage>
#include <QtMath>

#include "formats/metafile.h"
#include "formats/metafile/record_types.h"
#include "tests/formats/metafile_builders.h"
#include "tests/formats/metafile_recording.h"

namespace {

using namespace metafile;

std::vector<RecordedCall> Texts(const Bytes& bytes, int width, int height) {
  RecordingOutput output;
  Play(Read(bytes), output, width, height);
  return output.Of("Text");
}

// The inked pixels of a picture: those that are not white.
QRect Ink(const QImage& image) {
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

// The escapement is an angle in logical space as if y ran downwards: where
// the mapping flips y, the text runs the other way on the picture, and the
// letters stay upright on their baseline (their tops to the left of a
// baseline that runs up, to the right of one that runs down).
TEST(MetafileText, EscapementTurnsWithTheMapping) {
  struct Case {
    int escapement;
    bool flipped;
    double angle;  // on the picture, anticlockwise
  } const cases[] = {{900, false, 90}, {900, true, 270}, {2700, false, 270}, {2700, true, 90}};
  for (const Case& c : cases) {
    Emf emf;
    emf.width = emf.height = 200;
    emf.Record(EMR_SETMAPMODE, {MM_ANISOTROPIC});
    emf.Record(EMR_SETWINDOWEXTEX, {200, 200});
    emf.Record(EMR_SETVIEWPORTEXTEX, {200, Word(c.flipped ? -200 : 200)});
    if (c.flipped) emf.Record(EMR_SETVIEWPORTORGEX, {0, 200});
    emf.Raw(CreateFont(1, -20, 0, u"Liberation Sans", 0, c.escapement));
    emf.Record(EMR_SELECTOBJECT, {1});
    emf.Record(EMR_SETBKMODE, {TRANSPARENT});
    emf.Record(EMR_SETTEXTALIGN, {TA_BASELINE});
    emf.Raw(ExtTextOutW(100, 100, u"Hello", {12, 12, 12, 12, 12}));
    const Bytes bytes = emf.Build();
    const std::string name = std::to_string(c.escapement) + (c.flipped ? " flipped" : "");

    const auto texts = Texts(bytes, 200, 200);
    ASSERT_EQ(texts.size(), 1u) << name;
    const TextRun& run = texts[0].Run;
    EXPECT_NEAR(run.Angle, c.angle, 1e-9) << name;
    const double up = c.angle == 90 ? -1 : 1;  // the baseline's direction down the picture
    ASSERT_EQ(run.Positions.size(), 5u) << name;
    for (std::size_t i = 0; i < run.Positions.size(); ++i) {
      EXPECT_NEAR(run.Positions[i].x(), 100, 1e-9) << name << " " << i;
      EXPECT_NEAR(run.Positions[i].y(), 100 + up * 12 * static_cast<double>(i), 1e-9) << name << " " << i;
    }

    const QRect ink = Ink(Shown(*TMetafile::Read(bytes), 200, 200));
    ASSERT_FALSE(ink.isEmpty()) << name;
    if (up < 0) {
      EXPECT_LE(ink.bottom(), 101) << name;
      EXPECT_GE(ink.top(), 100 - 60 - 2) << name;
      EXPECT_LE(ink.right(), 100 + 6) << name;  // only descents right of the baseline
      EXPECT_LT(ink.left(), 90) << name;
    } else {
      EXPECT_GE(ink.top(), 99) << name;
      EXPECT_LE(ink.bottom(), 100 + 60 + 2) << name;
      EXPECT_GE(ink.left(), 100 - 6) << name;
      EXPECT_GT(ink.right(), 110) << name;
    }
  }
}

}  // namespace
