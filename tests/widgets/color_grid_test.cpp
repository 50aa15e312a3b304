// The palette grid driven by real pointer events through the window system.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWindow>
#include <memory>
#include <stdexcept>
#include <vector>

#include "widgets/application.h"
#include "widgets/color_grid.h"
#include "raster/exceptions.h"

namespace {

struct Press {
  QObject* sender;
  TMouseButton button;
  TShiftState shift;
  int x, y;
  int foreground = -1, background = -1;  // the marks as the handler saw them
};

// Counts the paints the grid gets, to see that a moved mark is redrawn.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class ColorGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(300, 400);
    grid = new TColorGrid(window.get());
    grid->setGeometry(kOrigin.x(), kOrigin.y(), 76, 140);
    grid->OnMouseDown = [this](QObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
                               std::int32_t y) {
      presses.push_back({sender, button, shift, x, y, grid->ForegroundIndex(), grid->BackgroundIndex()});
    };
    TApplication::SetErrorPresenter([this](const QString& text) { errors << text; });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    TApplication::SetErrorPresenter({});
    window.reset();
  }

  // Gestures in the grid's own coordinates, sent to the top-level window so
  // that they travel through the window system and its pointer grab.
  QWindow* Handle() const { return window->windowHandle(); }
  static QPoint InWindow(QPoint gridPoint) { return gridPoint + kOrigin; }
  void PressAt(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mousePress(Handle(), button, keys, InWindow(at));
  }
  void MoveTo(QPoint to) { QTest::mouseMove(Handle(), InWindow(to)); }
  void ReleaseAt(Qt::MouseButton button, QPoint at) {
    QTest::mouseRelease(Handle(), button, Qt::NoModifier, InWindow(at));
  }
  QStringList Labels() const {
    QStringList labels;
    for (int cell = 0; cell < TColorGrid::kCells; ++cell) labels << grid->LabelOf(cell);
    return labels;
  }

  static constexpr QPoint kOrigin{8, 16};
  std::unique_ptr<QWidget> window;
  TColorGrid* grid = nullptr;
  std::vector<Press> presses;
  QStringList errors;
};

// A pixel well inside cell n.
QPoint Inside(int cell) { return QPoint((cell % 4) * 19 + 9, (cell / 4) * 35 + 17); }

