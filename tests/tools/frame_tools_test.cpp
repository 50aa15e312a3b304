// The frame tools (selection, rectangle outline, filled rectangle, ellipse)
// through real Qt events on the real window: first their state machine as a
// table of transitions, then the behaviours that follow from it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "picture/snapshot.h"
#include "tests/support/window_fixture.h"
#include "tests/tools/picture_compare.h"
#include "tools/interaction_state.h"

namespace {

constexpr TColor kForeground = 0x0000FF;
constexpr TColor kBackground = 0x00FF00;

// The selection and rubber frame most cases use: a drag from (20, 40) to (50, 70).
const TRect kFrame = Rect(20, 40, 50, 70);

enum class State { Idle, RubberFrame, Selection, Move, Other };

const char* NameOf(State s) {
  switch (s) {
    case State::Idle: return "Idle";
    case State::RubberFrame: return "RubberFrame";
    case State::Selection: return "Selection";
    case State::Move: return "Move";
    case State::Other: break;
  }
  return "Other";
}

State StateNow() {
  if (!Dragging && !Selected && !Moving) return State::Idle;
  if (Dragging && !Selected && !Moving) return State::RubberFrame;
  if (!Dragging && Selected && !Moving) return State::Selection;
  if (!Dragging && !Selected && Moving) return State::Move;
  return State::Other;
}

std::ostream& operator<<(std::ostream& out, State s) { return out << NameOf(s); }

struct Tool {
  const char* name;
  TSpeedButton* TForm1::*button;
};
const Tool kRect{"SBRect", &TForm1::SBRect};
const Tool kRectangle{"SBRectangle", &TForm1::SBRectangle};
const Tool kFillRec{"SBFillRec", &TForm1::SBFillRec};
const Tool kEllipse{"SBEllipse", &TForm1::SBEllipse};
const Tool kErase{"SBErase", &TForm1::SBErase};
const std::vector<Tool> kFrameTools{kRect, kRectangle, kFillRec, kEllipse};
const std::vector<Tool> kShapeTools{kRectangle, kFillRec, kEllipse};

// A picture with a different colour at every pixel of its top-left corner,
// so that moved pixels can be told from one another; neither the foreground
// nor the background colour occurs in it.
void Paint(TBitmap& picture) {
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 150; ++x) picture.SetPixel(x, y, RGB(x, y, 128));
  }
}
std::unique_ptr<TBitmap> PaintedPicture() {
  auto picture = StartPicture();
  Paint(*picture);
  return picture;
}

class FrameToolTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    form->Image2->Canvas().Brush.Color = kForeground;
    form->Image3->Canvas().Brush.Color = kBackground;
    Paint(Picture());
  }
  void TearDown() override {
    LetGo();
    WindowTest::TearDown();
  }

  void Choose(const Tool& tool) {
    TSpeedButton* button = form.get()->*tool.button;
    if (!button->Down()) Click(button);
    ASSERT_TRUE(button->Down()) << tool.name;
  }
  // A left-button drag with the selection tool: the selection (20, 40, 50, 70)
  // with its frame shown.
  void MakeSelection(const TRect& r = kFrame) {
    Choose(kRect);
    Drag(form->Image1, Qt::LeftButton, {QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)});
    ASSERT_EQ(StateNow(), State::Selection);
    ASSERT_EQ(MarkRect, r);
  }
  // Gestures that keep track of a held button, so that a test never ends
  // with one down (the next test would inherit it).
  void Down(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Press(form->Image1, button, at);
    held_ = button;
    last_ = at;
  }
  void To(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Move(form->Image1, at, keys);
    last_ = at;
  }
  void Up() {
    Release(form->Image1, held_, last_);
    held_ = Qt::NoButton;
    Settle();
  }
  void LetGo() {
    if (held_ != Qt::NoButton) Up();
  }
  // A right-button press whose release, left of the image area, never
  // reaches it.
  void RightClickReleasedOutside(QPoint at) {
    Down(at, Qt::RightButton);
    To(QPoint(-40, at.y()));
    Up();
  }

 private:
  Qt::MouseButton held_ = Qt::NoButton;
  QPoint last_;
};

