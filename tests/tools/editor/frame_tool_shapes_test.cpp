// The shapes the frame tools draw on release: outlines, filled rectangles
// and ellipses, and a shape tool clicked beside a selection.
#include <gtest/gtest.h>

#include "tests/tools/editor/frame_tools_fixture.h"

namespace frame_testing {
namespace {

// The four drags join opposite corners of kFrame, so the tool has to sort the coordinates itself:
// from (50, 40) to (20, 70) must still give (20, 40, 50, 70). The detour over (35, 90) makes a
// rubber frame that reaches below the result and has to be erased again.
TEST_F(FrameToolTest, DragsInEitherDirectionGiveOneRectangleAndItsOutline) {
  const QPoint corners[][2] = {{{20, 40}, {50, 70}}, {{50, 70}, {20, 40}}, {{50, 40}, {20, 70}}, {{20, 70}, {50, 40}}};
  Choose(kRectangle);
  for (const auto& drag : corners) {
    form->Image1->Picture().SetGraphic(StartPicture());
    Drag(form->Image1, Qt::LeftButton, {drag[0], QPoint(35, 90), drag[1]});
    EXPECT_EQ(Interaction.MarkRect, kFrame) << drag[0].x() << ", " << drag[0].y();
    // Columns 20 to 49 and rows 40 to 69, no dot of the rubber frame left.
    for (int y = 30; y < 80; ++y) {
      for (int x = 10; x < 60; ++x) {
        const bool ring =
            (x == 20 || x == 49) && y >= 40 && y <= 69 ? true : (y == 40 || y == 69) && x >= 20 && x <= 49;
        ASSERT_EQ(Pixel(x, y), ring ? kForeground : clWhite) << x << ", " << y;
      }
    }
    // Two rows of 30 pixels and two columns of 28 without their corners make 116. Counting over
    // the whole picture also catches remains below row 79, where the loop above does not look but
    // the frame to (35, 90) did reach.
    EXPECT_EQ(PaintedPixels(Picture()), 2 * 30 + 2 * 28);
  }
}

TEST_F(FrameToolTest, FilledRectangleIsTheBackgroundInsideTheForegroundRing) {
  form->Image1->Picture().SetGraphic(StartPicture());
  Choose(kFillRec);
  Drag(form->Image1, Qt::LeftButton, {QPoint(50, 70), QPoint(20, 40)});
  auto expected = StartPicture();
  expected->Canvas().Brush.Color = kBackground;
  expected->Canvas().FillRect(Rect(21, 41, 49, 69));
  // FrameRect paints with the brush, so the colour has to change between the two calls. The fill
  // covers columns 21 to 48 and rows 41 to 68, which leaves a ring one pixel wide.
  expected->Canvas().Brush.Color = kForeground;
  expected->Canvas().FrameRect(kFrame);
  EXPECT_EQ(Difference(Picture(), *expected), "");
  EXPECT_EQ(form->Image1->Canvas().Brush.Color, kBackground) << "the brush stays for the next ellipse";
}

TEST_F(FrameToolTest, EllipseIsFilledWithTheBrushColourSetLast) {
  constexpr TColor kFillColour = 0xFF0000;
  const struct {
    const char* name;
    std::function<void()> before;
    TColor inside;
  } cases[] = {
      {"fresh surface", [] {}, clWhite},
      {"flood fill",
       [this] {
         form->Image2->Canvas().Brush.Color = kFillColour;
         Click(form->SBBrush);
         Click(form->Image1, Qt::LeftButton, QPoint(500, 400));
         // With the foreground set back, an ellipse that took its fill from Image2 instead of the
         // surface's brush would show 0x0000FF here.
         form->Image2->Canvas().Brush.Color = kForeground;
       },
       kFillColour},
      {"filled rectangle",
       [this] {
         Choose(kFillRec);
         Drag(form->Image1, Qt::LeftButton, {QPoint(400, 400), QPoint(420, 420)});
       },
       kBackground},
      {"eraser",
       [this] {
         Choose(kErase);
         Click(form->Image1, Qt::LeftButton, QPoint(400, 300));
       },
       kBackground},
  };
  for (const auto& c : cases) {
    form->Image1->Picture().SetGraphic(StartPicture());
    c.before();
    Choose(kEllipse);
    Drag(form->Image1, Qt::LeftButton, {QPoint(200, 200), QPoint(260, 240)});
    EXPECT_EQ(Pixel(230, 220), c.inside) << c.name;
  }
}

// The click only triggers the drawing; the place comes from MarkRect. The selection outlives the
// release, so the second click draws over the same ring, and the new colour proves that it did.
TEST_F(FrameToolTest, ShapeToolClickedOutsideASelectionDrawsAtItEveryTime) {
  MakeSelection();
  Choose(kRectangle);
  for (TColor colour : {TColor{0x0000FF}, TColor{0xFF00FF}}) {
    form->Image2->Canvas().Brush.Color = colour;
    Click(form->Image1, Qt::LeftButton, QPoint(400, 300));
    EXPECT_EQ(Pixel(kFrame.Left, kFrame.Top), colour);
    EXPECT_EQ(Pixel(kFrame.Right - 1, kFrame.Bottom - 1), colour);
    EXPECT_EQ(StateNow(), State::Selection);
  }
}

}  // namespace
}  // namespace frame_testing