TEST_F(ColorGridTest, StartsWithBothMarksOnBlackAndTheTableColours) {
  EXPECT_EQ(grid->ForegroundIndex(), 0);
  EXPECT_EQ(grid->BackgroundIndex(), 0);
  EXPECT_EQ(grid->ForegroundColor(), clBlack);
  EXPECT_EQ(grid->BackgroundColor(), clBlack);
  const TColor expected[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                               0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  for (int cell = 0; cell < 16; ++cell) EXPECT_EQ(grid->CellColor(cell), expected[cell]) << "cell " << cell;
  EXPECT_EQ(grid->CellRect(0), QRect(0, 0, 19, 35));
  EXPECT_EQ(grid->CellRect(15), QRect(57, 105, 19, 35));
  EXPECT_EQ(grid->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(grid->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(grid->cursor().shape(), Qt::ArrowCursor);
}

struct CellCase {
  QPoint at;  // in the grid's coordinates
  int cell;
  const char* what;
};

// Points inside are pressed; points outside are reached by a drag from inside.
TEST_F(ColorGridTest, PointsPickCellsClampedToTheEdge) {
  const CellCase cases[] = {
      {{0, 0}, 0, "top left pixel"},
      {{18, 34}, 0, "last pixel of cell 0"},
      {{19, 0}, 1, "first column of cell 1"},
      {{0, 35}, 4, "first row of cell 4"},
      {{75, 0}, 3, "last column"},
      {{37, 69}, 5, "inner corner of cell 5"},
      {{38, 70}, 10, "inner corner of cell 10"},
      {{0, 139}, 12, "last row"},
      {{75, 139}, 15, "bottom right pixel"},
      {{76, 50}, 7, "just right of the grid"},
      {{150, 50}, 7, "far right"},
      {{-1, 50}, 4, "just left"},
      {{40, -10}, 2, "above"},
      {{40, 140}, 14, "just below"},
      {{-5, -5}, 0, "above left"},
      {{250, 300}, 15, "below right"},
      {{-30, 100}, 8, "beyond the window's left edge"},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(grid->CellAt(c.at.x(), c.at.y()), c.cell);
    const bool inside = grid->rect().contains(c.at);
    const QPoint start = inside ? c.at : Inside(5);
    PressAt(Qt::LeftButton, start);
    if (!inside) MoveTo(c.at);
    EXPECT_EQ(grid->ForegroundIndex(), c.cell);
    ReleaseAt(Qt::LeftButton, c.at);
    grid->SetForegroundIndex(c.cell == 5 ? 6 : 5);  // so that the next case must move the mark
  }
}

struct SizedCase {
  QSize size;
  QPoint at;
  int cell;
};

// Sizes that are no whole multiple of the cells: the spare pixels belong to
// the last row and column; a grid narrower than four pixels has no division by zero.
TEST_F(ColorGridTest, GridsOfOtherSizesStillPickACell) {
  const SizedCase cases[] = {
      {{79, 143}, {78, 142}, 15}, {{79, 143}, {76, 0}, 3}, {{79, 143}, {75, 104}, 11}, {{3, 3}, {2, 2}, 0},
      {{3, 3}, {50, 50}, 0},      {{0, 0}, {0, 0}, 0},     {{8, 3}, {7, 2}, 3},
  };
  for (const SizedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at " << c.at.x() << ","
                                    << c.at.y());
    grid->resize(c.size);
    EXPECT_EQ(grid->CellAt(c.at.x(), c.at.y()), c.cell);
  }
}

TEST_F(ColorGridTest, FirstLeftPressOnRedMarksTheForegroundAndCallsTheHandlerOnce) {
  const QPoint red = Inside(9);
  PressAt(Qt::LeftButton, red, Qt::ShiftModifier);
  EXPECT_EQ(grid->ForegroundIndex(), 9);
  EXPECT_EQ(grid->BackgroundIndex(), 0);
  EXPECT_EQ(grid->ForegroundColor(), 0x0000FFu);
  EXPECT_EQ(grid->BackgroundColor(), clBlack);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].sender, grid);
  EXPECT_EQ(presses[0].button, TMouseButton::mbLeft);
  EXPECT_EQ(presses[0].shift, ssShift | ssLeft);
  EXPECT_EQ(QPoint(presses[0].x, presses[0].y), red);
  EXPECT_EQ(presses[0].foreground, 9);  // the mark is set before the handler runs
  EXPECT_EQ(presses[0].background, 0);
  EXPECT_EQ(Labels()[9], "FG");
  EXPECT_EQ(Labels()[0], "BG");
  // The drag moves the mark while the button is down; neither it nor the release calls the handler.
  MoveTo(Inside(14));
  EXPECT_EQ(grid->ForegroundIndex(), 14);
  ReleaseAt(Qt::LeftButton, Inside(14));
  MoveTo(Inside(2));
  EXPECT_EQ(grid->ForegroundIndex(), 14);
  EXPECT_EQ(presses.size(), 1u);
}

TEST_F(ColorGridTest, RightDragBeyondTheRightEdgeMovesTheBackgroundAlongTheEdge) {
  PressAt(Qt::RightButton, Inside(11));
  EXPECT_EQ(grid->BackgroundIndex(), 11);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].button, TMouseButton::mbRight);
  EXPECT_EQ(presses[0].shift, ssRight);
  MoveTo({120, 50});
  EXPECT_EQ(grid->BackgroundIndex(), 7);
  MoveTo({200, 10});
  EXPECT_EQ(grid->BackgroundIndex(), 3);
  MoveTo({200, 130});
  EXPECT_EQ(grid->BackgroundIndex(), 15);
  ReleaseAt(Qt::RightButton, {200, 130});
  EXPECT_EQ(grid->ForegroundIndex(), 0);
  EXPECT_EQ(presses.size(), 1u);
  EXPECT_EQ(Labels()[15], "BG");
  EXPECT_EQ(Labels()[0], "FG");
}

TEST_F(ColorGridTest, MiddlePressMovesNoMarkButCallsTheHandler) {
  grid->SetForegroundIndex(9);
  grid->SetBackgroundIndex(11);
  PressAt(Qt::MiddleButton, Inside(6));
  MoveTo(Inside(1));
  MoveTo({150, 150});
  ReleaseAt(Qt::MiddleButton, {150, 150});
  EXPECT_EQ(grid->ForegroundIndex(), 9);
  EXPECT_EQ(grid->BackgroundIndex(), 11);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].button, TMouseButton::mbMiddle);
  EXPECT_EQ(QPoint(presses[0].x, presses[0].y), Inside(6));
}

struct LabelCase {
  int foreground, background;
  std::vector<std::pair<int, const char*>> labelled;  // every other cell is bare
};

