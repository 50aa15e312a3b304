// The flood fill and its button through real Qt events: the colour each
// mouse button fills with, and one snapshot for Undo per press of the button.
#include "tests/support/window_fixture.h"
#include "tests/tools/editor/picture_compare.h"

namespace {

constexpr TColor kForeground = 0x0000FF;
constexpr TColor kBackground = 0xFF0000;
constexpr TColor kBorder = 0x000000;

class FillTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    form->Image2->Canvas().Brush.Color = kForeground;
    form->Image3->Canvas().Brush.Color = kBackground;
    DrawBox(Picture());
    Click(form->SBBrush);
    ASSERT_TRUE(form->SBBrush->Down());
  }
  // A one-pixel black frame around columns 11 .. 49 and rows 11 .. 29.
  static void DrawBox(TBitmap& bitmap) {
    for (int x = 10; x <= 50; ++x) bitmap.SetPixel(x, 10, kBorder), bitmap.SetPixel(x, 30, kBorder);
    for (int y = 10; y <= 30; ++y) bitmap.SetPixel(10, y, kBorder), bitmap.SetPixel(50, y, kBorder);
  }
  static std::unique_ptr<TBitmap> BoxFilledWith(TColor inside) {
    auto expected = StartPicture();
    DrawBox(*expected);
    expected->Canvas().Brush.Color = inside;
    expected->Canvas().FillRect(Rect(11, 11, 50, 30));
    return expected;
  }
};

TEST_F(FillTest, LeftFillsWithTheForegroundAnyOtherButtonWithTheBackground) {
  const struct {
    Qt::MouseButton button;
    TColor colour;
  } cases[] = {{Qt::LeftButton, kForeground}, {Qt::RightButton, kBackground}, {Qt::MiddleButton, kBackground}};
  for (const auto& c : cases) {
    form->Image1->Picture().SetGraphic(StartPicture());
    DrawBox(Picture());
    Click(form->Image1, c.button, QPoint(30, 20));
    EXPECT_EQ(Difference(Picture(), *BoxFilledWith(c.colour)), "") << c.button;
    EXPECT_EQ(form->Image1->Canvas().Brush.Color, c.colour) << c.button;
  }
}

TEST_F(FillTest, FillOfTheBrushColourOrOutsideThePictureChangesNothing) {
  Click(form->Image1, Qt::LeftButton, QPoint(30, 20));
  Click(form->Image1, Qt::LeftButton, QPoint(30, 20));  // already the foreground colour
  EXPECT_EQ(Difference(Picture(), *BoxFilledWith(kForeground)), "");
  // A picture smaller than the area: the press lies outside its pixels.
  form->Image1->Picture().SetGraphic(std::make_unique<TBitmap>(100, 100));
  Click(form->Image1, Qt::RightButton, QPoint(300, 300));
  EXPECT_EQ(PaintedPixels(Picture()), 0);
  EXPECT_EQ(form->Image1->Canvas().Brush.Color, kBackground) << "the brush is set all the same";
}

TEST_F(FillTest, UndoTakesBackEveryFillSinceTheButtonWentDown) {
  auto atChoice = StartPicture();
  DrawBox(*atChoice);
  Click(form->Image1, Qt::LeftButton, QPoint(30, 20));
  Click(form->Image1, Qt::LeftButton, QPoint(300, 300));  // the whole outside
  form->Undo->trigger();
  EXPECT_EQ(Difference(Picture(), *atChoice), "");

  // Up and down again: the next snapshot holds the first fill.
  Click(form->Image1, Qt::RightButton, QPoint(30, 20));
  Click(form->SBBrush);
  ASSERT_FALSE(form->SBBrush->Down());
  Click(form->SBBrush);
  Click(form->Image1, Qt::LeftButton, QPoint(30, 20));
  Click(form->Image1, Qt::LeftButton, QPoint(300, 300));
  form->Undo->trigger();
  EXPECT_EQ(Difference(Picture(), *BoxFilledWith(kBackground)), "");
}

}  // namespace
