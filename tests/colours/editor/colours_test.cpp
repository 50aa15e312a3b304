// The foreground and background colours through real Qt events: the palette
// grid's presses and drags, and the colour command with its dialog driven
// in-process.
#include <QColorDialog>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <utility>

#include "widgets/color_grid.h"
#include "tests/support/window_fixture.h"
#include "tools/interaction_state.h"

namespace {

// Sends mouse events to the palette grid and answers the colour dialog from a timer, then reads
// back the grid's marks, the two indicators and the picture's brush. These are checked apart
// because they can disagree: the dialog changes the foreground without moving a mark, and a drag
// moves a mark without changing the indicator. PressCell and ColourCommand supply the input;
// Foreground, Background and Labels read the result. An Answer carries the user's choices into the
// dialog and brings back what the dialog showed.
constexpr TColor kRed = 0x0000FF, kYellow = 0x00FFFF, kBlue = 0xFF0000, kChosen = 0x123456;

// A TColor keeps red in its lowest byte, the reverse of Qt's order: kChosen, 0x123456, has red
// 0x56, green 0x34 and blue 0x12. Passing the number straight to Qt would swap red and blue.
QColor ToQ(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
TColor FromQ(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Qt keeps one list of custom colours for the whole process, so it can be read without a dialog.
QList<TColor> QtCustomColours() {
  QList<TColor> colours;
  for (int i = 0; i < QColorDialog::customCount(); ++i) colours << FromQ(QColorDialog::customColor(i));
  return colours;
}

// The custom colours Qt has saved in the user's settings (the tests' own
// temporary folder).
QList<TColor> SavedCustomColours() {
  QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
  QList<TColor> colours;
  for (int i = 0; i < QColorDialog::customCount(); ++i) {
    const QVariant v = settings.value(QStringLiteral("Qt/customColors/%1").arg(i));
    // A slot that was never saved has no key and is left out, so the list may be shorter than
    // customCount().
    if (v.isValid()) colours << FromQ(QColor::fromRgb(v.toUInt()));
  }
  return colours;
}

// How the user answers the colour dialog, and what it showed.
struct Answer {
  explicit Answer(bool confirm, TColor choose = kNoColour, QList<TColor> define = {})
      : confirm(confirm), choose(choose), define(std::move(define)) {}
  bool confirm;
  TColor choose;         // picked before answering, unless kNoColour
  QList<TColor> define;  // custom colours the user adds before answering
  // Stays false when the command ends without showing a dialog.
  bool opened = false;
  TColor preset = kNoColour;
  QList<TColor> customShown;
};

class ColoursTest : public WindowTest {
 protected:
  TColorGrid* Grid() const { return form->ColorGrid1; }
  // Cells are 19 x 35 pixels, four to a row, numbered from the top left. Cell 9 is column 1 of row
  // 2, so its centre is 28, 87.
  static QPoint CellCentre(int cell) { return QPoint(cell % 4 * 19 + 9, cell / 4 * 35 + 17); }
  void PressCell(Qt::MouseButton button, int cell) { Click(Grid(), button, CellCentre(cell)); }

  // The colour an indicator holds, when its whole picture shows it too.
  static TColor Shown(TImage* indicator) {
    const TColor held = indicator->Canvas().Brush.Color;
    const TBitmap* bitmap = indicator->Picture().BitmapOrNull();
    // A missing bitmap, a wrong size or one differing pixel yields kNoColour, so a half-painted
    // indicator fails a comparison with any real colour.
    if (!bitmap || bitmap->Width() != 25 || bitmap->Height() != 25) return kNoColour;
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 25; ++x) {
        if (bitmap->GetPixel(x, y) != held) return kNoColour;
      }
    }
    return held;
  }
  TColor Foreground() const { return Shown(form->Image2); }
  TColor Background() const { return Shown(form->Image3); }
  // Gives just the labelled cells as "cell:label" in cell order, so comparing the whole list also
  // catches a mark left behind. A cell with both marks reads FB.
  QStringList Labels() const {
    QStringList labels;
    for (int cell = 0; cell < 16; ++cell) {
      if (!Grid()->LabelOf(cell).isEmpty()) labels << QString("%1:%2").arg(cell).arg(Grid()->LabelOf(cell));
    }
    return labels;
  }

  // Clicks the colour button and answers the dialog once it is open; the
  // dialog is looked for until it shows, never assumed open.
  void ColourCommand(Answer& answer) {
    // The click below does not return while the dialog is open, so the answer has to come from a
    // timer that runs inside the dialog's own event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      // Stopped before answering, so that a tick during the steps below cannot answer a second
      // time.
      poll.stop();
      answer.opened = true;
      // Read before anything is set, or it would show the test's colour instead of the preset.
      answer.preset = FromQ(dialog->currentColor());
      answer.customShown = QtCustomColours();
      for (TColor c : answer.define) {
        // The button adds the current colour, so that is set first. Without a colour in choose,
        // the last one defined stays current and is what a confirmation returns.
        dialog->setCurrentColor(ToQ(c));
        AddToCustomColours(dialog);
      }
      if (answer.choose != kNoColour) dialog->setCurrentColor(ToQ(answer.choose));
      answer.confirm ? dialog->accept() : dialog->reject();
    });
    poll.start(5);
    Click(form->SBColor);
    // Still running here if the command failed before opening a dialog.
    poll.stop();
  }
  static void AddToCustomColours(QColorDialog* dialog) {
    // The button is found by its English text, which needs Qt's own dialog, untranslated.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text().contains(QLatin1String("Custom"))) {
        button->click();
        return;
      }
    }
    ADD_FAILURE() << "the dialog has no button that adds a custom colour";
  }
};