// One row of the transition table: from a state, the events with one tool
// down, the state and MarkRect they lead to, and the picture, drawn with the
// surface operations on the picture of the state the row starts from.
struct Step {
  enum Kind { Press, Move, MoveWithCtrl, Release, ClickOnBrush } kind;
  QPoint at;
};
struct Transition {
  const char* name;
  State from;
  std::vector<Tool> tools;
  std::vector<Step> events;
  State to;
  TRect mark;
  std::function<void(TCanvas& picture)> draws;
};

Step PressAt(int x, int y) { return {Step::Press, QPoint(x, y)}; }
Step MoveTo(int x, int y) { return {Step::Move, QPoint(x, y)}; }
Step CtrlMoveTo(int x, int y) { return {Step::MoveWithCtrl, QPoint(x, y)}; }
// Where the pointer is: a release elsewhere comes after a move to there.
Step ReleaseHere() { return {Step::Release, {}}; }
Step ClickOnBrush() { return {Step::ClickOnBrush, {}}; }

void Nothing(TCanvas&) {}
void ToggleFrame(TCanvas& c) { c.DrawFocusRect(kFrame); }

// The shape each tool draws at kFrame on its release, with the surface's
// brush colour as the ellipse finds it.
void OutlineAtFrame(TCanvas& c) {
  c.Brush.Color = kForeground;
  c.FrameRect(kFrame);
}
void FilledRectangleAtFrame(TCanvas& c) {
  c.Brush.Color = kBackground;
  c.Pen.Color = kForeground;
  c.Rectangle(kFrame.Left, kFrame.Top, kFrame.Right, kFrame.Bottom);
}
void EllipseAtFrame(TCanvas& c, TColor brush) {
  c.Pen.Color = kForeground;
  c.Brush.Color = brush;
  c.Ellipse(kFrame);
  c.DrawFocusRect(kFrame);
}

// The selection moved by (10, 10): its place filled with the foreground
// colour unless copied, its pixels as they were at the press at the new
// place, framed while the move goes on.
const TRect kMoved = Rect(30, 50, 60, 80);
void MovedByTen(TCanvas& c, bool copied, bool framed) {
  TBitmap atPress;
  atPress.Assign(c.Bitmap());
  c.Brush.Color = kForeground;
  if (!copied) c.FillRect(kFrame);
  c.CopyRect(kMoved, atPress.Canvas(), kFrame);
  if (framed) c.DrawFocusRect(kMoved);
}

