// The picture and its snapshot share their pixels until one is written. For
// every tool and command that writes pixels: the snapshot keeps the pixels
// of the moment it was taken, byte for byte, and the picture comes out as
// the same steps make it on bitmaps that share nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/commands.h"
#include "formats/bmp_codec.h"
#include "picture/snapshot.h"
#include "tests/support/bitmap_bytes.h"
#include "tools/dispatch.h"
#include "tools/interaction_state.h"
#include "transforms/rotate_command.h"

namespace {

// A 722 x 527 picture, several blocks of rows: a colour at every pixel of
// its top half, white below, so that fills and moves meet varied pixels.
std::unique_ptr<TBitmap> VariedPicture() {
  auto picture = std::make_unique<TBitmap>(722, 527);
  for (std::int32_t y = 0; y < 260; ++y) {
    for (std::int32_t x = 0; x < 722; ++x) picture->SetPixel(x, y, RGB(x, y, (x * y) >> 4));
  }
  return picture;
}

// The controls the tools read, outside any window, with the snapshot.
class Editor {
 public:
  Editor() {
    area_.SetBounds(0, 0, 722, 527);
    area_.Picture().SetGraphic(VariedPicture());
    for (TImage* indicator : {&foreground_, &background_}) indicator->SetBounds(0, 0, 25, 25);
    foreground_.Canvas().Brush.Color = 0x0000FF;
    background_.Canvas().Brush.Color = 0x00FF00;
    controls.Image1 = &area_;
    controls.Image2 = &foreground_;
    controls.Image3 = &background_;
    controls.Edit1 = &size_;
    controls.Edit2 = &text_;
    size_.setText(QStringLiteral("12"));
    text_.setText(QString::fromUtf8("Текст"));
    std::size_t next = 0;
    for (auto slot : {&ToolControls::SBLine, &ToolControls::SBRectangle, &ToolControls::SBEllipse, &ToolControls::SBPen,
                      &ToolControls::SBErase, &ToolControls::SBRect, &ToolControls::SBFillRec, &ToolControls::SBBrush,
                      &ToolControls::SBText}) {
      controls.*slot = &buttons_[next++];
    }
    UndoBitmap = std::make_unique<TBitmap>();
    Interaction.Dragging = Interaction.Selected = Interaction.Moving = false;
  }
  ~Editor() { UndoBitmap.reset(); }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  void Choose(TSpeedButton* ToolControls::*tool) {
    for (TSpeedButton& button : buttons_) button.SetDown(false);
    (controls.*tool)->SetDown(true);
  }
  TImage& Area() { return area_; }
  TBitmap& Picture() { return *area_.Picture().BitmapOrNull(); }

  ToolControls controls;