TEST_F(ColoursTest, StartIsBlackOnWhiteWithBothMarksOnBlack) {
  EXPECT_EQ(Foreground(), clBlack);
  EXPECT_EQ(Background(), clWhite);
  // Both marks share cell 0, black, although the background indicator is white; the two come to
  // agree at the first press.
  EXPECT_EQ(Labels(), QStringList{"0:FB"});
  EXPECT_FALSE(Grid()->focusPolicy() & Qt::TabFocus);
}

TEST_F(ColoursTest, PressesSetBothIndicatorsFromTheGridsMarks) {
  const struct {
    Qt::MouseButton button;
    int cell;
    TColor foreground, background;
    QStringList labels;
  } steps[] = {
      // The background mark is still on black: the first left press makes
      // the background black.
      {Qt::LeftButton, 9, kRed, clBlack, {"0:BG", "9:FG"}},
      {Qt::RightButton, 11, kRed, kYellow, {"9:FG", "11:BG"}},
      {Qt::LeftButton, 11, kYellow, kYellow, {"11:FB"}},
      {Qt::MiddleButton, 2, kYellow, kYellow, {"11:FB"}},
      {Qt::RightButton, 12, kYellow, kBlue, {"11:FG", "12:BG"}},
  };
  // Each row starts from the state the one before it left. The right press on 11 moves the
  // background mark there, so the left press on 11 brings both together as 11:FB, and the middle
  // press on 2 moves neither.
  for (const auto& s : steps) {
    PressCell(s.button, s.cell);
    EXPECT_EQ(Foreground(), s.foreground) << s.button << " on " << s.cell;
    EXPECT_EQ(Background(), s.background) << s.button << " on " << s.cell;
    EXPECT_EQ(Labels(), s.labels) << s.button << " on " << s.cell;
  }
  EXPECT_EQ(Interaction.StartX, 0) << "a press on the grid is no press on the picture";
  EXPECT_EQ(Interaction.StartY, 0);
}

TEST_F(ColoursTest, MiddlePressTakesTheGridsColoursBackFromTheDialogs) {
  PressCell(Qt::LeftButton, 9);
  Answer answer(true, kChosen);
  ColourCommand(answer);
  ASSERT_EQ(Foreground(), kChosen);
  // A middle press moves no mark, so the cell under it does not matter. It reads both colours
  // again from the marks: red from cell 9, black from cell 0.
  PressCell(Qt::MiddleButton, 5);
  EXPECT_EQ(Foreground(), kRed);
  EXPECT_EQ(Background(), clBlack);
  EXPECT_EQ(Labels(), (QStringList{"0:BG", "9:FG"}));
}

TEST_F(ColoursTest, MarkFollowsADragButTheIndicatorKeepsThePressedCell) {
  const struct {
    const char* name;
    Qt::MouseButton button;
    int pressed;
    QList<QPoint> moves;
    int foregroundIndex, backgroundIndex;
  } drags[] = {
      {"left over two cells", Qt::LeftButton, 5, {CellCentre(6), CellCentre(10)}, 10, 0},
      {"right beyond the right edge", Qt::RightButton, 4, {CellCentre(5), QPoint(200, CellCentre(4).y())}, 0, 7},
      {"right beyond the bottom left", Qt::RightButton, 1, {QPoint(-30, 400)}, 0, 12},
  };
  for (const auto& d : drags) {
    // Both marks return to cell 0 so that a drag does not start from the previous one's result.
    Grid()->SetForegroundIndex(0);
    Grid()->SetBackgroundIndex(0);
    Press(Grid(), d.button, CellCentre(d.pressed));
    for (QPoint p : d.moves) Move(Grid(), p);
    Release(Grid(), d.button, d.moves.last());
    Settle();
    // Points outside the grid count as the nearest cell: x = 200 in row 1 gives column 3, cell 7,
    // and -30, 400 gives column 0 of row 3, cell 12.
    EXPECT_EQ(Grid()->ForegroundIndex(), d.foregroundIndex) << d.name;
    EXPECT_EQ(Grid()->BackgroundIndex(), d.backgroundIndex) << d.name;
    const TColor pressed = TColorGrid::CellColor(d.pressed);
    EXPECT_EQ(d.button == Qt::LeftButton ? Foreground() : Background(), pressed) << d.name;
  }
}