std::vector<Transition> Table() {
  const TRect atPress = Rect(20, 40, 20, 40);
  const TRect followed = Rect(20, 30, 60, 40);
  const TRect marker = Rect(90, 90, 110, 110);
  return {
      {"PressStartsARubberFrame", State::Idle, kFrameTools, {PressAt(20, 40)}, State::RubberFrame, atPress, Nothing},
      {"RubberFrameFollowsThePointer", State::RubberFrame, kFrameTools, {MoveTo(60, 30)}, State::RubberFrame, followed,
       [followed](TCanvas& c) { c.DrawFocusRect(kFrame), c.DrawFocusRect(followed); }},
      {"ReleaseKeepsTheFrameAsSelection", State::RubberFrame, {kRect}, {ReleaseHere()}, State::Selection, kFrame, Nothing},
      {"ReleaseDrawsTheOutline", State::RubberFrame, {kRectangle}, {ReleaseHere()}, State::Idle, kFrame, OutlineAtFrame},
      {"ReleaseDrawsTheFilledRectangle", State::RubberFrame, {kFillRec}, {ReleaseHere()}, State::Idle, kFrame,
       FilledRectangleAtFrame},
      {"ReleaseDrawsTheEllipse", State::RubberFrame, {kEllipse}, {ReleaseHere()}, State::Idle, kFrame,
       [](TCanvas& c) { EllipseAtFrame(c, clWhite); }},
      {"PressStrictlyInsideBeginsAMove", State::Selection, kFrameTools, {PressAt(21, 41)}, State::Move, kFrame,
       ToggleFrame},
      {"PressOnTheEdgeTogglesTheFrame", State::Selection, kFrameTools, {PressAt(20, 55)}, State::Selection, kFrame,
       ToggleFrame},
      {"PressOutsideTogglesTheFrame", State::Selection, kFrameTools, {PressAt(300, 300)}, State::Selection, kFrame,
       ToggleFrame},
      {"MoveDoesNothing", State::Selection, kFrameTools, {PressAt(300, 300), MoveTo(310, 320)}, State::Selection, kFrame,
       ToggleFrame},
      {"ReleaseDoesNothing", State::Selection, {kRect}, {PressAt(300, 300), ReleaseHere()}, State::Selection, kFrame,
       ToggleFrame},
      {"ReleaseDrawsTheOutlineAtTheSelection", State::Selection, {kRectangle}, {PressAt(300, 300), ReleaseHere()},
       State::Selection, kFrame, [](TCanvas& c) { ToggleFrame(c), OutlineAtFrame(c); }},
      {"ReleaseDrawsTheFilledRectangleAtTheSelection", State::Selection, {kFillRec}, {PressAt(300, 300), ReleaseHere()},
       State::Selection, kFrame, [](TCanvas& c) { ToggleFrame(c), FilledRectangleAtFrame(c); }},
      {"ReleaseDrawsTheEllipseAtTheSelection", State::Selection, {kEllipse}, {PressAt(300, 300), ReleaseHere()},
       State::Selection, kFrame, [](TCanvas& c) { ToggleFrame(c), EllipseAtFrame(c, clWhite); }},
      {"SelectionFollowsThePointer", State::Move, {kRect}, {MoveTo(40, 60)}, State::Move, kMoved,
       [](TCanvas& c) { MovedByTen(c, false, true); }},
      {"SelectionWithCtrlIsCopied", State::Move, {kRect}, {CtrlMoveTo(40, 60)}, State::Move, kMoved,
       [](TCanvas& c) { MovedByTen(c, true, true); }},
      {"MoveDoesNothingForAShape", State::Move, kShapeTools, {MoveTo(40, 60)}, State::Move, kFrame, Nothing},
      {"ReleaseWithoutAMoveLeavesTheFrame", State::Move, {kRect}, {ReleaseHere()}, State::Idle, kFrame, ToggleFrame},
      {"ReleaseAfterAMoveRemovesTheFrame", State::Move, {kRect}, {MoveTo(40, 60), ReleaseHere()}, State::Idle, kMoved,
       [](TCanvas& c) { MovedByTen(c, false, false); }},
      {"ReleaseDrawsTheOutlineUnmoved", State::Move, {kRectangle}, {MoveTo(40, 60), ReleaseHere()}, State::Idle, kFrame,
       OutlineAtFrame},
      {"ReleaseDrawsTheFilledRectangleUnmoved", State::Move, {kFillRec}, {MoveTo(40, 60), ReleaseHere()}, State::Idle,
       kFrame, FilledRectangleAtFrame},
      {"ReleaseDrawsTheEllipseInTheForegroundUnmoved", State::Move, {kEllipse}, {MoveTo(40, 60), ReleaseHere()},
       State::Idle, kFrame, [](TCanvas& c) { EllipseAtFrame(c, kForeground); }},
      {"ClickOnTheFillButtonEndsTheSelection", State::Selection, {kRect}, {ClickOnBrush()}, State::Idle, kFrame,
       Nothing},
      {"EraserTakesTheRectangle", State::Selection, {kErase}, {PressAt(100, 100), ReleaseHere()}, State::Selection, marker,
       [](TCanvas& c) {
         c.Brush.Color = kBackground;
         c.FillRect(Rect(91, 91, 109, 109));
       }},
  };
}

struct Case {
  Transition row;
  Tool tool;
};
void PrintTo(const Case& c, std::ostream* out) { *out << NameOf(c.row.from) << " " << c.row.name << " " << c.tool.name; }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Transition& row : Table()) {
    for (const Tool& tool : row.tools) cases.push_back({row, tool});
  }
  return cases;
}