 private:
  TImage area_, foreground_, background_;
  TEdit size_, text_;
  std::array<TSpeedButton, 9> buttons_;
};

// One step of a scenario; takesSnapshot marks the steps after which the
// snapshot must hold the picture as it then is.
struct Step {
  std::function<void(Editor&)> run;
  bool takesSnapshot = false;
};

// The fill button going down: the tool chosen, the snapshot taken, the flags cleared.
Step FillButton() {
  return {[](Editor& e) {
            e.Choose(&ToolControls::SBBrush);
            TakeSnapshot(*UndoBitmap, e.Area().Picture());
            Interaction.Dragging = Interaction.Moving = Interaction.Selected = false;
          },
          true};
}

// A left-button drag along points with a tool, Ctrl held in the moves when asked.
Step Drag(TSpeedButton* ToolControls::*tool, std::vector<TPoint> points, bool ctrl = false) {
  return {[tool, points, ctrl](Editor& e) {
    e.Choose(tool);
    PointerPress(e.controls, TMouseButton::mbLeft, ssLeft, points.front().X, points.front().Y);
    for (std::size_t i = 1; i < points.size(); ++i) {
      PointerMove(e.controls, ctrl ? (ssLeft | ssCtrl) : ssLeft, points[i].X, points[i].Y);
    }
    PointerRelease(e.controls, TMouseButton::mbLeft, 0, points.back().X, points.back().Y);
  }};
}

Step Press(TSpeedButton* ToolControls::*tool, TPoint at, TMouseButton button = TMouseButton::mbLeft) {
  return {[tool, at, button](Editor& e) {
    e.Choose(tool);
    PointerPress(e.controls, button, ssLeft, at.X, at.Y);
    PointerRelease(e.controls, button, 0, at.X, at.Y);
  }};
}

// The press that begins a selection move takes the snapshot; the moves and
// the release follow as separate steps.
Step MovePress(TPoint at) {
  return {[at](Editor& e) {
            e.Choose(&ToolControls::SBRect);
            PointerPress(e.controls, TMouseButton::mbLeft, ssLeft, at.X, at.Y);
          },
          true};
}
Step MoveTo(TPoint to, bool ctrl) {
  return {[to, ctrl](Editor& e) { PointerMove(e.controls, ctrl ? (ssLeft | ssCtrl) : ssLeft, to.X, to.Y); }};
}
Step MoveRelease(TPoint at) {
  return {[at](Editor& e) { PointerRelease(e.controls, TMouseButton::mbLeft, 0, at.X, at.Y); }};
}

Step Rotate(std::int32_t angle) {
  return {[angle](Editor& e) { RotatePicture(e.Area(), angle); }};
}
Step Undo() {
  return {[](Editor& e) { UndoPicture(e.Area().Picture(), *UndoBitmap); }};
}
Step Open(const QString& path) {
  return {[path](Editor& e) { OpenPictureFile(FilePath::FromText(path), e.Area().Picture(), *UndoBitmap); }, true};
}

const std::vector<TPoint> kStroke{{5, 5}, {700, 40}, {30, 300}, {650, 510}, {360, 100}};
const std::vector<TPoint> kFrameDrag{{40, 30}, {200, 150}, {420, 380}};

// A bitmap with the same size, layout and pixels that shares no block with
// any other, its surface kept.
void Unshare(TBitmap& bitmap) {
  const std::vector<std::uint8_t> bytes = StoredBytes(bitmap);
  PixelStore store(bytes.size());
  std::copy(bytes.begin(), bytes.end(), store.begin());
  bitmap.Reset(bitmap.Width(), bitmap.Height(), bitmap.Layout(), std::move(store));
}

struct Pixels {
  std::int32_t Width = 0, Height = 0;
  std::vector<std::uint8_t> Bytes;
  bool operator==(const Pixels&) const = default;
};
Pixels PixelsOf(const TBitmap& bitmap) { return {bitmap.Width(), bitmap.Height(), StoredBytes(bitmap)}; }

// The picture after each step. With sharing, the snapshot is also checked
// after each step against the copy of the picture made when it was taken;
// without, picture and snapshot are made to share nothing after each step.
std::vector<Pixels> RunSteps(const std::vector<Step>& steps, bool sharing) {
  Editor editor;
  std::vector<Pixels> pictures;
  Pixels taken;  // the picture at the last snapshot, copied byte by byte
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    steps[i].run(editor);
    if (steps[i].takesSnapshot) taken = PixelsOf(editor.Picture());
    if (sharing) {
      EXPECT_TRUE(PixelsOf(*UndoBitmap) == taken) << "the snapshot changed";
    } else {
      Unshare(editor.Picture());
      Unshare(*UndoBitmap);
    }
    pictures.push_back(PixelsOf(editor.Picture()));
  }
  return pictures;
}

struct Scenario {
  std::string name;
  std::vector<Step> steps;
};

