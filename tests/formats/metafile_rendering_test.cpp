// Records drawn as the other renderers of these formats draw them: the
// colour hatch styles, compressed pictures inside bitmap records, the
// source transform of block transfers, glyph-index text and the symbol
// typefaces.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cstdlib>

#include "formats/dib.h"
#include "formats/metafile.h"
#include "formats/metafile/record_types.h"
#include "formats/read_failure.h"
#include "tests/formats/metafile_builders.h"
#include "tests/formats/metafile_recording.h"
#include "tests/support/bytes.h"

namespace {

using namespace metafile;

constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Hatch styles 6 to 11 are no pattern but a plain colour: the brush's, the
// text colour or the background colour, solid or dithered alike.
TEST(MetafileHatches, ColourStylesFillWithTheirColour) {
  struct Case {
    std::uint32_t hatch;
    QRgb colour;
  } const cases[] = {
      {HS_SOLIDCLR, 0xFF0000},        {HS_DITHEREDCLR, 0xFF0000}, {HS_SOLIDTEXTCLR, 0x0000FF},
      {HS_DITHEREDTEXTCLR, 0x0000FF}, {HS_SOLIDBKCLR, 0x00FF00},  {HS_DITHEREDBKCLR, 0x00FF00},
  };
  for (const Case& c : cases) {
    Emf emf;
    emf.Record(EMR_SETTEXTCOLOR, {kBlue});
    emf.Record(EMR_SETBKCOLOR, {kGreen});
    emf.Record(EMR_CREATEBRUSHINDIRECT, {1, BS_HATCHED, kRed, c.hatch});
    emf.Record(EMR_SELECTOBJECT, {1});
    emf.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN});
    emf.Record(EMR_RECTANGLE, {5, 5, 25, 25});
    const Bytes bytes = emf.Build();
    RecordingOutput output;
    Play(Read(bytes), output, emf.width, emf.height);
    const auto shapes = output.Of("Rectangle");
    ASSERT_EQ(shapes.size(), 1u) << c.hatch;
    EXPECT_EQ(shapes[0].Style.Brush->style(), Qt::SolidPattern) << c.hatch;
    EXPECT_EQ(shapes[0].Style.Brush->color().rgb() & 0xFFFFFF, c.colour) << c.hatch;
    const QImage image = Shown(*TMetafile::Read(bytes), emf.width, emf.height);
    for (const QPoint at : {QPoint(5, 5), QPoint(15, 15), QPoint(23, 23)}) {
      EXPECT_EQ(image.pixel(at) & 0xFFFFFF, c.colour) << c.hatch << " at " << at.x() << "," << at.y();
    }
    EXPECT_EQ(image.pixel(24, 24) & 0xFFFFFF, 0xFFFFFFu) << c.hatch;
  }
}

// A block transfer of a 2 x 1 picture, blue then green, onto (5, 5, 20, 20):
// BitBlt, or StretchBlt with the source's size, through the source's
// transform (m11, m22, dx, dy).
struct Transfer {
  const char* name;
  std::uint32_t type;
  int xSrc, ySrc, cxSrc, cySrc;
  float m11, m22, dx, dy;
};

Bytes BlockTransfer(const Transfer& t) {
  const Bytes info = BitmapInfo(2);
  const Bytes bits = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
  const std::uint32_t fixed = t.type == EMR_STRETCHBLT ? 108 : 100;
  Bytes b;
  append_u32(b, t.type);
  append_u32(b, static_cast<std::uint32_t>(fixed + info.size() + bits.size()));
  for (int i = 0; i < 4; ++i) append_u32(b, 0);  // bounds
  for (const int v : {5, 5, 20, 20}) append_u32(b, Word(v));
  append_u32(b, SRCCOPY);
  append_u32(b, Word(t.xSrc));
  append_u32(b, Word(t.ySrc));
  for (const float f : {t.m11, 0.f, 0.f, t.m22, t.dx, t.dy}) append_u32(b, FloatBits(f));
  append_u32(b, 0);  // background colour
  append_u32(b, 0);  // RGB colours
  for (const std::size_t v : {std::size_t{fixed}, info.size(), fixed + info.size(), bits.size()}) {
    append_u32(b, static_cast<std::uint32_t>(v));
  }
  if (t.type == EMR_STRETCHBLT) {
    append_u32(b, Word(t.cxSrc));
    append_u32(b, Word(t.cySrc));
  }
  b.insert(b.end(), info.begin(), info.end());
  b.insert(b.end(), bits.begin(), bits.end());
  return b;
}

