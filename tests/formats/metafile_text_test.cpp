// Text as its writer drew it: the escapement turned with the mapping, the
// font's width, and the characters the Symbol typeface's codes stand for.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QtMath>

#include "formats/metafile.h"
#include "formats/metafile/record_types.h"
#include "tests/formats/metafile_builders.h"
#include "tests/formats/metafile_recording.h"
#include "tests/support/windows_metafile_bytes.h"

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

// A picture drawn at another size than its frame is stretched in each
// direction on its own, its letters with it: whatever way a run goes and
// whichever width its font asks for, the ink of a picture drawn twice as
// wide or twice as tall is that of the picture at its frame's size, twice
// as wide or twice as tall.
TEST(MetafileText, LettersStretchWithThePicture) {
  auto emf = [](int escapement, int width) {
    Emf emf;
    emf.width = 200;
    emf.height = 100;
    emf.Raw(CreateFont(1, -30, 0, u"Liberation Sans", width, escapement));
    emf.Record(EMR_SELECTOBJECT, {1});
    emf.Record(EMR_SETBKMODE, {TRANSPARENT});
    emf.Raw(ExtTextOutW(escapement == 0 ? 20 : 60, escapement == 0 ? 30 : 90, u"Hello", {}));
    return emf.Build();
  };
  auto wmf = [](int escapement, int width) {
    Wmf wmf;
    wmf.right = 200;
    // Liberation Sans at character height 30, the weight 400.
    wmf.Record(metafile::META_CREATEFONTINDIRECT,
               {-30, width, escapement, escapement, 400, 0, 0, 0, 0, 'L' | ('i' << 8), 'b' | ('e' << 8),
                'r' | ('a' << 8), 't' | ('i' << 8), 'o' | ('n' << 8), ' ' | ('S' << 8), 'a' | ('n' << 8), 's', 0});
    wmf.Record(metafile::META_SELECTOBJECT, {0});
    wmf.Record(metafile::META_SETBKMODE, {TRANSPARENT});
    wmf.Record(metafile::META_TEXTOUT,
               {5, 'H' | ('e' << 8), 'l' | ('l' << 8), 'o', escapement == 0 ? 30 : 90, escapement == 0 ? 20 : 60});
    return wmf.Build();
  };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"enhanced", emf(0, 0)},          {"enhanced, upwards", emf(900, 0)},
      {"enhanced, width 8", emf(0, 8)}, {"enhanced, upwards, width 8", emf(900, 8)},
      {"windows", wmf(0, 0)},           {"windows, upwards", wmf(900, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TMetafile> picture = TMetafile::Read(c.bytes);
    ASSERT_TRUE(picture);
    const QRect natural = Ink(Shown(*picture, 200, 100));
    ASSERT_GT(natural.width(), 10);
    ASSERT_GT(natural.height(), 10);
    for (const QSize scale : {QSize(2, 1), QSize(1, 2)}) {
      SCOPED_TRACE(scale.width() == 2 ? "twice as wide" : "twice as tall");
      const QRect ink = Ink(Shown(*picture, 200 * scale.width(), 100 * scale.height()));
      // A pixel of hinting at the frame's size is two when stretched.
      EXPECT_NEAR(ink.left(), natural.left() * scale.width(), 4);
      EXPECT_NEAR(ink.right(), natural.right() * scale.width(), 4);
      EXPECT_NEAR(ink.top(), natural.top() * scale.height(), 4);
      EXPECT_NEAR(ink.bottom(), natural.bottom() * scale.height(), 4);
    }
  }
}

