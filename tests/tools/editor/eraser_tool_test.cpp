// The eraser through real Qt events: its squares of the background colour
// and the dotted marker around the pointer.
#include "tests/support/window_fixture.h"
#include "tests/tools/editor/picture_compare.h"
#include "tools/interaction_state.h"

namespace {

// Drives the eraser with presses, moves and releases on Image1 and compares the whole picture with
// an expected one, built by filling squares on a fresh start picture. The fixture first puts a
// background colour on Image3's brush and clicks the eraser button. The tests cover the marker,
// the gaps in a stroke, the other buttons and the moment the colour is taken.
constexpr TColor kBackground = 0x00FF00;

class EraserTest : public WindowTest {
 protected:
  void SetUp() override {
    // Must come first: it creates the form used below.
    WindowTest::SetUp();
    form->Image3->Canvas().Brush.Color = kBackground;
    Click(form->SBErase);
    ASSERT_TRUE(form->SBErase->Down());
  }
  // The start picture with the erased squares at the given points.
  static std::unique_ptr<TBitmap> WithSquares(std::initializer_list<QPoint> points) {
    auto expected = StartPicture();
    expected->Canvas().Brush.Color = kBackground;
    // The right and bottom edges are exclusive, so a point at (100, 60) fills x 91 to 108 and y 51
    // to 68.
    for (QPoint p : points) expected->Canvas().FillRect(Rect(p.x() - 9, p.y() - 9, p.x() + 9, p.y() + 9));
    return expected;
  }
};

TEST_F(EraserTest, PressShowsTheMarkerAroundOneSquareAndReleaseRemovesIt) {
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    // A fresh picture for each button, or the previous pass's square would remain.
    form->Image1->Picture().SetGraphic(StartPicture());
    const QPoint at(100, 60);
    Press(form->Image1, button, at);
    // Press alone does not run queued events, as Click and Drag do.
    Settle();
    EXPECT_EQ(Interaction.MarkRect, Rect(90, 50, 110, 70)) << button;
    // The marker's dotted ring is the only change beside the square.
    auto withMarker = WithSquares({at});
    // The ring runs one pixel outside the square, at x 90 and 109, so neither covers the other.
    withMarker->Canvas().DrawFocusRect(Interaction.MarkRect);
    EXPECT_EQ(Difference(Picture(), *withMarker), "") << button;
    Release(form->Image1, button, at);
    Settle();
    EXPECT_EQ(Difference(Picture(), *WithSquares({at})), "") << button;
    EXPECT_EQ(Pixel(91, 51), kBackground) << "the square begins nine pixels left of and above the pointer";
    EXPECT_EQ(Pixel(108, 68), kBackground) << "and ends eight pixels right of and below it";
    for (QPoint ring : {QPoint(90, 60), QPoint(109, 60), QPoint(100, 50), QPoint(100, 69)}) {
      EXPECT_EQ(Pixel(ring.x(), ring.y()), clWhite) << button << " ring at " << ring.x() << ", " << ring.y();
    }
  }
}

TEST_F(EraserTest, StrokePaintsASquareAtEveryReportedPointOnly) {
  // The first two squares overlap; the next starts at x 141, leaving 62 to 140 untouched.
  Drag(form->Image1, Qt::LeftButton, {QPoint(50, 50), QPoint(53, 50), QPoint(150, 50), QPoint(150, 200)});
  EXPECT_EQ(Difference(Picture(), *WithSquares({{50, 50}, {53, 50}, {150, 50}, {150, 200}})), "");
  EXPECT_EQ(Pixel(100, 50), clWhite) << "a fast stroke leaves gaps";
  EXPECT_EQ(Interaction.MarkRect, Rect(140, 190, 160, 210));
}

TEST_F(EraserTest, DragsWithOtherButtonsPaintOnlyThePressSquare) {
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    form->Image1->Picture().SetGraphic(StartPicture());
    Drag(form->Image1, button, {QPoint(50, 50), QPoint(120, 50), QPoint(200, 80)});
    EXPECT_EQ(Difference(Picture(), *WithSquares({{50, 50}})), "") << button;
  }
}

TEST_F(EraserTest, SquaresUseTheBackgroundTakenAtThePress) {
  Press(form->Image1, Qt::LeftButton, QPoint(50, 50));
  // Only Image3's brush changes; the move must still paint the old colour.
  form->Image3->Canvas().Brush.Color = 0x0000FF;  // changed while the button is down
  Move(form->Image1, QPoint(100, 50));
  Release(form->Image1, Qt::LeftButton, QPoint(100, 50));
  Settle();
  EXPECT_EQ(Pixel(100, 50), kBackground);
  EXPECT_EQ(form->Image1->Canvas().Brush.Color, kBackground) << "the brush stays for later tools";
}

}  // namespace