// The dialog opens on the picture's brush colour, and cancelling still hands that colour to the
// foreground: at the start, a cancel turns the black foreground white.
TEST_F(ColoursTest, ColourCommandPresetsTheSurfaceBrushAndAlwaysSetsTheForeground) {
  const struct {
    const char* name;
    bool eraserStrokeFirst;  // in the background colour blue
    bool confirm;
    TColor preset, foreground, brush;
  } cases[] = {
      {"cancelled at start", false, false, clWhite, clWhite, clWhite},
      {"confirmed", false, true, clWhite, kChosen, kChosen},
      {"cancelled after an eraser stroke", true, false, kBlue, kBlue, kBlue},
  };
  for (const auto& c : cases) {
    form = std::make_unique<TForm1>();  // a fresh window for every case
    // The global pointer has to follow the replacement, since the window it pointed to has just
    // been destroyed.
    Form1 = form.get();
    form->show();
    Settle();
    // The stroke leaves the background's blue in the picture's brush, and the dialog then presets
    // it.
    if (c.eraserStrokeFirst) {
      PressCell(Qt::RightButton, 12);
      Click(form->SBErase);
      Drag(form->Image1, Qt::LeftButton, {QPoint(50, 50), QPoint(60, 50)});
    }
    // Taken after the stroke, so that the comparisons below show the effect of the command alone.
    const TColor background = Background();
    const int fgMark = Grid()->ForegroundIndex(), bgMark = Grid()->BackgroundIndex();
    Answer answer(c.confirm, kChosen);
    ColourCommand(answer);
    EXPECT_TRUE(answer.opened) << c.name;
    EXPECT_EQ(answer.preset, c.preset) << c.name;
    EXPECT_EQ(Foreground(), c.foreground) << c.name;
    EXPECT_EQ(form->Image1->Canvas().Brush.Color, c.brush) << c.name;
    EXPECT_EQ(Background(), background) << c.name;
    EXPECT_EQ(Grid()->ForegroundIndex(), fgMark) << c.name;
    EXPECT_EQ(Grid()->BackgroundIndex(), bgMark) << c.name;
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Three dialogs in a row: the first confirms a new colour, the second adds another but cancels,
// and the third shows what was kept. ColorDialog1 carries the colours between them, while Qt's own
// list is back to its earlier contents after the command.
TEST_F(ColoursTest, CustomColoursAreKeptForTheRunOnlyWhenConfirmed) {
  const QList<TColor> qtBefore = QtCustomColours();
  Answer first(true, kNoColour, {0x010203});
  ColourCommand(first);
  ASSERT_TRUE(first.opened);
  EXPECT_FALSE(first.customShown.contains(0x010203));
  EXPECT_TRUE(form->ColorDialog1->CustomColours().contains(0x010203));
  // What Qt would save at exit is what it held before: nothing of this run.
  EXPECT_EQ(QtCustomColours(), qtBefore);

  Answer second(false, kNoColour, {0x0A0B0C});
  ColourCommand(second);
  EXPECT_TRUE(second.customShown.contains(0x010203));
  EXPECT_FALSE(form->ColorDialog1->CustomColours().contains(0x0A0B0C)) << "a cancel takes nothing over";

  Answer third(false);
  ColourCommand(third);
  EXPECT_TRUE(third.customShown.contains(0x010203));
  EXPECT_FALSE(third.customShown.contains(0x0A0B0C));
  EXPECT_EQ(QtCustomColours(), qtBefore);
  for (TColor c : SavedCustomColours()) EXPECT_TRUE(c != 0x010203 && c != 0x0A0B0C) << c << " was saved";
}

TEST_F(ColoursTest, WithoutABitmapTheCommandFailsBeforeTheDialogOpens) {
  PressCell(Qt::LeftButton, 9);
  // With a graphic that is no bitmap, the command cannot reach the brush it needs for the preset,
  // so the error comes before any dialog.
  form->Image1->Picture().SetGraphic(std::make_unique<StandInIcon>());
  Answer answer(false);
  ColourCommand(answer);
  EXPECT_FALSE(answer.opened);
  EXPECT_EQ(errors, QStringList{"Can only modify an image if it contains a bitmap."});
  EXPECT_EQ(Foreground(), kRed);
  PressCell(Qt::RightButton, 11);  // the grid still works
  EXPECT_EQ(Background(), kYellow);
  // The count is still one, so the grid press raised no error of its own.
  EXPECT_EQ(errors.size(), 1);
}

}  // namespace
