// A shown main window driven by real Qt events, with the error box replaced
// by a recorder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/unit1.h"
#include "raster/bitmap.h"
#include "widgets/application.h"

// A graphic that is not a bitmap, as an opened icon is: the picture then has
// no drawing surface.
class StandInIcon final : public TGraphic {
 public:
  GraphicKind Kind() const override { return GraphicKind::Icon; }
  std::int32_t Width() const override { return 16; }
  std::int32_t Height() const override { return 16; }
  void Draw(QImage&, const QRect&, std::int64_t, std::int64_t, bool) const override {}
};

// Wayland, by its design, tells a client nothing of where its window is on
// the screen, activates no window at the client's own request and lets no
// client read the screen: the tests of those are skipped there, and hold on
// every other window system.
#define SKIP_ON_WAYLAND(reason)                                                    \
  do {                                                                             \
    if (TApplication::OnWayland()) GTEST_SKIP() << "not on Wayland: " << (reason); \
  } while (false)

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Lets queued work (error boxes, repaints) run.
  static void Settle();

  // Pointer gestures on a widget, in its own coordinates; `keys` are the
  // keyboard modifiers held at that one event.
  static void Press(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier);
  static void Move(QWidget* widget, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier);
  static void Release(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier);
  static void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(5, 5),
                    Qt::KeyboardModifiers keys = Qt::NoModifier);
  // Press at the first point, move through the others, release at the last,
  // with the same modifiers held at every event.
  static void Drag(QWidget* widget, Qt::MouseButton button, std::initializer_list<QPoint> points,
                   Qt::KeyboardModifiers keys = Qt::NoModifier);

  // Answers the next modal dialog that opens during the following calls:
  // `answer` gets it once, and must accept, reject or close it (the dialog is
  // closed for it when a failed assertion stopped it).
  void AnswerNextDialog(std::function<void(QWidget* dialog)> answer);
  // Chooses a file in the next file dialog, or cancels it for an empty name.
  void ChooseFileInNextDialog(const QString& fileName);
  // A drag from another program over the middle of `target`, let fall there;
  // true when the window took it.
  static bool Drop(QWidget* target, const QMimeData& data,
                   Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);

  // The picture's bitmap (the test fails when the picture holds another kind).
  TBitmap& Picture();
  TColor Pixel(int x, int y) { return Picture().GetPixel(x, y); }

  std::unique_ptr<TForm1> form;
  QStringList errors;  // the texts the error box would have shown
  std::unique_ptr<QTimer> answerer_;
};

// A window test with a folder of its own for the files it opens and saves,
// removed after it; the working folder is put back as it was.
class WindowFolderTest : public WindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString Path(const QString& name) const { return folder.filePath(name); }

  QString startFolder = QDir::currentPath();
  QTemporaryDir folder;
};