// Every code of the Symbol typeface shows the character the Symbol
// encoding's published table gives it, whether written as the code or in
// the private block that Unicode text of a symbol font uses; codes the
// encoding leaves empty stay as their 8-bit codes. The letters are drawn in a serif
// face with Greek, as Symbol's are.
TEST(MetafileSymbolFonts, EveryCodeOfSymbolIsTheCharacterOfItsTable) {
  const std::u16string table =
      u" !\u2200#\u2203%&\u220B()\u2217+,\u2212./0123456789:;<=>?"
      u"\u2245\u0391\u0392\u03A7\u0394\u0395\u03A6\u0393\u0397\u0399\u03D1\u039A\u039B\u039C\u039D\u039F"
      u"\u03A0\u0398\u03A1\u03A3\u03A4\u03A5\u03C2\u03A9\u039E\u03A8\u0396[\u2234]\u22A5_"
      u"\u203E\u03B1\u03B2\u03C7\u03B4\u03B5\u03C6\u03B3\u03B7\u03B9\u03D5\u03BA\u03BB\u03BC\u03BD\u03BF"
      u"\u03C0\u03B8\u03C1\u03C3\u03C4\u03C5\u03D6\u03C9\u03BE\u03C8\u03B6{|}\u223C\u007F"
      u"\u0080\u0081\u0082\u0083\u0084\u0085\u0086\u0087\u0088\u0089\u008A\u008B\u008C\u008D\u008E\u008F"
      u"\u0090\u0091\u0092\u0093\u0094\u0095\u0096\u0097\u0098\u0099\u009A\u009B\u009C\u009D\u009E\u009F"
      // euro, Upsilon with hook, minute, less or equal, fraction slash,
      // infinity, florin, the four suits, the arrows
      u"\u20AC\u03D2\u2032\u2264\u2044\u221E\u0192\u2663\u2666\u2665\u2660\u2194\u2190\u2191\u2192\u2193"
      // degree, plus-minus, second, greater or equal, times, proportional
      // to, partial, bullet, divide, not equal, identical, almost equal,
      // ellipsis, the arrow extenders, carriage return
      u"\u00B0\u00B1\u2033\u2265\u00D7\u221D\u2202\u2022\u00F7\u2260\u2261\u2248\u2026\u23D0\u23AF\u21B5"
      // aleph, Im, Re, Weierstrass p, circled times and plus, empty set,
      // the set operators, element and not element
      u"\u2135\u2111\u211C\u2118\u2297\u2295\u2205\u2229\u222A\u2283\u2287\u2284\u2282\u2286\u2208\u2209"
      // angle, nabla, registered, copyright, trade mark (serif), product,
      // square root, dot operator, not, and, or, the double arrows
      u"\u2220\u2207\u00AE\u00A9\u2122\u220F\u221A\u22C5\u00AC\u2227\u2228\u21D4\u21D0\u21D1\u21D2\u21D3"
      // lozenge, left angle bracket, the sans signs, sum, the left
      // parenthesis, bracket and brace pieces
      u"\u25CA\u2329\u00AE\u00A9\u2122\u2211\u239B\u239C\u239D\u23A1\u23A2\u23A3\u23A7\u23A8\u23A9\u23AA"
      // (no character), right angle bracket, the integral and its pieces,
      // the right parenthesis, bracket and brace pieces
      u"\u00F0\u232A\u222B\u2320\u23AE\u2321\u239E\u239F\u23A0\u23A4\u23A5\u23A6\u23AB\u23AC\u23AD";
  ASSERT_EQ(table.size(), 0xFFu - 0x20u);
  std::u16string codes, privateCodes;
  for (char16_t code = 0x20; code <= 0xFE; ++code) {
    codes.push_back(code);
    privateCodes.push_back(static_cast<char16_t>(0xF000 + code));
  }
  for (const std::u16string& text : {codes, privateCodes}) {
    Emf emf;
    emf.Raw(CreateFont(1, -16, SYMBOL_CHARSET, u"Symbol"));
    emf.Record(EMR_SELECTOBJECT, {1});
    emf.Raw(ExtTextOutW(2, 2, text, {}));
    const auto texts = Texts(emf.Build(), 40, 30);
    ASSERT_EQ(texts.size(), 1u);
    const QString shown = texts[0].Run.Text;
    ASSERT_EQ(shown.size(), static_cast<qsizetype>(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(shown[static_cast<qsizetype>(i)].unicode(), table[i]) << std::hex << "code " << 0x20 + i;
    }
    EXPECT_EQ(texts[0].Run.Font.family(), QStringLiteral("DejaVu Serif"));
  }
}

// A text the font shapes as one run keeps at most 30 marks in a row on
// one character: the rest would pile on the same place, and shaping a long
// pile costs far more than its length. Placed letters are drawn one by one
// and keep all of theirs.
TEST(MetafileText, DeepPilesOfMarksAreCut) {
  const std::u16string acute(40, u'\u0301'), five(5, u'\u0301');
  const std::u16string musical = [] {
    std::u16string s = u"x";
    for (int i = 0; i < 35; ++i) s += u"\U0001D167";  // a combining mark outside the 16-bit range
    return s;
  }();
  struct Case {
    std::u16string text;
    std::vector<int> advances;
    std::u16string shown;
  } const cases[] = {
      {u"a" + acute + u"b" + five, {}, u"a" + acute.substr(0, 30) + u"b" + five},
      {musical, {}, musical.substr(0, 1 + 2 * 30)},
      {u"plain text", {}, u"plain text"},
      {u"a" + acute, std::vector<int>(41, 3), u"a" + acute},
  };
  for (const Case& c : cases) {
    Emf emf;
    emf.Raw(ExtTextOutW(2, 2, c.text, c.advances));
    const auto texts = Texts(emf.Build(), 40, 30);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Run.Text, QString::fromStdU16String(c.shown));
  }
}

}  // namespace