class TransitionTest : public FrameToolTest, public ::testing::WithParamInterface<Case> {
 protected:
  // Reaches the row's starting state with its tool down; the reference
  // picture gets what those gestures drew.
  void Reach(State from, const Tool& tool, TBitmap& reference) {
    switch (from) {
      case State::Idle: Choose(tool); break;
      case State::RubberFrame:
        Choose(tool);
        Down(QPoint(20, 40));
        To(QPoint(50, 70));
        reference.Canvas().DrawFocusRect(kFrame);
        break;
      case State::Selection:
        MakeSelection();
        Choose(tool);
        reference.Canvas().DrawFocusRect(kFrame);
        break;
      case State::Move:
        MakeSelection();
        Choose(tool);
        Down(QPoint(30, 50));  // shows and hides the frame: the picture at the press
        break;
      case State::Other: break;
    }
    ASSERT_EQ(StateNow(), from);
  }
  void Run(const Step& step) {
    switch (step.kind) {
      case Step::Press: Down(step.at); break;
      case Step::Move: To(step.at); break;
      case Step::MoveWithCtrl: To(step.at, Qt::ControlModifier); break;
      case Step::Release: Up(); break;
      case Step::ClickOnBrush: Click(form->SBBrush); break;
    }
    Settle();
  }
};

TEST_P(TransitionTest, LeadsToItsStateRectangleAndPicture) {
  const Case& c = GetParam();
  auto reference = PaintedPicture();
  Reach(c.row.from, c.tool, *reference);
  for (const Step& step : c.row.events) Run(step);
  EXPECT_EQ(StateNow(), c.row.to);
  EXPECT_EQ(MarkRect, c.row.mark);
  c.row.draws(reference->Canvas());
  EXPECT_EQ(Difference(Picture(), *reference), "");
}

INSTANTIATE_TEST_SUITE_P(FrameTools, TransitionTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(NameOf(info.param.row.from)) + "_" + info.param.row.name + "_" +
                                  info.param.tool.name;
                         });

// The colour of the painted corner at (x, y): what a moved pixel must show.
TColor PaintedAt(int x, int y) { return RGB(x, y, 128); }

// The picture during or after a move of kFrame by (dx, dy): kFrame filled
// with the foreground colour (unless copied), the painted pixels shifted onto
// the visible part of the new place.
std::unique_ptr<TBitmap> MovedPicture(int dx, int dy, bool copied = false) {
  auto expected = PaintedPicture();
  expected->Canvas().Brush.Color = kForeground;
  if (!copied) expected->Canvas().FillRect(kFrame);
  for (int y = kFrame.Top; y < kFrame.Bottom; ++y) {
    for (int x = kFrame.Left; x < kFrame.Right; ++x) expected->SetPixel(x + dx, y + dy, PaintedAt(x, y));
  }
  return expected;
}

TEST_F(FrameToolTest, DragsInEitherDirectionGiveOneRectangleAndItsOutline) {
  const QPoint corners[][2] = {{{20, 40}, {50, 70}}, {{50, 70}, {20, 40}}, {{50, 40}, {20, 70}}, {{20, 70}, {50, 40}}};
  Choose(kRectangle);
  for (const auto& drag : corners) {
    form->Image1->Picture().SetGraphic(StartPicture());
    Drag(form->Image1, Qt::LeftButton, {drag[0], QPoint(35, 90), drag[1]});
    EXPECT_EQ(MarkRect, kFrame) << drag[0].x() << ", " << drag[0].y();
    // Columns 20 to 49 and rows 40 to 69, no dot of the rubber frame left.
    for (int y = 30; y < 80; ++y) {
      for (int x = 10; x < 60; ++x) {
        const bool ring = (x == 20 || x == 49) && y >= 40 && y <= 69 ? true : (y == 40 || y == 69) && x >= 20 && x <= 49;
        ASSERT_EQ(Pixel(x, y), ring ? kForeground : clWhite) << x << ", " << y;
      }
    }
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
  expected->Canvas().Brush.Color = kForeground;
  expected->Canvas().FrameRect(kFrame);
  EXPECT_EQ(Difference(Picture(), *expected), "");
  EXPECT_EQ(form->Image1->Canvas().Brush.Color, kBackground) << "the brush stays for the next ellipse";
}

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
    ResetInteractionState();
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
  EXPECT_EQ(MarkRect, Rect(35, 50, 65, 80));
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
  EXPECT_EQ(MarkRect, Rect(30, 50, 60, 80));
  expected->Canvas().DrawFocusRect(MarkRect);
  EXPECT_EQ(Difference(Picture(), *expected), "");
}

