// Text as its writer drew it: the escapement turned with the mapping and
// the font's width.
#include <gtest/gtest.h>

#include <QFontMetricsF>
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

// The average character width as typefaces state it: the mean of the
// lowercase letters and the space weighted by their frequency in English.
double AverageWidth(const QFont& font) {
  const QFontMetricsF metrics(font);
  const std::pair<char16_t, int> weights[] = {
      {u'a', 64}, {u'b', 14}, {u'c', 27}, {u'd', 35}, {u'e', 100}, {u'f', 20}, {u'g', 14}, {u'h', 42}, {u'i', 63},
      {u'j', 3},  {u'k', 6},  {u'l', 35}, {u'm', 20}, {u'n', 56},  {u'o', 56}, {u'p', 17}, {u'q', 4},  {u'r', 49},
      {u's', 56}, {u't', 71}, {u'u', 31}, {u'v', 10}, {u'w', 18},  {u'x', 3},  {u'y', 18}, {u'z', 2},  {u' ', 166},
  };
  double sum = 0;
  for (const auto& [letter, weight] : weights) sum += metrics.horizontalAdvance(QChar(letter)) * weight;
  return sum / 1000;
}

// A font's width is the average character width the writer asked for: the
// face is stretched to it, whether the font spaces the letters or a
// spacing array does; a width of 0 keeps the face's own.
TEST(MetafileText, FontWidthStretchesTheFace) {
  auto drawing = [](int width, const std::vector<int>& advances) {
    Emf emf;
    emf.width = 400;
    emf.height = 100;
    emf.Raw(CreateFont(1, -40, 0, u"Liberation Sans", width));
    emf.Record(EMR_SELECTOBJECT, {1});
    emf.Record(EMR_SETBKMODE, {TRANSPARENT});
    emf.Raw(ExtTextOutW(10, 10, u"WWWW", advances));
    return emf.Build();
  };
  const auto natural = Texts(drawing(0, {}), 400, 100);
  const auto narrow = Texts(drawing(10, {}), 400, 100);
  ASSERT_EQ(natural.size(), 1u);
  ASSERT_EQ(narrow.size(), 1u);
  const double average = AverageWidth(natural[0].Run.Font);
  EXPECT_NEAR(AverageWidth(narrow[0].Run.Font), 10, 0.3);
  const double naturalWidth = QFontMetricsF(natural[0].Run.Font).horizontalAdvance(natural[0].Run.Text);
  const double narrowWidth = QFontMetricsF(narrow[0].Run.Font).horizontalAdvance(narrow[0].Run.Text);
  EXPECT_NEAR(narrowWidth / naturalWidth, 10 / average, 0.03);
  EXPECT_EQ(natural[0].Run.Font.stretch(), QFont::AnyStretch);
  // Placed by a spacing array, the letters keep their places and are as narrow.
  const std::vector<int> advances = {60, 60, 60, 60};
  const auto placed = Texts(drawing(10, advances), 400, 100);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].Run.Font, narrow[0].Run.Font);
  ASSERT_EQ(placed[0].Run.Positions.size(), 4u);
  EXPECT_NEAR(placed[0].Run.Positions[1].x() - placed[0].Run.Positions[0].x(), 60, 1e-9);
  const QRect naturalInk = Ink(Shown(*TMetafile::Read(drawing(0, advances)), 400, 100));
  const QRect narrowInk = Ink(Shown(*TMetafile::Read(drawing(10, advances)), 400, 100));
  // Three steps of 60 and the last letter's own width.
  const double naturalLetter = naturalInk.width() - 180, narrowLetter = narrowInk.width() - 180;
  EXPECT_NEAR(narrowLetter / naturalLetter, 10 / average, 0.1);
}

}  // namespace
