// The tool group, the pointer dispatch and the freehand pen, through real
// Qt events on the real window.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include "picture/snapshot.h"
#include "tests/support/window_fixture.h"
#include "tools/interaction_state.h"

namespace {

class ToolGroupTest : public WindowTest {
 protected:
  QList<TSpeedButton*> Group() const {
    return {form->SBLine, form->SBRectangle, form->SBEllipse, form->SBPen, form->SBErase,
            form->SBRect, form->SBFillRec,   form->SBBrush,   form->SBText};
  }
  // The result keeps the order of Group(), so comparing it with a list of one button checks both
  // that this button is down and that the other eight are up.
  QList<TSpeedButton*> DownButtons() const {
    QList<TSpeedButton*> down;
    for (TSpeedButton* b : Group()) {
      if (b->Down()) down << b;
    }
    return down;
  }
};

TEST_F(ToolGroupTest, LeftClicksPutOneButtonDownAtMostAndAllowAllUp) {
  Click(form->SBRectangle);
  EXPECT_EQ(DownButtons(), QList<TSpeedButton*>{form->SBRectangle});
  Click(form->SBPen);  // puts SBRectangle up
  EXPECT_EQ(DownButtons(), QList<TSpeedButton*>{form->SBPen});
  Click(form->SBPen);  // the down button goes up: no tool
  EXPECT_TRUE(DownButtons().isEmpty());
}

TEST_F(ToolGroupTest, OtherButtonsAndReleasesElsewhereDoNothing) {
  Click(form->SBPen, Qt::RightButton);
  Click(form->SBPen, Qt::MiddleButton);
  EXPECT_TRUE(DownButtons().isEmpty());
  // A click counts only when the release lands on the button too. The pointer leaves the button
  // while it is held, so this press must not put it down.
  Press(form->SBPen, Qt::LeftButton, QPoint(5, 5));
  Move(form->SBPen, QPoint(60, 5));
  Release(form->SBPen, Qt::LeftButton, QPoint(60, 5));
  Settle();
  EXPECT_TRUE(DownButtons().isEmpty());
  // A plain button outside the group never stays down; its click opens the
  // colour dialog, which is cancelled here.
  QTimer canceller;
  // The dialog runs its own event loop inside the Click below, so only something already scheduled
  // can close it. The timer is therefore started first, and it repeats because a tick may come
  // before the dialog is there, when activeModalWidget() gives null.
  QObject::connect(&canceller, &QTimer::timeout, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
  });
  canceller.start(10);
  Click(form->SBColor);
  canceller.stop();
  EXPECT_FALSE(form->SBColor->Down());
  EXPECT_TRUE(DownButtons().isEmpty());
}

// The button changes its state before its click handler runs, and the handler decides by that
// state: a snapshot when the button has gone down, none when it has gone up. The interaction flags
// are cleared in both cases.
TEST_F(ToolGroupTest, FillButtonsClickSeesTheStateTheClickLeft) {
  Interaction.Dragging = Interaction.Moving = Interaction.Selected = true;
  Click(form->SBBrush);  // down: a snapshot of the picture is taken
  EXPECT_EQ(UndoBitmap->Width(), 722);
  EXPECT_EQ(UndoBitmap->Height(), 527);
  EXPECT_FALSE(Interaction.Dragging || Interaction.Moving || Interaction.Selected);
  // Emptying the bitmap makes a snapshot on the second click visible: the width would go back from
  // 0 to 722.
  UndoBitmap->SetSize(0, 0);
  Interaction.Dragging = Interaction.Moving = Interaction.Selected = true;
  Click(form->SBBrush);  // up: no snapshot, the flags are still cleared
  EXPECT_EQ(UndoBitmap->Width(), 0);
  EXPECT_FALSE(Interaction.Dragging || Interaction.Moving || Interaction.Selected);
}

// The flags start out set so that clearing them can be seen. Dragging and Moving end with the
// release, while Selected has to survive a plain click.
TEST_F(WindowTest, PressWithNoToolSetsTheStartPointAndReleaseClearsTheDragFlags) {
  Interaction.Dragging = Interaction.Moving = Interaction.Selected = true;
  Click(form->Image1, Qt::RightButton, QPoint(33, 44));
  EXPECT_EQ(Interaction.StartX, 33);
  EXPECT_EQ(Interaction.StartY, 44);
  EXPECT_FALSE(Interaction.Dragging);
  EXPECT_FALSE(Interaction.Moving);
  EXPECT_TRUE(Interaction.Selected);
  EXPECT_EQ(Pixel(33, 44), clWhite);
}

