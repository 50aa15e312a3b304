#include "tests/support/window_fixture.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>

#include "widgets/application.h"
#include "tools/interaction_state.h"

void WindowTest::SetUp() {
  Interaction.Reset();
  TApplication::SetErrorPresenter([this](const QString& text) { errors << text; });
  form = std::make_unique<TForm1>();
  Form1 = form.get();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  Settle();
}

void WindowTest::TearDown() {
  Settle();
  answerer_.reset();
  Form1 = nullptr;
  form.reset();
  TApplication::SetErrorPresenter({});
}

void WindowFolderTest::SetUp() {
  WindowTest::SetUp();
  ASSERT_TRUE(folder.isValid());
}

void WindowFolderTest::TearDown() {
  QDir::setCurrent(startFolder);
  WindowTest::TearDown();
}

void WindowTest::Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void WindowTest::Press(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys) {
  QTest::mousePress(widget, button, keys, at);
}

// QTest::mouseMove carries no modifiers; the general event function does,
// through the window system like the other gestures.
void WindowTest::Move(QWidget* widget, QPoint to, Qt::KeyboardModifiers keys) {
  QTest::mouseEvent(QTest::MouseMove, widget, Qt::NoButton, keys, to);
}

void WindowTest::Release(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys) {
  QTest::mouseRelease(widget, button, keys, at);
}

void WindowTest::Click(QWidget* widget, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys) {
  Press(widget, button, at, keys);
  Release(widget, button, at, keys);
  Settle();
}

void WindowTest::Drag(QWidget* widget, Qt::MouseButton button, std::initializer_list<QPoint> points,
                      Qt::KeyboardModifiers keys) {
  auto it = points.begin();
  QPoint last = *it;
  Press(widget, button, *it, keys);
  for (++it; it != points.end(); ++it) {
    Move(widget, *it, keys);
    last = *it;
  }
  Release(widget, button, last, keys);
  Settle();
}

TBitmap& WindowTest::Picture() {
  TBitmap* bitmap = form->Image1->Picture().BitmapOrNull();
  if (!bitmap) {
    ADD_FAILURE() << "the picture holds no bitmap";
    static TBitmap none;
    return none;
  }
  return *bitmap;
}

void WindowTest::AnswerNextDialog(std::function<void(QWidget* dialog)> answer) {
  // Polls, since the dialog opens only inside the handler that runs later.
  answerer_ = std::make_unique<QTimer>();
  QObject::connect(answerer_.get(), &QTimer::timeout, [this, answer] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    answerer_->stop();
    const QPointer<QWidget> open = dialog;
    answer(dialog);
    // An answer stopped by a failed assertion leaves its dialog open, and the
    // modal loop under the test would then wait for ever: the test ends failed.
    if (open && open->isVisible() && ::testing::Test::HasFatalFailure()) {
      if (auto* modal = qobject_cast<QDialog*>(open.data())) {
        modal->reject();
      } else {
        open->close();
      }
    }
  });
  answerer_->start(5);
}

void WindowTest::ChooseFileInNextDialog(const QString& fileName) {
  AnswerNextDialog([fileName](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    if (fileName.isEmpty()) {
      dialog->reject();
      return;
    }
    // Typed into the name field, as a user does: Qt's selectFile leaves a
    // field that has the focus alone.
    auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr);
    nameField->setText(fileName);
    static_cast<QDialog*>(dialog)->accept();  // the file dialog checks the name itself
  });
}

bool WindowTest::Drop(QWidget* target, const QMimeData& data, Qt::DropActions offered) {
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);  // goes nowhere once the enter was refused
  if (!enter.isAccepted()) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
  }
  return enter.isAccepted();
}
