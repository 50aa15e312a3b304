// The wait cursor of the long operations: shown while Open, Save, a rotation
// and a flood fill run, what they changed repainted before they return, and
// the cursor given back also when the operation fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

#include "formats/bmp_codec.h"
#include "tests/support/window_fixture.h"
#include "widgets/wait_cursor.h"

namespace {

// Notes whether the image area was painted under the wait cursor.
class PaintWatcher : public QObject {
 public:
  bool paintedWaiting = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const QCursor* cursor = QApplication::overrideCursor();
      if (cursor && cursor->shape() == Qt::WaitCursor) paintedWaiting = true;
    }
    return false;
  }
};

class WaitCursorTest : public WindowFolderTest {
 protected:
  void SetUp() override {
    WindowFolderTest::SetUp();
    if (HasFatalFailure()) return;
    form->Image1->installEventFilter(&watcher);
  }
  // Runs the operation; the area must have been painted under the wait
  // cursor by the time it returns, and no cursor may be left over.
  void ExpectPaintedWaiting(const std::function<void()>& operation, const char* what) {
    watcher.paintedWaiting = false;
    operation();
    EXPECT_TRUE(watcher.paintedWaiting) << what;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << what;
    Settle();
  }
  PaintWatcher watcher;
};

TEST_F(WaitCursorTest, LongOperationsShowItAndRepaintBeforeReturning) {
  const QString saved = folder.filePath("saved.bmp");
  // Save changes nothing on screen, so it has nothing to repaint.
  ChooseFileInNextDialog(saved);
  form->MSave->trigger();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_TRUE(QFile::exists(saved));

  ExpectPaintedWaiting(
      [&] {
        ChooseFileInNextDialog(saved);
        form->MOpen->trigger();
      },
      "Open");

  form->Edit4->setText("30");
  ExpectPaintedWaiting([&] { QTest::mouseClick(form->Button1, Qt::LeftButton); }, "rotation");
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

  Click(form->SBBrush);
  ExpectPaintedWaiting([&] { Press(form->Image1, Qt::LeftButton, QPoint(3, 3)); }, "flood fill");
  Release(form->Image1, Qt::LeftButton, QPoint(3, 3));
}

TEST_F(WaitCursorTest, FailedOperationsGiveTheCursorBack) {
  const QString broken = folder.filePath("broken.bmp");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BM not a bitmap");
  }
  ChooseFileInNextDialog(broken);
  form->MOpen->trigger();
  Settle();
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  ChooseFileInNextDialog(folder.filePath("no/such/folder/x.bmp"));
  form->MSave->trigger();
  Settle();
  EXPECT_EQ(errors.size(), 2);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WaitCursorScopeTest, NestedScopesKeepItUntilTheOuterEnds) {
  {
    const WaitCursor outer;
    {
      const WaitCursor inner;
      ASSERT_NE(QApplication::overrideCursor(), nullptr);
    }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
