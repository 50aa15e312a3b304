// The frame tools (selection, rectangle outline, filled rectangle, ellipse)
// through real Qt events on the real window: their state machine as a table
// of transitions, each row checked with every tool it applies to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "picture/snapshot.h"
#include "tests/tools/editor/frame_tools_fixture.h"

namespace frame_testing {
namespace {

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
      {"RubberFrameFollowsThePointer",
       State::RubberFrame,
       kFrameTools,
       {MoveTo(60, 30)},
       State::RubberFrame,
       followed,
       [followed](TCanvas& c) { c.DrawFocusRect(kFrame), c.DrawFocusRect(followed); }},
      {"ReleaseKeepsTheFrameAsSelection",
       State::RubberFrame,
       {kRect},
       {ReleaseHere()},
       State::Selection,
       kFrame,
       Nothing},
      {"ReleaseDrawsTheOutline",
       State::RubberFrame,
       {kRectangle},
       {ReleaseHere()},
       State::Idle,
       kFrame,
       OutlineAtFrame},
      {"ReleaseDrawsTheFilledRectangle",
       State::RubberFrame,
       {kFillRec},
       {ReleaseHere()},
       State::Idle,
       kFrame,
       FilledRectangleAtFrame},
      {"ReleaseDrawsTheEllipse",
       State::RubberFrame,
       {kEllipse},
       {ReleaseHere()},
       State::Idle,
       kFrame,
       [](TCanvas& c) { EllipseAtFrame(c, clWhite); }},
      {"PressStrictlyInsideBeginsAMove",
       State::Selection,
       kFrameTools,
       {PressAt(21, 41)},
       State::Move,
       kFrame,
       ToggleFrame},
      {"PressOnTheEdgeTogglesTheFrame",
       State::Selection,
       kFrameTools,
       {PressAt(20, 55)},
       State::Selection,
       kFrame,
       ToggleFrame},
      {"PressOutsideTogglesTheFrame",
       State::Selection,
       kFrameTools,
       {PressAt(300, 300)},
       State::Selection,
       kFrame,
       ToggleFrame},
      {"MoveDoesNothing",
       State::Selection,
       kFrameTools,
       {PressAt(300, 300), MoveTo(310, 320)},
       State::Selection,
       kFrame,
       ToggleFrame},
      {"ReleaseDoesNothing",
       State::Selection,
       {kRect},
       {PressAt(300, 300), ReleaseHere()},
       State::Selection,
       kFrame,
       ToggleFrame},
      {"ReleaseDrawsTheOutlineAtTheSelection",
       State::Selection,
       {kRectangle},
       {PressAt(300, 300), ReleaseHere()},
       State::Selection,
       kFrame,
       [](TCanvas& c) { ToggleFrame(c), OutlineAtFrame(c); }},
      {"ReleaseDrawsTheFilledRectangleAtTheSelection",
       State::Selection,
       {kFillRec},
       {PressAt(300, 300), ReleaseHere()},
       State::Selection,
       kFrame,
       [](TCanvas& c) { ToggleFrame(c), FilledRectangleAtFrame(c); }},
      {"ReleaseDrawsTheEllipseAtTheSelection",
       State::Selection,
       {kEllipse},
       {PressAt(300, 300), ReleaseHere()},
       State::Selection,
       kFrame,
       [](TCanvas& c) { ToggleFrame(c), EllipseAtFrame(c, clWhite); }},
      {"SelectionFollowsThePointer",
       State::Move,
       {kRect},
       {MoveTo(40, 60)},
       State::Move,
       kMoved,
       [](TCanvas& c) { MovedByTen(c, false, true); }},
      {"SelectionWithCtrlIsCopied",
       State::Move,
       {kRect},
       {CtrlMoveTo(40, 60)},
       State::Move,
       kMoved,
       [](TCanvas& c) { MovedByTen(c, true, true); }},
      {"MoveDoesNothingForAShape", State::Move, kShapeTools, {MoveTo(40, 60)}, State::Move, kFrame, Nothing},
      {"ReleaseWithoutAMoveLeavesTheFrame", State::Move, {kRect}, {ReleaseHere()}, State::Idle, kFrame, ToggleFrame},
      {"ReleaseAfterAMoveRemovesTheFrame",
       State::Move,
       {kRect},
       {MoveTo(40, 60), ReleaseHere()},
       State::Idle,
       kMoved,
       [](TCanvas& c) { MovedByTen(c, false, false); }},
      {"ReleaseDrawsTheOutlineUnmoved",
       State::Move,
       {kRectangle},
       {MoveTo(40, 60), ReleaseHere()},
       State::Idle,
       kFrame,
       OutlineAtFrame},
      {"ReleaseDrawsTheFilledRectangleUnmoved",
       State::Move,
       {kFillRec},
       {MoveTo(40, 60), ReleaseHere()},
       State::Idle,
       kFrame,
       FilledRectangleAtFrame},
      {"ReleaseDrawsTheEllipseInTheForegroundUnmoved",
       State::Move,
       {kEllipse},
       {MoveTo(40, 60), ReleaseHere()},
       State::Idle,
       kFrame,
       [](TCanvas& c) { EllipseAtFrame(c, kForeground); }},
      {"ClickOnTheFillButtonEndsTheSelection",
       State::Selection,
       {kRect},
       {ClickOnBrush()},
       State::Idle,
       kFrame,
       Nothing},
      {"EraserTakesTheRectangle",
       State::Selection,
       {kErase},
       {PressAt(100, 100), ReleaseHere()},
       State::Selection,
       marker,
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
void PrintTo(const Case& c, std::ostream* out) {
  *out << NameOf(c.row.from) << " " << c.row.name << " " << c.tool.name;
}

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
  EXPECT_EQ(Interaction.MarkRect, c.row.mark);
  c.row.draws(reference->Canvas());
  EXPECT_EQ(Difference(Picture(), *reference), "");
}

INSTANTIATE_TEST_SUITE_P(FrameTools, TransitionTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(NameOf(info.param.row.from)) + "_" + info.param.row.name + "_" +
                                  info.param.tool.name;
                         });

}  // namespace
}  // namespace frame_testing