// The drag flags are cleared by the release handler, so they stay set when the release happens
// outside the area. The later left click, released inside, shows that the next reported release
// clears Dragging.
TEST_F(WindowTest, ReleaseOfAnotherButtonOutsideTheAreaIsNotReported) {
  Interaction.Dragging = Interaction.Moving = true;
  Press(form->Image1, Qt::RightButton, QPoint(10, 10));
  Move(form->Image1, QPoint(-40, 10));
  Release(form->Image1, Qt::RightButton, QPoint(-40, 10));
  Settle();
  EXPECT_TRUE(Interaction.Dragging);
  EXPECT_TRUE(Interaction.Moving);
  Click(form->Image1, Qt::LeftButton, QPoint(10, 10));
  EXPECT_FALSE(Interaction.Dragging);
}

TEST_F(WindowTest, SecondPressOfADoubleClickIsAPress) {
  QList<TShiftState> presses;
  // The wrapper records the shift state and then calls the saved handler, so the press is still
  // handled as usual; the check of StartX at the end depends on that.
  auto original = form->Image1->OnMouseDown;
  form->Image1->OnMouseDown = [&](QObject* s, TMouseButton b, TShiftState sh, std::int32_t x, std::int32_t y) {
    presses << sh;
    original(s, b, sh, x, y);
  };
  // Two quick clicks: the window system reports the second press as a
  // double-click event only.
  QTest::mouseDClick(form->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
  Settle();
  ASSERT_EQ(presses.size(), 2);
  EXPECT_FALSE(presses[0] & ssDouble);
  EXPECT_TRUE(presses[1] & ssDouble);
  EXPECT_EQ(Interaction.StartX, 40);
}

TEST_F(WindowTest, KeysHeldAtEachEventReachItsHandler) {
  QList<TShiftState> moves;
  auto original = form->Image1->OnMouseMove;
  form->Image1->OnMouseMove = [&](QObject* s, TShiftState sh, std::int32_t x, std::int32_t y) {
    if (sh & ssLeft) moves << sh;  // the pointer's arrival at the press point is a move too
    original(s, sh, x, y);
  };
  Press(form->Image1, Qt::LeftButton, QPoint(10, 10));
  Move(form->Image1, QPoint(20, 10), Qt::ControlModifier);
  Move(form->Image1, QPoint(30, 10));
  Move(form->Image1, QPoint(40, 10), Qt::ControlModifier | Qt::ShiftModifier);
  Release(form->Image1, Qt::LeftButton, QPoint(40, 10));
  Settle();
  // This must be an ASSERT, since the lines below index the list. They compare whole states, so a
  // Ctrl left over from the first move would fail the second.
  ASSERT_EQ(moves.size(), 3);
  EXPECT_EQ(moves[0], ssLeft | ssCtrl);
  EXPECT_EQ(moves[1], ssLeft);
  EXPECT_EQ(moves[2], ssLeft | ssCtrl | ssShift);
}

class PenTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Click(form->SBPen);
    ASSERT_TRUE(form->SBPen->Down());
  }
  // The picture starts out white, so this counts what the pen has drawn, as long as it does not
  // draw in white.
  int ColouredPixels() {
    int n = 0;
    for (int y = 0; y < Picture().Height(); ++y) {
      for (int x = 0; x < Picture().Width(); ++x) n += Pixel(x, y) != clWhite;
    }
    return n;
  }
};

TEST_F(PenTest, AClickDrawsNothing) {
  Click(form->Image1, Qt::LeftButton, QPoint(10, 10));
  EXPECT_EQ(ColouredPixels(), 0);
}

