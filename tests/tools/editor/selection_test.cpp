// The selection: moving and copying it, ending it, its frame, Undo after a
// move, and a selection that reaches outside the picture.
#include <gtest/gtest.h>

#include "picture/snapshot.h"

#include "tests/tools/editor/frame_tools_fixture.h"

namespace frame_testing {
namespace {

TEST_F(FrameToolTest, SelectionMovedOrCopiedWithCtrlHeldAtEachMove) {
  const struct {
    const char* name;
    std::vector<Qt::KeyboardModifiers> keys;  // one for each move event, 40 pixels right: clear of the last place
    bool copied;
  } cases[] = {
      {"moved", {Qt::NoModifier, Qt::NoModifier, Qt::NoModifier}, false},
      {"copied", {Qt::ControlModifier, Qt::ControlModifier, Qt::ControlModifier}, true},
      {"Ctrl let go in the middle", {Qt::ControlModifier, Qt::ControlModifier, Qt::NoModifier}, false},
      {"Ctrl pressed in the middle", {Qt::NoModifier, Qt::ControlModifier, Qt::ControlModifier}, false},
  };
  for (const auto& c : cases) {
    form->Image1->Picture().SetGraphic(PaintedPicture());
    Interaction.Reset();
    MakeSelection();
    Down(QPoint(30, 50));
    int x = 30;
    bool filled = false;  // once filled, the place stays filled: a move restores only the selection's place
    for (Qt::KeyboardModifiers keys : c.keys) {
      To(QPoint(x += 40, 50), keys);
      filled = filled || !(keys & Qt::ControlModifier);
      EXPECT_EQ(Pixel(21, 45), filled ? kForeground : PaintedAt(21, 45)) << c.name << " at " << x;
    }
    Up();
    EXPECT_EQ(Difference(Picture(), *MovedPicture(120, 0, c.copied)), "") << c.name;
    EXPECT_EQ(StateNow(), State::Idle) << c.name;
  }
}

TEST_F(FrameToolTest, MoveOntoAnOverlappingPlaceShowsThePixelsOfThePress) {
  MakeSelection();
  Down(QPoint(30, 50));
  for (int i = 1; i <= 5; ++i) To(QPoint(30 + 3 * i, 50 + 2 * i));
  Up();
  EXPECT_EQ(Interaction.MarkRect, Rect(35, 50, 65, 80));
  EXPECT_EQ(Difference(Picture(), *MovedPicture(15, 10)), "");
}

TEST_F(FrameToolTest, ClickInsideEndsTheSelectionAndANewDragIsNeeded) {
  MakeSelection();
  Click(form->Image1, Qt::LeftButton, QPoint(30, 50));  // the frame shown before stays as pixels
  EXPECT_EQ(StateNow(), State::Idle);
  auto expected = PaintedPicture();
  expected->Canvas().DrawFocusRect(kFrame);
  EXPECT_EQ(Difference(Picture(), *expected), "");
  // A drag from inside the old place starts a new rubber frame.
  Drag(form->Image1, Qt::LeftButton, {QPoint(30, 50), QPoint(60, 80)});
  EXPECT_EQ(StateNow(), State::Selection);
  EXPECT_EQ(Interaction.MarkRect, Rect(30, 50, 60, 80));
  expected->Canvas().DrawFocusRect(Interaction.MarkRect);
  EXPECT_EQ(Difference(Picture(), *expected), "");
}

TEST_F(FrameToolTest, PressesOutsideHideAndShowTheFrameInTurn) {
  MakeSelection();
  auto shown = PaintedPicture();
  shown->Canvas().DrawFocusRect(kFrame);
  for (int i = 1; i <= 4; ++i) {
    Drag(form->Image1, Qt::LeftButton, {QPoint(200, 200), QPoint(260, 240)});
    EXPECT_EQ(StateNow(), State::Selection);
    EXPECT_EQ(Interaction.MarkRect, kFrame) << "no rubber frame starts";
    EXPECT_EQ(Difference(Picture(), i % 2 ? *PaintedPicture() : *shown), "") << i;
  }
}

TEST_F(FrameToolTest, RightButtonDragFromIdleWorksAtTheEmptyRectangleOfThePress) {
  for (const Tool& tool : kFrameTools) {
    Interaction.Reset();
    form->Image1->Picture().SetGraphic(PaintedPicture());
    Choose(tool);
    Drag(form->Image1, Qt::RightButton, {QPoint(100, 100), QPoint(150, 130)});
    EXPECT_EQ(Interaction.MarkRect, Rect(100, 100, 100, 100)) << tool.name;
    EXPECT_EQ(StateNow(), tool.button == kRect.button ? State::Selection : State::Idle) << tool.name;
    EXPECT_EQ(Difference(Picture(), *PaintedPicture()), "") << tool.name << ": nothing shows at an empty rectangle";
  }
}

TEST_F(FrameToolTest, SelectionNarrowerThanTwoPixelsOnlyTogglesUntilTheFillButton) {
  // The last is what a click leaves: the empty rectangle at the press point.
  const TRect narrow[] = {Rect(20, 40, 21, 70), Rect(20, 40, 50, 41), Rect(20, 40, 20, 40)};
  for (const TRect& r : narrow) {
    Interaction.Reset();
    form->Image1->Picture().SetGraphic(PaintedPicture());
    MakeSelection(r);
    for (int i = 0; i < 3; ++i) Click(form->Image1, Qt::LeftButton, QPoint(r.Left + (r.Width() - 1) / 2, r.Top + 1));
    EXPECT_EQ(StateNow(), State::Selection) << r.Right;
    Choose(kRectangle);
    Click(form->Image1, Qt::LeftButton, QPoint(21, 41));  // the outline is drawn at the selection
    EXPECT_EQ(Pixel(r.Left, r.Top), r.IsEmpty() ? PaintedAt(r.Left, r.Top) : kForeground) << r.Right;
    EXPECT_EQ(StateNow(), State::Selection);
    Click(form->SBBrush);
    EXPECT_EQ(StateNow(), State::Idle);
  }
}

TEST_F(FrameToolTest, UndoRightAfterAMoveGivesThePictureOfThePress) {
  // The press toggles the frame before the snapshot: a shown frame is not in
  // it, a frame that an earlier press had hidden is.
  for (const bool hiddenBefore : {false, true}) {
    Interaction.Reset();
    form->Image1->Picture().SetGraphic(PaintedPicture());
    MakeSelection();
    if (hiddenBefore) Click(form->Image1, Qt::LeftButton, QPoint(300, 300));
    Drag(form->Image1, Qt::LeftButton, {QPoint(30, 50), QPoint(130, 80)});
    form->Undo->trigger();
    Settle();
    auto expected = PaintedPicture();
    if (hiddenBefore) expected->Canvas().DrawFocusRect(kFrame);
    EXPECT_EQ(Difference(Picture(), *expected), "") << hiddenBefore;
  }
}

TEST_F(FrameToolTest, SelectionOutlivesToolChangesAndUndo) {
  MakeSelection();
  Click(form->SBLine);
  form->Undo->trigger();  // before any snapshot: the picture becomes empty
  Settle();
  Click(form->SBRect);
  EXPECT_EQ(StateNow(), State::Selection);
  EXPECT_EQ(Interaction.MarkRect, kFrame);
  // A press inside still begins a move, on whatever picture there is now.
  form->Image1->Picture().SetGraphic(PaintedPicture());
  Drag(form->Image1, Qt::LeftButton, {QPoint(30, 50), QPoint(40, 60)});
  // The press showed the frame on the new picture, so the snapshot and the
  // moved pixels hold its dots.
  auto expected = MovedPicture(10, 10);
  expected->Canvas().DrawFocusRect(Interaction.MarkRect);
  EXPECT_EQ(Difference(Picture(), *expected), "");
  EXPECT_EQ(StateNow(), State::Idle);
}

TEST_F(FrameToolTest, EraserReplacesTheSelectionsRectangleAndLeavesItsFrame) {
  MakeSelection();
  Choose(kErase);
  Click(form->Image1, Qt::LeftButton, QPoint(300, 200));
  EXPECT_EQ(Interaction.MarkRect, Rect(290, 190, 310, 210));
  EXPECT_EQ(StateNow(), State::Selection);
  // The old frame is pixels now, and a press inside the marker's place moves that.
  Choose(kRect);
  Drag(form->Image1, Qt::LeftButton, {QPoint(300, 200), QPoint(400, 200)});
  EXPECT_EQ(Interaction.MarkRect, Rect(390, 190, 410, 210));
  // The press showed the marker's dots again; they went into the snapshot
  // and moved along with the erased square.
  auto expected = PaintedPicture();
  TCanvas& c = expected->Canvas();
  c.DrawFocusRect(kFrame);
  c.Brush.Color = kForeground;
  c.FillRect(Rect(290, 190, 310, 210));
  c.Brush.Color = kBackground;
  c.FillRect(Rect(391, 191, 409, 209));
  c.DrawFocusRect(Interaction.MarkRect);
  EXPECT_EQ(Difference(Picture(), *expected), "");
}

TEST_F(FrameToolTest, LostReleasesLeaveTheFlagsForTheNextPress) {
  // A rubber frame whose release is lost: the next press starts a new one.
  Choose(kRectangle);
  RightClickReleasedOutside(QPoint(100, 100));
  EXPECT_EQ(StateNow(), State::RubberFrame);
  Drag(form->Image1, Qt::LeftButton, {QPoint(20, 40), QPoint(50, 70)});
  EXPECT_EQ(StateNow(), State::Idle);
  EXPECT_EQ(Pixel(20, 40), kForeground);
  // A move whose release is lost: the next selection's release still finds
  // Moving set and toggles the new frame off again.
  form->Image1->Picture().SetGraphic(PaintedPicture());
  MakeSelection();
  RightClickReleasedOutside(QPoint(30, 50));
  EXPECT_EQ(StateNow(), State::Move);
  Drag(form->Image1, Qt::LeftButton, {QPoint(200, 200), QPoint(260, 240)});
  EXPECT_EQ(StateNow(), State::Selection);
  EXPECT_EQ(Interaction.MarkRect, Rect(200, 200, 260, 240));
  EXPECT_EQ(Difference(Picture(), *PaintedPicture()), "");
}

TEST_F(FrameToolTest, SelectionDraggedOutsideThePictureAndBackComesBackFromTheSnapshot) {
  MakeSelection();
  Down(QPoint(30, 50));
  // Partly out at the left, wholly out at the left and above, wholly out at
  // the right, partly out at the right, wholly out below, back inside.
  const QPoint path[] = {{0, 50}, {-500, 50}, {-500, -900}, {735, 50}, {710, 50}, {700, 590}, {130, 150}};
  for (QPoint p : path) {
    To(p);
    const int dx = p.x() - 30, dy = p.y() - 50;
    EXPECT_EQ(Interaction.MarkRect, Rect(20 + dx, 40 + dy, 50 + dx, 70 + dy));
    auto expected = MovedPicture(dx, dy);
    expected->Canvas().DrawFocusRect(Interaction.MarkRect);
    EXPECT_EQ(Difference(Picture(), *expected), "") << p.x() << ", " << p.y();
  }
  Up();
  EXPECT_EQ(Difference(Picture(), *MovedPicture(100, 100)), "");
}

TEST_F(FrameToolTest, SelectionReachingOutsideThePictureMovesItsVisiblePart) {
  Picture().Canvas().Brush.Color = 0xFF0000;
  Picture().Canvas().FillRect(Rect(700, 500, 722, 527));
  MakeSelection(Rect(700, 500, 735, 560));
  Drag(form->Image1, Qt::LeftButton, {QPoint(710, 510), QPoint(610, 410)});
  EXPECT_EQ(StateNow(), State::Idle);
  EXPECT_EQ(Pixel(600, 400), 0xFF0000u);
  EXPECT_EQ(Pixel(621, 426), 0xFF0000u);
  EXPECT_EQ(Pixel(640, 440), clWhite) << "a place whose source lies outside keeps its pixels";
  EXPECT_EQ(Pixel(710, 510), kForeground);
}

TEST_F(FrameToolTest, PictureWithoutABitmapStopsTheStepsThatFetchIt) {
  const struct {
    Tool tool;
    int messages;  // press and release; the move only where the move step runs
  } cases[] = {{kRect, 2}, {kRectangle, 3}, {kFillRec, 3}, {kEllipse, 3}};
  for (const auto& c : cases) {
    errors.clear();
    Choose(c.tool);
    form->Image1->Picture().SetGraphic(std::make_unique<StandInIcon>());
    Drag(form->Image1, Qt::LeftButton, {QPoint(10, 10), QPoint(20, 20)});
    EXPECT_EQ(errors.size(), c.messages) << c.tool.name;
    EXPECT_EQ(StateNow(), State::Idle) << c.tool.name;
  }
}

}  // namespace
}  // namespace frame_testing
