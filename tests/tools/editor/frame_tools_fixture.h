// What the frame tool tests share: the window with a painted picture, the
// tools by their buttons, the state of the shared interaction flags, and
// the picture a moved selection must leave.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "tests/support/window_fixture.h"
#include "tests/tools/editor/picture_compare.h"
#include "tools/interaction_state.h"

namespace frame_testing {

inline constexpr TColor kForeground = 0x0000FF;
inline constexpr TColor kBackground = 0x00FF00;

// The selection and rubber frame most cases use: a drag from (20, 40) to (50, 70).
inline const TRect kFrame = Rect(20, 40, 50, 70);

enum class State { Idle, RubberFrame, Selection, Move, Other };

inline const char* NameOf(State s) {
  switch (s) {
    case State::Idle: return "Idle";
    case State::RubberFrame: return "RubberFrame";
    case State::Selection: return "Selection";
    case State::Move: return "Move";
    case State::Other: break;
  }
  return "Other";
}

inline State StateNow() {
  if (!Interaction.Dragging && !Interaction.Selected && !Interaction.Moving) return State::Idle;
  if (Interaction.Dragging && !Interaction.Selected && !Interaction.Moving) return State::RubberFrame;
  if (!Interaction.Dragging && Interaction.Selected && !Interaction.Moving) return State::Selection;
  if (!Interaction.Dragging && !Interaction.Selected && Interaction.Moving) return State::Move;
  return State::Other;
}

inline std::ostream& operator<<(std::ostream& out, State s) { return out << NameOf(s); }

struct Tool {
  const char* name;
  TSpeedButton* TForm1::*button;
};
inline const Tool kRect{"SBRect", &TForm1::SBRect};
inline const Tool kRectangle{"SBRectangle", &TForm1::SBRectangle};
inline const Tool kFillRec{"SBFillRec", &TForm1::SBFillRec};
inline const Tool kEllipse{"SBEllipse", &TForm1::SBEllipse};
inline const Tool kErase{"SBErase", &TForm1::SBErase};
inline const std::vector<Tool> kFrameTools{kRect, kRectangle, kFillRec, kEllipse};
inline const std::vector<Tool> kShapeTools{kRectangle, kFillRec, kEllipse};

// A picture with a different colour at every pixel of its top-left corner,
// so that moved pixels can be told from one another; neither the foreground
// nor the background colour occurs in it.
inline void Paint(TBitmap& picture) {
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 150; ++x) picture.SetPixel(x, y, RGB(x, y, 128));
  }
}
inline std::unique_ptr<TBitmap> PaintedPicture() {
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
    ASSERT_EQ(Interaction.MarkRect, r);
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

// The colour of the painted corner at (x, y): what a moved pixel must show.
inline TColor PaintedAt(int x, int y) { return RGB(x, y, 128); }

// The picture during or after a move of kFrame by (dx, dy): kFrame filled
// with the foreground colour (unless copied), the painted pixels shifted onto
// the visible part of the new place.
inline std::unique_ptr<TBitmap> MovedPicture(int dx, int dy, bool copied = false) {
  auto expected = PaintedPicture();
  expected->Canvas().Brush.Color = kForeground;
  if (!copied) expected->Canvas().FillRect(kFrame);
  for (int y = kFrame.Top; y < kFrame.Bottom; ++y) {
    for (int x = kFrame.Left; x < kFrame.Right; ++x) expected->SetPixel(x + dx, y + dy, PaintedAt(x, y));
  }
  return expected;
}

}  // namespace frame_testing