// The source's transform takes its units to the picture's pixels; BitBlt
// copies the picture from there, StretchBlt the part its size names.
TEST(MetafileTransfers, SourceTransformAndSizePlaceThePicture) {
  struct Case {
    Transfer transfer;
    QRectF source;  // in the picture's pixels
    QRgb left, right;
  } const cases[] = {
      {{"BitBlt of the whole picture", EMR_BITBLT, 0, 0, 0, 0, 1, 1, 0, 0}, QRectF(0, 0, 2, 1), 0x0000FF, 0x00FF00},
      {{"BitBlt moved back by its transform", EMR_BITBLT, 2, 2, 0, 0, 1, 1, -2, -2},
       QRectF(0, 0, 2, 1),
       0x0000FF,
       0x00FF00},
      {{"BitBlt from the second pixel", EMR_BITBLT, 1, 0, 0, 0, 1, 1, 0, 0}, QRectF(1, 0, 1, 1), 0x00FF00, 0x00FF00},
      {{"StretchBlt of the second pixel", EMR_STRETCHBLT, 1, 0, 1, 1, 1, 1, 0, 0},
       QRectF(1, 0, 1, 1),
       0x00FF00,
       0x00FF00},
      {{"StretchBlt in half pixels", EMR_STRETCHBLT, 0, 0, 4, 2, 0.5f, 0.5f, 0, 0},
       QRectF(0, 0, 2, 1),
       0x0000FF,
       0x00FF00},
      {{"StretchBlt turned over", EMR_STRETCHBLT, 2, 0, -2, 1, 1, 1, 0, 0}, QRectF(2, 0, -2, 1), 0x00FF00, 0x0000FF},
  };
  for (const Case& c : cases) {
    Emf emf;
    emf.Raw(BlockTransfer(c.transfer));
    const Bytes bytes = emf.Build();
    RecordingOutput output;
    Play(Read(bytes), output, emf.width, emf.height);
    const auto images = output.Of("Image");
    ASSERT_EQ(images.size(), 1u) << c.transfer.name;
    const ImageDraw& draw = images[0].Draw;
    // The source's corners land on the destination's.
    EXPECT_EQ(draw.Transform.map(c.source.topLeft()), QPointF(5, 5)) << c.transfer.name;
    EXPECT_EQ(draw.Transform.map(c.source.bottomRight()), QPointF(25, 25)) << c.transfer.name;
    const QImage image = Shown(*TMetafile::Read(bytes), emf.width, emf.height);
    EXPECT_EQ(image.pixel(6, 15) & 0xFFFFFF, c.left) << c.transfer.name;
    EXPECT_EQ(image.pixel(23, 15) & 0xFFFFFF, c.right) << c.transfer.name;
    EXPECT_EQ(image.pixel(25, 15) & 0xFFFFFF, 0xFFFFFFu) << c.transfer.name;
  }
}

// A picture, blue on the left half and green on the right, in a file format.
Bytes Encoded(int width, int height, const char* format) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, x < width / 2 ? 0xFF0000FF : 0xFF00FF00);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(picture.save(&buffer, format, 100));
  return Bytes(bytes.begin(), bytes.end());
}