class SnapshotSharingTest : public testing::Test {
 protected:
  void SetUp() override {
    // A square 24-bit file unlike the start picture, for Open: the quarter
    // and half turns of a 24-bit square turn its pixels in place.
    TBitmap opened(480, 480, PixelLayout::Rgb24());
    for (std::int32_t y = 0; y < 480; ++y) {
      for (std::int32_t x = 0; x < 480; ++x) opened.SetPixel(x, y, RGB(255 - x, x + y, y));
    }
    QFile file(folder_.filePath(QStringLiteral("opened.bmp")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = WriteBmp(opened);
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  QString OpenedFile() const { return folder_.filePath(QStringLiteral("opened.bmp")); }

 private:
  QTemporaryDir folder_;
};

TEST_F(SnapshotSharingTest, EveryWriterLeavesTheSnapshotAndDrawsAsWithoutSharing) {
  const TPoint inside{100, 90};
  const std::vector<Scenario> scenarios{
      {"pen", {FillButton(), Drag(&ToolControls::SBPen, kStroke)}},
      {"line", {FillButton(), Drag(&ToolControls::SBLine, kStroke)}},
      {"eraser", {FillButton(), Drag(&ToolControls::SBErase, kStroke)}},
      {"fill",
       {FillButton(), Press(&ToolControls::SBBrush, {300, 400}),
        Press(&ToolControls::SBBrush, {10, 10}, TMouseButton::mbRight)}},
      {"selection frame", {FillButton(), Drag(&ToolControls::SBRect, kFrameDrag)}},
      {"rectangle", {FillButton(), Drag(&ToolControls::SBRectangle, kFrameDrag)}},
      {"filled rectangle", {FillButton(), Drag(&ToolControls::SBFillRec, kFrameDrag)}},
      {"ellipse", {FillButton(), Drag(&ToolControls::SBEllipse, kFrameDrag)}},
      {"selection move",
       {FillButton(), Drag(&ToolControls::SBRect, {{20, 20}, {220, 240}}), MovePress(inside), MoveTo({300, 350}, false),
        MoveTo({160, 200}, false), MoveTo({500, 420}, false), MoveRelease({500, 420})}},
      {"selection move with Ctrl",
       {FillButton(), Drag(&ToolControls::SBRect, {{20, 20}, {220, 240}}), MovePress(inside), MoveTo({300, 350}, true),
        MoveTo({160, 200}, true), MoveTo({500, 420}, false), MoveRelease({500, 420})}},
      {"text", {FillButton(), Press(&ToolControls::SBText, {30, 250}), Press(&ToolControls::SBText, {400, 20})}},
      {"rotation by 0", {FillButton(), Rotate(0), Drag(&ToolControls::SBPen, kStroke)}},
      {"rotation by 90", {FillButton(), Rotate(90), Drag(&ToolControls::SBPen, kStroke)}},
      {"rotation by 180", {FillButton(), Rotate(180), Drag(&ToolControls::SBPen, kStroke)}},
      {"rotation by 30", {FillButton(), Rotate(30), Drag(&ToolControls::SBPen, kStroke)}},
      {"open", {Open(OpenedFile()), Drag(&ToolControls::SBPen, kStroke), Drag(&ToolControls::SBFillRec, kFrameDrag)}},
      {"rotation by 90 in place", {Open(OpenedFile()), Rotate(90), Drag(&ToolControls::SBPen, kStroke)}},
      {"rotation by 180 in place", {Open(OpenedFile()), Rotate(180), Drag(&ToolControls::SBPen, kStroke)}},
      {"undo twice",
       {FillButton(), Drag(&ToolControls::SBPen, kStroke), Undo(), Drag(&ToolControls::SBEllipse, kFrameDrag), Undo(),
        Drag(&ToolControls::SBErase, kStroke)}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    const std::vector<Pixels> shared = RunSteps(scenario.steps, true);
    const std::vector<Pixels> apart = RunSteps(scenario.steps, false);
    ASSERT_EQ(shared.size(), apart.size());
    for (std::size_t i = 0; i < shared.size(); ++i) {
      EXPECT_TRUE(shared[i] == apart[i]) << "the picture after step " << i << " differs";
      // The step changed the picture, or the scenario shows nothing.
      if (i > 0 && !scenario.steps[i].takesSnapshot) {
        EXPECT_FALSE(shared[i] == shared[i - 1]) << "step " << i << " changed nothing";
      }
    }
  }
}

}  // namespace
