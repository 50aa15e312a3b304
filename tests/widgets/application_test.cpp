// The error box: its text, its look, and that it comes after the failed event.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "widgets/application.h"
#include "raster/exceptions.h"

namespace {

// Checks how failures leave event handlers and reach the user. An exception thrown inside
// TApplication::CallHandler, or out of a widget's own event method, is held back and reported once
// the event loop runs, so the tests call processEvents before they look. The report goes to the
// function given to SetErrorPresenter or, with none set, to a modal QMessageBox, which a timer
// must read and close. ErrorBoxText makes the final wording in both cases.
struct BoxText {
  const char* message;
  const char* shown;
};

class ErrorBoxTextTest : public ::testing::TestWithParam<BoxText> {};

// A period is added when the last character's code is above that of '.' (0x2E). So ')' (0x29) and
// '-' (0x2D) end the text as they are, while '/' (0x2F) and Cyrillic letters get one. Empty text
// stays empty.
TEST_P(ErrorBoxTextTest, AddsAPeriodOnlyAfterCharactersSortingAfterIt) {
  EXPECT_EQ(ErrorBoxText(QString::fromUtf8(GetParam().message)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    ::testing::Values(BoxText{"'' is not a valid integer value", "'' is not a valid integer value."},
                      BoxText{"Cannot assign a TPicture to a TBitmap", "Cannot assign a TPicture to a TBitmap."},
                      BoxText{"Unknown picture file extension (.xyz)", "Unknown picture file extension (.xyz)"},
                      BoxText{"Stream read error", "Stream read error."}, BoxText{"Done.", "Done."},
                      BoxText{"Ends with a dash -", "Ends with a dash -"}, BoxText{"a/b/", "a/b/."},
                      BoxText{"Ошибка", "Ошибка."}, BoxText{"", ""}));

TEST(ErrorBoxTest, FailureInAHandlerIsShownAfterTheEventAndTheLoopGoesOn) {
  QStringList shown;
  TApplication::SetErrorPresenter([&](const QString& text) { shown << text; });
  bool ranAfter = false;
  TApplication::CallHandler([&] {
    throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
    ranAfter = true;
  });
  EXPECT_FALSE(ranAfter);
  EXPECT_TRUE(shown.isEmpty());  // not inside the failed event
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, QStringList{QStringLiteral("'x' is not a valid integer value.")});
  // An exception from outside the program's own classes is reported too, and gets its period the
  // same way.
  TApplication::CallHandler([] { throw std::runtime_error("plain failure"); });
  QCoreApplication::processEvents();
  EXPECT_EQ(shown.size(), 2);
  EXPECT_EQ(shown.last(), QStringLiteral("plain failure."));
  // The presenter holds a reference to the local list, so it must be taken out before the list
  // goes. This also lets later tests meet the real box.
  TApplication::SetErrorPresenter({});
}

// A widget whose event handler fails outside any handler wrapper.
class FailingWidget : public QWidget {
 protected:
  void mousePressEvent(QMouseEvent*) override { throw EInvalidOperation(QStringLiteral("Pressed too hard")); }
};

TEST(ErrorBoxTest, FailureLeavingAnyEventIsCaughtByTheApplication) {
  QStringList shown;
  TApplication::SetErrorPresenter([&](const QString& text) { shown << text; });
  FailingWidget widget;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // sendEvent passes through the application object's notify, the only place left to catch this
  // exception, as no CallHandler stands between.
  QApplication::sendEvent(&widget, &press);
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, QStringList{QStringLiteral("Pressed too hard.")});
  TApplication::SetErrorPresenter({});
}

TEST(ErrorBoxTest, BoxHasTheErrorIconOneOkButtonAndTheApplicationTitle) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  // Polls until the box is up, reads it and closes it.
  QTimer closer;
  // The box runs its own event loop inside processEvents, which can't return until the box closes.
  // Only something fired from that inner loop, such as this timer, can read it and press OK.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    closer.stop();
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->buttons().size();
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(10);
  TApplication::CallHandler([] { throw EReadError(QStringLiteral("Stream read error")); });
  QCoreApplication::processEvents();
  EXPECT_EQ(title, QStringLiteral("Project1"));
  EXPECT_EQ(text, QStringLiteral("Stream read error."));
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, 1);
}

// A long message is broken into lines within a sensible width, and the
// whole of it can be read, scrolling when it is very long.
struct LongMessage {
  const char* label;
  QString message;
  bool wrapped;  // takes more than one line
  bool scrolls;  // more lines than the box shows at once
};

class ErrorBoxWrapTest : public ::testing::TestWithParam<LongMessage> {};

TEST_P(ErrorBoxWrapTest, TextIsWrappedWithinTheBoxAndComplete) {
  const LongMessage& m = GetParam();
  QString shownText;
  int boxWidth = 0, lines = 0;
  // These start as false so that a box without the "errorText" view fails the checks below.
  bool fitsAcross = false, allReachable = false, scrollBarShown = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    closer.stop();
    auto* view = box->findChild<QTextEdit*>("errorText");
    if (view) {
      shownText = view->toPlainText();
      const QTextDocument* document = view->document();
      lines = 0;
      for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A block is a whole paragraph; its layout counts the lines it was wrapped into.
        lines += block.layout()->lineCount();
      }
      fitsAcross = document->size().width() <= view->viewport()->width();
      const int hidden = static_cast<int>(document->size().height()) - view->viewport()->height();
      scrollBarShown = view->verticalScrollBar()->isVisible();
      // The scroll range must cover the hidden height: with a text of 5000 pixels in a view of
      // 300, the maximum must be at least 4700.
      allReachable = hidden <= 0 || (scrollBarShown && view->verticalScrollBar()->maximum() >= hidden);
    }
    boxWidth = box->width();
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(10);
  TApplication::CallHandler([&] { throw EConvertError(m.message); });
  QCoreApplication::processEvents();
  EXPECT_EQ(shownText, ErrorBoxText(m.message));
  EXPECT_EQ(lines > 1, m.wrapped) << lines << " lines";
  EXPECT_TRUE(fitsAcross);
  EXPECT_TRUE(allReachable);
  EXPECT_EQ(scrollBarShown, m.scrolls);
  EXPECT_LE(boxWidth, 640);
}

// The digits have no space between them, so wrapping has to break inside the number: 512 digits
// make a message of 543 characters.
QString InvalidNumber(int digits) {
  return QStringLiteral("'%1' is not a valid integer value").arg(QString(digits, u'9'));
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorBoxWrapTest,
                         ::testing::Values(LongMessage{"Short", QStringLiteral("Stream read error"), false, false},
                                           LongMessage{"LongNumber", InvalidNumber(512), true, false},
                                           LongMessage{"HugeNumber", InvalidNumber(40000), true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