// JPEG and PNG pictures inside bitmap records are decoded: a PNG pixel for
// pixel, a JPEG within its loss; a stream that does not
// decode skips its record and no other.
TEST(MetafileCompressedPictures, JpegAndPngBitmapsAreDrawn) {
  struct Case {
    const char* format;
    BmpCompression compression;
    int tolerance;
  } const cases[] = {{"png", BmpCompression::Png, 0}, {"jpeg", BmpCompression::Jpeg, 24}};
  for (const Case& c : cases) {
    const Bytes stream = Encoded(16, 8, c.format);
    Emf emf;
    emf.Raw(StretchDIBitsOf(16, 8, CompressedInfo(16, 8, c.compression, stream.size()), stream));
    Bytes spoilt = stream;
    std::fill(spoilt.begin() + 8, spoilt.end(), 0x55);
    emf.Raw(StretchDIBitsOf(16, 8, CompressedInfo(16, 8, c.compression, spoilt.size()), spoilt));
    const Bytes bytes = emf.Build();
    const metafile::Document document = Read(bytes);
    EXPECT_FALSE(document.EndsEarly) << c.format;
    EXPECT_EQ(document.SkippedRecords, 1u) << c.format;
    EXPECT_STREQ(document.SkipReason ? ReasonName(*document.SkipReason) : "none", "MetaPictureUndecodable") << c.format;
    RecordingOutput output;
    Play(document, output, emf.width, emf.height);
    const auto images = output.Of("Image");
    ASSERT_EQ(images.size(), 1u) << c.format;
    EXPECT_EQ(images[0].Draw.Image->size(), QSize(16, 8)) << c.format;
    const QImage image = Shown(*TMetafile::Read(bytes), emf.width, emf.height);
    auto near = [&](QPoint at, QRgb want) {
      const QRgb got = image.pixel(at);
      return std::abs(qRed(got) - qRed(want)) <= c.tolerance && std::abs(qGreen(got) - qGreen(want)) <= c.tolerance &&
             std::abs(qBlue(got) - qBlue(want)) <= c.tolerance;
    };
    EXPECT_TRUE(near(QPoint(6, 10), 0xFF0000FF)) << c.format;
    EXPECT_TRUE(near(QPoint(23, 10), 0xFF00FF00)) << c.format;
    EXPECT_EQ(image.pixel(25, 10) & 0xFFFFFF, 0xFFFFFFu) << c.format;
    EXPECT_EQ(image.pixel(10, 15) & 0xFFFFFF, 0xFFFFFFu) << c.format;
  }
}

// A Windows metafile's packed bitmap carries its PNG stream after the header.
TEST(MetafileCompressedPictures, WindowsPackedPngIsDrawnExactly) {
  const Bytes stream = Encoded(2, 1, "png");
  Bytes dib = CompressedInfo(2, 1, BmpCompression::Png, stream.size());
  dib.insert(dib.end(), stream.begin(), stream.end());
  if (dib.size() % 2) dib.push_back(0);
  Wmf wmf;
  wmf.Record(META_STRETCHDIB, {SRCCOPY & 0xFFFF, SRCCOPY >> 16, 0, 1, 2, 0, 0, 10, 20, 40, 40}, dib);
  const QImage image = Shown(*TMetafile::Read(wmf.Build()), 100, 100);
  EXPECT_EQ(image.pixel(45, 45) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(55, 45) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(image.pixel(61, 45) & 0xFFFFFF, 0xFFFFFFu);
}

// Text given as glyph indices is drawn with the named typeface's glyphs, at
// the places its spacing gives: the same pixels as its characters drawn as
// text; an index past the typeface's glyphs keeps its place and draws
// nothing.
TEST(MetafileGlyphText, GlyphIndicesDrawTheTypefacesGlyphs) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(20);
  const QList<quint32> hi = QRawFont::fromFont(font).glyphIndexesForString(QStringLiteral("Hi"));
  ASSERT_EQ(hi.size(), 2);
  auto drawing = [](const std::u16string& text, std::uint32_t options) {
    Emf emf;
    emf.width = 60;
    emf.Raw(CreateFont(1, -20, 0, u"DejaVu Sans"));
    emf.Record(EMR_SELECTOBJECT, {1});
    emf.Record(EMR_SETBKMODE, {TRANSPARENT});
    emf.Raw(ExtTextOutW(4, 4, text, {16, 9, 12}, options));
    return emf;
  };
  const std::u16string glyphs = {static_cast<char16_t>(hi[0]), static_cast<char16_t>(hi[1]), char16_t{60000}};
  const Emf byGlyph = drawing(glyphs, ETO_GLYPH_INDEX);
  RecordingOutput output;
  Play(Read(byGlyph.Build()), output, byGlyph.width, byGlyph.height);
  const auto texts = output.Of("Text");
  ASSERT_EQ(texts.size(), 1u);
  const TextRun& run = texts[0].Run;
  EXPECT_TRUE(run.GlyphIndices);
  EXPECT_EQ(run.Glyphs, (std::vector<std::uint32_t>{hi[0], hi[1]}));
  ASSERT_EQ(run.Positions.size(), 2u);
  EXPECT_EQ(run.Positions[1].x() - run.Positions[0].x(), 16);

  const Emf byText = drawing(u"Hi ", 0);
  const QImage glyphImage = Shown(*TMetafile::Read(byGlyph.Build()), byGlyph.width, byGlyph.height);
  const QImage textImage = Shown(*TMetafile::Read(byText.Build()), byText.width, byText.height);
  int inked = 0;
  for (int y = 0; y < glyphImage.height(); ++y) {
    for (int x = 0; x < glyphImage.width(); ++x) inked += glyphImage.pixel(x, y) != 0xFFFFFFFF;
  }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(glyphImage, textImage);
}