TEST_F(FrameToolTest, PressesOutsideHideAndShowTheFrameInTurn) {
  MakeSelection();
  auto shown = PaintedPicture();
  shown->Canvas().DrawFocusRect(kFrame);
  for (int i = 1; i <= 4; ++i) {
    Drag(form->Image1, Qt::LeftButton, {QPoint(200, 200), QPoint(260, 240)});
    EXPECT_EQ(StateNow(), State::Selection);
    EXPECT_EQ(MarkRect, kFrame) << "no rubber frame starts";
    EXPECT_EQ(Difference(Picture(), i % 2 ? *PaintedPicture() : *shown), "") << i;
  }
}

TEST_F(FrameToolTest, RightButtonDragFromIdleWorksAtTheEmptyRectangleOfThePress) {
  for (const Tool& tool : kFrameTools) {
    ResetInteractionState();
    form->Image1->Picture().SetGraphic(PaintedPicture());
    Choose(tool);
    Drag(form->Image1, Qt::RightButton, {QPoint(100, 100), QPoint(150, 130)});
    EXPECT_EQ(MarkRect, Rect(100, 100, 100, 100)) << tool.name;
    EXPECT_EQ(StateNow(), tool.button == kRect.button ? State::Selection : State::Idle) << tool.name;
    EXPECT_EQ(Difference(Picture(), *PaintedPicture()), "") << tool.name << ": nothing shows at an empty rectangle";
  }
}

TEST_F(FrameToolTest, SelectionNarrowerThanTwoPixelsOnlyTogglesUntilTheFillButton) {
  // The last is what a click leaves: the empty rectangle at the press point.
  const TRect narrow[] = {Rect(20, 40, 21, 70), Rect(20, 40, 50, 41), Rect(20, 40, 20, 40)};
  for (const TRect& r : narrow) {
    ResetInteractionState();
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
         form->Image2->Canvas().Brush.Color = kForeground;
       },
       kFillColour},
      {"filled rectangle",
       [this] {
         Choose(kFillRec);
         Drag(form->Image1, Qt::LeftButton, {QPoint(400, 400), QPoint(420, 420)});
       },
       kBackground},
      {"eraser", [this] {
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

TEST_F(FrameToolTest, UndoRightAfterAMoveGivesThePictureOfThePress) {
  // The press toggles the frame before the snapshot: a shown frame is not in
  // it, a frame that an earlier press had hidden is.
  for (const bool hiddenBefore : {false, true}) {
    ResetInteractionState();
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
  EXPECT_EQ(MarkRect, kFrame);
  // A press inside still begins a move, on whatever picture there is now.
  form->Image1->Picture().SetGraphic(PaintedPicture());
  Drag(form->Image1, Qt::LeftButton, {QPoint(30, 50), QPoint(40, 60)});
  // The press showed the frame on the new picture, so the snapshot and the
  // moved pixels hold its dots.
  auto expected = MovedPicture(10, 10);
  expected->Canvas().DrawFocusRect(MarkRect);
  EXPECT_EQ(Difference(Picture(), *expected), "");
  EXPECT_EQ(StateNow(), State::Idle);
}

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

TEST_F(FrameToolTest, EraserReplacesTheSelectionsRectangleAndLeavesItsFrame) {
  MakeSelection();
  Choose(kErase);
  Click(form->Image1, Qt::LeftButton, QPoint(300, 200));
  EXPECT_EQ(MarkRect, Rect(290, 190, 310, 210));
  EXPECT_EQ(StateNow(), State::Selection);
  // The old frame is pixels now, and a press inside the marker's place moves that.
  Choose(kRect);
  Drag(form->Image1, Qt::LeftButton, {QPoint(300, 200), QPoint(400, 200)});
  EXPECT_EQ(MarkRect, Rect(390, 190, 410, 210));
  // The press showed the marker's dots again; they went into the snapshot
  // and moved along with the erased square.
  auto expected = PaintedPicture();
  TCanvas& c = expected->Canvas();
  c.DrawFocusRect(kFrame);
  c.Brush.Color = kForeground;
  c.FillRect(Rect(290, 190, 310, 210));
  c.Brush.Color = kBackground;
  c.FillRect(Rect(391, 191, 409, 209));
  c.DrawFocusRect(MarkRect);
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
  EXPECT_EQ(MarkRect, Rect(200, 200, 260, 240));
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
    EXPECT_EQ(MarkRect, Rect(20 + dx, 40 + dy, 50 + dx, 70 + dy));
    auto expected = MovedPicture(dx, dy);
    expected->Canvas().DrawFocusRect(MarkRect);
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
