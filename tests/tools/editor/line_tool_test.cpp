// The line tool through real Qt events: the rubber line, the final line and
// the inverting mode that a lost release leaves behind.
#include "tests/support/window_fixture.h"
#include "tests/tools/editor/picture_compare.h"

namespace {

class LineTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Click(form->SBLine);
    ASSERT_TRUE(form->SBLine->Down());
  }
  // The start picture with one black copy-mode line, end pixel left out.
  static std::unique_ptr<TBitmap> WithLine(QPoint from, QPoint to) {
    auto expected = StartPicture();
    expected->Canvas().MoveTo(from.x(), from.y());
    expected->Canvas().LineTo(to.x(), to.y());
    return expected;
  }
  TCanvas& Surface() { return form->Image1->Canvas(); }
};

TEST_F(LineTest, RubberLineFollowsThePointerAndLeavesNoTrace) {
  const QPoint start(10, 10);
  Press(form->Image1, Qt::LeftButton, start);
  EXPECT_EQ(Surface().Pen.Mode, TPenMode::pmNotXor);
  // Over white a black pen in the inverting mode paints black, so each
  // rubber line looks exactly like the line drawn in copy mode.
  for (QPoint to : {QPoint(300, 40), QPoint(40, 300), QPoint(-50, 200), QPoint(5, 12)}) {
    Move(form->Image1, to);
    Settle();
    EXPECT_EQ(Difference(Picture(), *WithLine(start, to)), "") << "rubber line to " << to.x() << ", " << to.y();
  }
  const QPoint end(200, 100);
  Move(form->Image1, end);
  Release(form->Image1, Qt::LeftButton, end);
  Settle();
  EXPECT_EQ(Difference(Picture(), *WithLine(start, end)), "");
  EXPECT_EQ(Surface().Pen.Mode, TPenMode::pmCopy);
}

TEST_F(LineTest, RubberLinesOverColouredPixelsGiveThemBack) {
  auto before = StartPicture();
  for (int x = 0; x < 722; ++x) {
    for (int y = 40; y < 60; ++y) {
      Picture().SetPixel(x, y, 0x00FF00);
      before->SetPixel(x, y, 0x00FF00);
    }
  }
  Press(form->Image1, Qt::LeftButton, QPoint(20, 20));
  Move(form->Image1, QPoint(400, 80));
  Move(form->Image1, QPoint(300, 90));
  Settle();
  // The line to (300, 90) crosses the band at x = 20 + 4 (y - 20).
  EXPECT_EQ(Picture().GetPixel(140, 50), 0xFF00FFu) << "the green crossed by the black rubber line is inverted";
  EXPECT_EQ(Picture().GetPixel(140, 51), 0x00FF00u);
  Move(form->Image1, QPoint(20, 20));  // the rubber line shrinks to nothing
  Settle();
  EXPECT_EQ(Difference(Picture(), *before), "");
  Release(form->Image1, Qt::LeftButton, QPoint(20, 20));
}

TEST_F(LineTest, GesturesThatDrawOnlyTheFinalLine) {
  struct Case {
    const char* name;
    Qt::MouseButton button;
    QPoint from, to;
  };
  const Case cases[] = {
      {"click at one point", Qt::LeftButton, {50, 50}, {50, 50}},
      {"right-button drag", Qt::RightButton, {30, 30}, {250, 120}},
      {"middle-button drag", Qt::MiddleButton, {30, 200}, {250, 120}},
  };
  for (const Case& c : cases) {
    form->Image1->Picture().SetGraphic(StartPicture());
    auto expected = c.from == c.to ? StartPicture() : WithLine(c.from, c.to);
    Press(form->Image1, c.button, c.from);
    Move(form->Image1, (c.from + c.to) / 2);
    Settle();
    EXPECT_EQ(PaintedPixels(Picture()), 0) << c.name << ": no rubber line";
    Move(form->Image1, c.to);
    Release(form->Image1, c.button, c.to);
    Settle();
    EXPECT_EQ(Difference(Picture(), *expected), "") << c.name;
  }
}

TEST_F(LineTest, WhiteForegroundShowsNoRubberLineAndDrawsWhite) {
  form->Image2->Canvas().Brush.Color = clWhite;
  for (int x = 0; x < 722; ++x) Picture().SetPixel(x, 100, 0x336699);
  Press(form->Image1, Qt::LeftButton, QPoint(100, 50));
  Move(form->Image1, QPoint(100, 150));
  Settle();
  EXPECT_EQ(Pixel(100, 100), 0x336699u);
  Release(form->Image1, Qt::LeftButton, QPoint(100, 150));
  Settle();
  EXPECT_EQ(Pixel(100, 100), clWhite);
}

TEST_F(LineTest, LostReleaseLeavesTheInvertingModeForThePen) {
  for (int x = 0; x < 722; ++x) Picture().SetPixel(x, 100, 0x00FF00);
  Press(form->Image1, Qt::RightButton, QPoint(10, 10));
  Move(form->Image1, QPoint(-40, 10));
  Release(form->Image1, Qt::RightButton, QPoint(-40, 10));  // outside: never reported
  Settle();
  EXPECT_EQ(Surface().Pen.Mode, TPenMode::pmNotXor);
  Click(form->SBPen);
  Drag(form->Image1, Qt::LeftButton, {QPoint(50, 90), QPoint(50, 110)});
  EXPECT_EQ(Pixel(50, 100), 0xFF00FFu) << "the black pen inverts the green it crosses";
  EXPECT_EQ(Pixel(50, 95), clBlack);
  EXPECT_EQ(Pixel(51, 100), 0x00FF00u);
}

}  // namespace
