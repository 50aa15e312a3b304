// The error box belongs to the main window whatever failed and whichever
// window held the keyboard: Qt knows the window as the box's parent and
// transient parent (all a Wayland client can see), and on X11 the server has
// the box transient for the main window, inside its frame. The real box is
// shown and answered.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QWindow>

#include "app/command_line.h"
#include "tests/support/waited_for.h"
#include "tests/support/window_fixture.h"
#include "widgets/application.h"

namespace {

// The window the X server has the given window transient for, or 0.
WId TransientForOnX11(WId window) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window), "WM_TRANSIENT_FOR"});
  if (!xprop.waitForFinished(30000)) return 0;
  // WM_TRANSIENT_FOR(WINDOW): window id # 0x1200007
  const QRegularExpressionMatch match = QRegularExpression(R"re(window id # (0x[0-9a-fA-F]+))re")
                                            .match(QString::fromLocal8Bit(xprop.readAllStandardOutput()));
  return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
}

enum class Failure { OpenCommand, Drop, CommandLine };

struct FailedOpen {
  const char* label;
  Failure failure;
  bool otherWindowActive;  // another window of the program has the keyboard when it fails
};

class ErrorBoxTest : public WindowFolderTest, public ::testing::WithParamInterface<FailedOpen> {
 protected:
  void SetUp() override {
    WindowFolderTest::SetUp();
    TApplication::SetErrorPresenter({});  // the real box
  }
  void TearDown() override {
    other.reset();
    WindowFolderTest::TearDown();
  }
  std::unique_ptr<QWidget> other;
};

TEST_P(ErrorBoxTest, BelongsToTheMainWindow) {
  const FailedOpen& f = GetParam();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  if (f.otherWindowActive) {
    other = std::make_unique<QWidget>();
    other->setGeometry(900, 700, 200, 100);
    other->show();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
  }
  const QString missing = QDir(folder.path()).filePath("missing.bmp");
  switch (f.failure) {
    case Failure::OpenCommand:
      ChooseFileInNextDialog(missing);
      form->MOpen->trigger();
      break;
    case Failure::Drop: {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(missing)});
      ASSERT_TRUE(Drop(form->Image1, data, Qt::CopyAction));
      break;
    }
    case Failure::CommandLine: OpenOnceShown(*form, FilePath::FromText(missing)); break;
  }

  bool answered = false;
  QString text;
  QWidget* parent = nullptr;
  QWindow* transientParent = nullptr;
  WId transientOnX11 = 0;
  QRect box, frame;
  AnswerNextDialog([&](QWidget* widget) {
    auto* messageBox = qobject_cast<QMessageBox*>(widget);
    ASSERT_NE(messageBox, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(messageBox));
    text = messageBox->text();
    parent = messageBox->parentWidget();
    transientParent = messageBox->windowHandle()->transientParent();
    if (QGuiApplication::platformName() == "xcb") transientOnX11 = TransientForOnX11(messageBox->winId());
    box = messageBox->frameGeometry();
    frame = form->frameGeometry();
    answered = true;
    messageBox->button(QMessageBox::Ok)->click();
  });
  ASSERT_TRUE(WaitedFor([&] { return answered; }, "the error box", 30000));
  EXPECT_TRUE(text.startsWith("Cannot open file")) << text.toStdString();
  EXPECT_EQ(parent, form.get());
  EXPECT_EQ(transientParent, form->windowHandle());
  if (QGuiApplication::platformName() == "xcb") {
    EXPECT_EQ(transientOnX11, form->winId());
  }
  // A Wayland client does not know where its windows are.
  if (!TApplication::OnWayland()) {
    EXPECT_TRUE(frame.contains(box)) << "the box at " << box.x() << "," << box.y() << " " << box.width() << "x"
                                     << box.height() << " lies outside the window";
  }
  EXPECT_TRUE(QTest::qWaitForWindowActive(form.get())) << "the keyboard did not go back to the window";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorBoxTest,
    ::testing::Values(FailedOpen{"OpenCommand", Failure::OpenCommand, false}, FailedOpen{"Drop", Failure::Drop, false},
                      FailedOpen{"DropWhileAnotherWindowIsActive", Failure::Drop, true},
                      FailedOpen{"CommandLine", Failure::CommandLine, false},
                      FailedOpen{"CommandLineWhileAnotherWindowIsActive", Failure::CommandLine, true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