// A segment includes its start and leaves out its end: from (10, 10) to (20, 10) it paints columns
// 10 to 19, ten pixels. In the second stroke (30, 35) is black only because the next segment
// starts there, while (35, 35) has no successor and stays white.
TEST_F(PenTest, StrokeLeavesOutItsLastPoint) {
  Drag(form->Image1, Qt::LeftButton, {QPoint(10, 10), QPoint(20, 10)});
  for (int x = 10; x <= 19; ++x) EXPECT_EQ(Pixel(x, 10), clBlack) << x;
  EXPECT_EQ(Pixel(20, 10), clWhite);
  EXPECT_EQ(ColouredPixels(), 10);
  Drag(form->Image1, Qt::LeftButton, {QPoint(30, 30), QPoint(30, 35), QPoint(35, 35)});
  EXPECT_EQ(Pixel(30, 35), clBlack);  // where the next segment begins
  EXPECT_EQ(Pixel(35, 35), clWhite);
}

TEST_F(PenTest, RightAndMiddleDragsDrawNothing) {
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    Drag(form->Image1, button, {QPoint(10, 10), QPoint(50, 10), QPoint(50, 60)});
  }
  EXPECT_EQ(ColouredPixels(), 0);
}

TEST_F(PenTest, MovesWithoutTheLeftButtonDrawNothing) {
  Click(form->Image1, Qt::LeftButton, QPoint(10, 10));
  Move(form->Image1, QPoint(60, 10));
  Settle();
  EXPECT_EQ(ColouredPixels(), 0);
}

// The picture has columns 0 to 721. Points outside it still count as ends of segments, so the way
// out paints row 100 up to the right edge and the way back paints row 200 from that edge. Column
// 700 of row 200 is the stroke's last point and stays white. The second drag does the same on the
// left with far negative coordinates.
TEST_F(PenTest, StrokeLeavingTheAreaGoesOnWhereItCrossesThePicture) {
  // Out to the right beyond the scroll box, down, and back in.
  Drag(form->Image1, Qt::LeftButton, {QPoint(700, 100), QPoint(800, 100), QPoint(800, 200), QPoint(700, 200)});
  for (int x = 700; x <= 721; ++x) {
    EXPECT_EQ(Pixel(x, 100), clBlack) << x;
    EXPECT_EQ(Pixel(x, 200), x == 700 ? clWhite : clBlack) << x;
  }
  Drag(form->Image1, Qt::LeftButton, {QPoint(5, 300), QPoint(-3000, 300), QPoint(-3000, 310), QPoint(5, 310)});
  for (int x = 0; x <= 5; ++x) {
    EXPECT_EQ(Pixel(x, 300), clBlack) << x;
    EXPECT_EQ(Pixel(x, 310), x == 5 ? clWhite : clBlack) << x;
  }
}

TEST_F(PenTest, ThousandsOfMovesMakeOneChainOfSegments) {
  Press(form->Image1, Qt::LeftButton, QPoint(0, 0));
  // The pointer sweeps a row of 700 columns, then starts again two rows lower: move 350 is at
  // (350, 0), move 2450 at (350, 6), and move 3000 at (200, 8), where the release follows. The
  // long segments back to column 0 pass column 350 on the odd rows between, so they cannot stand
  // in for the pixels checked below.
  for (int i = 1; i <= 3000; ++i) Move(form->Image1, QPoint(i % 700, (i / 700) * 2));
  Release(form->Image1, Qt::LeftButton, QPoint(3000 % 700, 8));
  Settle();
  EXPECT_EQ(Pixel(350, 0), clBlack);
  EXPECT_EQ(Pixel(350, 6), clBlack);
}

// Each handler fails before it changes any shared state: the press at column 10 leaves StartX at
// 7, and the release leaves Dragging set. A drag with two points makes three events, hence three
// messages.
TEST_F(PenTest, PictureWithoutABitmapFailsEveryPressAndRelease) {
  form->Image1->Picture().SetGraphic(std::make_unique<StandInIcon>());
  Interaction.StartX = 7;
  Interaction.Dragging = true;
  Drag(form->Image1, Qt::LeftButton, {QPoint(10, 10), QPoint(20, 20)});
  EXPECT_EQ(Interaction.StartX, 7);
  EXPECT_TRUE(Interaction.Dragging);
  const QString message = QStringLiteral("Can only modify an image if it contains a bitmap.");
  EXPECT_EQ(errors, (QStringList{message, message, message}));  // press, the move step, release
}

}  // namespace
