// The text tool through real Qt events: what it stamps, the size it sets,
// and its failure on a size field that holds no number.
#include <QSet>

#include "tests/support/window_fixture.h"
#include "tests/tools/editor/picture_compare.h"
#include "tools/interaction_state.h"
#include "tools/text_tool.h"

namespace {

constexpr TColor kBox = 0x00FFFF;

class TextTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    form->Image1->Canvas().Brush.Color = kBox;  // as a confirmed colour dialog leaves it: the box shows
    Click(form->SBText);
    ASSERT_TRUE(form->SBText->Down());
  }
  void Stamp(const QString& size, const QString& text, QPoint at) {
    form->Edit1->setText(size);
    form->Edit2->setText(text);
    Click(form->Image1, Qt::LeftButton, at);
  }
  // The smallest rectangle holding every pixel that is not white.
  QRect PaintedBounds() {
    QRect bounds;
    for (int y = 0; y < Picture().Height(); ++y) {
      for (int x = 0; x < Picture().Width(); ++x) {
        if (Pixel(x, y) != clWhite) bounds |= QRect(x, y, 1, 1);
      }
    }
    return bounds;
  }
};

TEST_F(TextTest, StartTextAtTwelvePointsIsABoxOfTwelvePointCellsInTwoColours) {
  ASSERT_EQ(form->Edit2->Text(), QString::fromUtf8("Текст"));
  Stamp("12", form->Edit2->Text(), QPoint(20, 30));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(form->Image1->Canvas().Font.Size, 12);
  const QRect box = PaintedBounds();
  EXPECT_EQ(box.topLeft(), QPoint(20, 30));
  // As high as the character cells of the size just set, which hold at
  // least the 16-pixel character height of 12 points.
  const TCanvas& surface = form->Image1->Canvas();
  EXPECT_EQ(box.height(), surface.TextHeight(QString::fromUtf8("Текст")));
  EXPECT_GE(box.height(), 16);
  EXPECT_EQ(box.width(), surface.TextWidth(QString::fromUtf8("Текст")));
  EXPECT_EQ(form->Image1->Canvas().PenPos, (TPoint{20 + box.width(), 30}));
  QSet<TColor> colours;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) colours << Pixel(x, y);
  }
  EXPECT_EQ(colours, (QSet<TColor>{kBox, clWindowText}));
}

TEST_F(TextTest, OnlyTheFirstFifteenCharactersAreStamped) {
  Stamp("10", "ABCDEFGHIJKLMNOPQRST", QPoint(5, 10));
  Stamp("10", "ABCDEFGHIJKLMNO", QPoint(5, 200));
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 722; ++x) {
      ASSERT_EQ(Pixel(x, 10 + y), Pixel(x, 200 + y)) << "at " << x << ", " << 10 + y;
    }
  }
  EXPECT_NE(Pixel(6, 11), clWhite);
}

TEST_F(TextTest, EmptyTextSetsTheSizeAndDrawsNothing) {
  Stamp("20", "", QPoint(40, 40));
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(form->Image1->Canvas().Font.Size, 20);
  EXPECT_EQ(PaintedPixels(Picture()), 0);
}

TEST_F(TextTest, SizeFieldWithoutANumberFailsBeforeAnythingIsSet) {
  const struct {
    const char* size;
    const char* message;
  } cases[] = {{"", "'' is not a valid integer value."}, {"12 ", "'12 ' is not a valid integer value."}};
  for (const auto& c : cases) {
    errors.clear();
    Stamp(c.size, "Текст", QPoint(40, 40));
    EXPECT_EQ(errors, QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(form->Image1->Canvas().Font.Size, 8) << c.size;
    EXPECT_EQ(PaintedPixels(Picture()), 0) << c.size;
    EXPECT_EQ(Interaction.StartX, 40) << "the dispatch has set the press point already";
  }
}

// Sizes with no natural meaning still stamp a sane, bounded box at once.
TEST_F(TextTest, UnusualSizesStampABoundedBox) {
  for (const char* size : {"0", "-12", "100000", "-2147483648", "2147483647"}) {
    form->Image1->Picture().SetGraphic(StartPicture());
    form->Image1->Canvas().Brush.Color = kBox;
    Stamp(size, "Текст", QPoint(20, 30));
    EXPECT_TRUE(errors.isEmpty()) << size;
    EXPECT_EQ(form->Image1->Canvas().Font.Size, QString(size).toInt()) << size;
    const QRect box = PaintedBounds();
    EXPECT_EQ(box.topLeft(), QPoint(20, 30)) << size;
    EXPECT_GT(box.height(), 0) << size;
  }
}

TEST(FirstCharactersTest, CountsCharactersNotCodeUnits) {
  const QString smile = QString::fromUtf8("\U0001F600");  // two code units, one character
  const struct {
    QString text;
    qsizetype count;
    QString expected;
  } cases[] = {
      {"", 15, ""},
      {"short", 15, "short"},
      {"ABCDEFGHIJKLMNOPQRST", 15, "ABCDEFGHIJKLMNO"},
      {"ABCDEFGHIJKLMN" + smile + "XYZ", 15, "ABCDEFGHIJKLMN" + smile},
      {smile + smile + smile, 2, smile + smile},
      {QString("ab") + QChar(0xD800), 15, QString("ab") + QChar(0xD800)},  // a lone half counts as one
      {QString(QChar(0xD800)) + "bc", 1, QString(QChar(0xD800))},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstCharacters(c.text, c.count), c.expected) << c.text.toStdString();
}

}  // namespace