TEST_F(ColorGridTest, LabelsFollowTheMarksAndArePainted) {
  const LabelCase cases[] = {
      {0, 0, {{0, "FB"}}},    {9, 0, {{9, "FG"}, {0, "BG"}}},   {9, 11, {{9, "FG"}, {11, "BG"}}},
      {11, 11, {{11, "FB"}}}, {15, 7, {{15, "FG"}, {7, "BG"}}},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "FG " << c.foreground << " BG " << c.background);
    grid->SetForegroundIndex(c.foreground);
    grid->SetBackgroundIndex(c.background);
    QStringList expected(16, QString());
    for (const auto& [cell, text] : c.labelled) expected[cell] = QString::fromLatin1(text);
    EXPECT_EQ(Labels(), expected);
    // Painted: each cell in its colour, with text pixels in a readable colour only on labelled cells.
    const QImage shot = grid->grab().toImage();
    for (int cell = 0; cell < 16; ++cell) {
      const QRect r = grid->CellRect(cell);
      const QRgb fill = shot.pixel(r.topLeft()) & 0xFFFFFF;
      const TColor colour = grid->CellColor(cell);
      EXPECT_EQ(fill, qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour)) & 0xFFFFFFu) << "cell " << cell;
      int textPixels = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) textPixels += (shot.pixel(x, y) & 0xFFFFFF) != fill;
      EXPECT_EQ(textPixels > 0, !expected[cell].isEmpty()) << "cell " << cell;
    }
  }
  // Dark cells get white text, light cells black text.
  grid->SetForegroundIndex(4);   // navy
  grid->SetBackgroundIndex(11);  // yellow
  const QImage shot = grid->grab().toImage();
  auto has = [&](int cell, QRgb ink) {
    const QRect r = grid->CellRect(cell);
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if ((shot.pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF)) return true;
    return false;
  };
  EXPECT_TRUE(has(4, qRgb(255, 255, 255)));
  EXPECT_TRUE(has(11, qRgb(0, 0, 0)));
}

TEST_F(ColorGridTest, AMovedMarkIsRedrawnAtOnce) {
  PaintCounter counter;
  grid->installEventFilter(&counter);
  QCoreApplication::processEvents();
  counter.paints = 0;
  PressAt(Qt::LeftButton, Inside(3));
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  counter.paints = 0;
  MoveTo(Inside(8));
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  ReleaseAt(Qt::LeftButton, Inside(8));
  grid->removeEventFilter(&counter);
}

TEST_F(ColorGridTest, SecondPressOfADoubleClickIsAPress) {
  // The first press's handler moves the mark away, so only a second press brings it back.
  grid->OnMouseDown = [this](QObject* sender, TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
    presses.push_back({sender, button, shift, x, y});
    grid->SetBackgroundIndex(0);
  };
  QTest::mouseDClick(Handle(), Qt::RightButton, Qt::NoModifier, InWindow(Inside(13)));
  EXPECT_EQ(grid->BackgroundIndex(), 0);
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].shift & ssDouble, 0u);
  EXPECT_EQ(presses[1].shift, ssRight | ssDouble);
  // The mouseDClick above ends with the button up; a double click held down drags like a press.
  PressAt(Qt::RightButton, Inside(13));
  ReleaseAt(Qt::RightButton, Inside(13));
  grid->OnMouseDown = {};
  PressAt(Qt::RightButton, Inside(13));
  ASSERT_EQ(grid->BackgroundIndex(), 13);
  MoveTo(Inside(2));
  EXPECT_EQ(grid->BackgroundIndex(), 2);
  ReleaseAt(Qt::RightButton, Inside(2));
}

TEST_F(ColorGridTest, AFailingHandlerIsReportedAndTheGridGoesOn) {
  grid->OnMouseDown = [](QObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
    throw EInvalidOperation(QStringLiteral("Grid handler failed"));
  };
  PressAt(Qt::LeftButton, Inside(10));
  EXPECT_EQ(grid->ForegroundIndex(), 10);  // the mark is set before the handler runs
  MoveTo(Inside(12));
  EXPECT_EQ(grid->ForegroundIndex(), 12);
  ReleaseAt(Qt::LeftButton, Inside(12));
  QCoreApplication::processEvents();
  EXPECT_EQ(errors, QStringList{QStringLiteral("Grid handler failed.")});
  PressAt(Qt::RightButton, Inside(6));
  ReleaseAt(Qt::RightButton, Inside(6));
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->BackgroundIndex(), 6);
  EXPECT_EQ(errors.size(), 2);
}

}  // namespace