// The dingbat and mathematical typefaces of the symbol character set show
// the Unicode signs their codes stand for; Symbol keeps its Greek, drawn in
// a serif face. A sign outside the 16-bit range is one character with one
// place.
TEST(MetafileSymbolFonts, CodesBecomeTheSignsTheyStandFor) {
  struct Case {
    std::u16string face;
    char16_t code;
    char32_t sign;
  } const cases[] = {
      {u"Wingdings", 0x4A, 0x263A},   {u"Wingdings", 0xF04A, 0x263A}, {u"Wingdings", 0x21, 0x1F589},
      {u"Wingdings 2", 0x50, 0x2713}, {u"Wingdings 3", 0x66, 0x2190}, {u"MT Extra", 0x4B, 0x2026},
      {u"Symbol", u'a', 0x03B1},      {u"Marlett", u'a', 0x03B1},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromStdU16String(c.face);
    auto drawing = [](std::uint8_t charSet, const std::u16string& face, const std::u16string& text,
                      const std::vector<int>& advances) {
      Emf emf;
      emf.Raw(CreateFont(1, -16, charSet, face));
      emf.Record(EMR_SELECTOBJECT, {1});
      emf.Record(EMR_SETBKMODE, {TRANSPARENT});
      emf.Raw(ExtTextOutW(4, 4, text, advances));
      return emf.Build();
    };
    const Bytes symbols = drawing(SYMBOL_CHARSET, c.face, {c.code, u'J'}, {14, 9});
    RecordingOutput output;
    Play(Read(symbols), output, 40, 30);
    const auto texts = output.Of("Text");
    ASSERT_EQ(texts.size(), 1u) << name.toStdString();
    const TextRun& run = texts[0].Run;
    const QString sign = QString::fromUcs4(&c.sign, 1);
    EXPECT_EQ(run.Text.left(sign.size()), sign) << name.toStdString();
    ASSERT_EQ(run.Positions.size(), 2u) << name.toStdString();
    EXPECT_EQ(run.Positions[1].x() - run.Positions[0].x(), 14) << name.toStdString();
    // The same pixels as the signs written in Unicode in an ordinary font,
    // where a surrogate pair's second unit advances by nothing.
    const std::u16string unicode = run.Text.toStdU16String();
    std::vector<int> advances = {14};
    if (sign.size() == 2) advances.push_back(0);
    advances.push_back(9);
    if (run.Text.size() > sign.size() + 1) advances.push_back(0);
    const bool symbol = c.sign == 0x03B1;
    const Bytes plain = drawing(0, symbol ? u"DejaVu Serif" : u"", unicode, advances);
    EXPECT_EQ(Shown(*TMetafile::Read(symbols), 40, 30), Shown(*TMetafile::Read(plain), 40, 30)) << name.toStdString();
  }
}

}  // namespace
