// The window on a screen whose scale factor is above 1 (QT_SCALE_FACTOR, set
// where the test is registered): picture pixels shown as whole device pixels,
// presses on the picture pixel under the pointer, controls in their places.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "raster/exceptions.h"
#include "tests/support/window_fixture.h"
#include "widgets/application.h"
#include "tools/interaction_state.h"
#include "widgets/controls.h"

namespace {

class ScaledScreenTest : public WindowTest {
 protected:
  qreal Ratio() const { return form->devicePixelRatioF(); }

  // What the window shows, in device pixels.
  QImage Screen() {
    Settle();
    return form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }

  // The image area's top-left corner in the window, in logical pixels.
  QPoint AreaOrigin() const { return form->Image1->mapTo(form.get(), QPoint(0, 0)); }

  // The area point that a pointer at this device pixel of the window reports.
  QPoint AreaPointAt(QPoint device) const {
    const QPointF local = QPointF(device) / Ratio() - QPointF(AreaOrigin());
    return QPoint(static_cast<int>(std::floor(local.x())), static_cast<int>(std::floor(local.y())));
  }

  // The device pixel of the window at the top-left corner of an area pixel.
  QPoint DeviceAt(QPoint area) const {
    const QPointF device = (QPointF(area) + QPointF(AreaOrigin())) * Ratio();
    return QPoint(static_cast<int>(std::ceil(device.x())), static_cast<int>(std::ceil(device.y())));
  }

  // A pointer event at a device pixel of the window, as the window system
  // delivers one: the position is converted to logical pixels on the way.
  void Pointer(QEvent::Type type, QPoint device, Qt::MouseButtons held, Qt::MouseButton button) {
    QWindow* window = form->windowHandle();
    const QPointF local = QPointF(device) / Ratio();
    qt_handleMouseEvent(window, local, QPointF(window->position()) + local, held, button, type, Qt::NoModifier,
                        ++timestamp_);
  }
  void DeviceDrag(QPoint from, QPoint to) {
    Pointer(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Pointer(QEvent::MouseMove, to, Qt::LeftButton, Qt::NoButton);
    Pointer(QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::LeftButton);
    Settle();
  }

  QRgb Shown(TColor c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }

  int timestamp_ = 1000;
};

TEST_F(ScaledScreenTest, RunsAtTheScaleFactorItWasGiven) {
  const qreal given = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
  ASSERT_GE(given, 1.0) << "registered without a scale factor";
  EXPECT_DOUBLE_EQ(Ratio(), given);
}

TEST_F(ScaledScreenTest, OnePixelPenLineIsACrispLineOfWholeDevicePixels) {
  SKIP_ON_WAYLAND("a client cannot read what the screen shows");
  Click(form->SBPen);
  // Odd coordinates: at 1.5 their pixels begin inside a device pixel.
  DeviceDrag(DeviceAt(QPoint(11, 21)), DeviceAt(QPoint(61, 21)));
  for (int x = 11; x < 61; ++x) ASSERT_EQ(Pixel(x, 21), clBlack) << x;

  // Every device pixel over the first 80 x 40 area pixels shows exactly the
  // picture pixel a pointer there would address: no smoothing, no gaps.
  const QImage screen = Screen();
  const QPoint first = DeviceAt(QPoint(0, 0)), last = DeviceAt(QPoint(80, 40));
  int lineRows = 0;
  for (int y = first.y(); y < last.y(); ++y) {
    bool rowBlack = true;
    for (int x = first.x(); x < last.x(); ++x) {
      const QPoint area = AreaPointAt(QPoint(x, y));
      const QRgb shown = screen.pixel(x, y);
      ASSERT_EQ(shown, Shown(Pixel(area.x(), area.y()))) << "device " << x << "," << y;
      if (area.x() >= 11 && area.x() < 61 && shown != qRgb(0, 0, 0)) rowBlack = false;
    }
    if (rowBlack) ++lineRows;
  }
  // The line is as high as one picture pixel: the whole device rows under it.
  const int rowsOfPixel21 = DeviceAt(QPoint(0, 22)).y() - DeviceAt(QPoint(0, 21)).y();
  EXPECT_EQ(lineRows, rowsOfPixel21);
  EXPECT_GE(rowsOfPixel21, 1);
  EXPECT_LE(rowsOfPixel21, static_cast<int>(std::ceil(Ratio())));
}

TEST_F(ScaledScreenTest, StretchedAreaShowsWholePicturePixelsToo) {
  SKIP_ON_WAYLAND("a client cannot read what the screen shows");
  form->Edit3->setText("300");
  Click(form->Button2);  // 2166 x 1581: each picture pixel three area pixels wide
  ASSERT_EQ(form->Image1->Width(), 2166);
  Click(form->SBPen);
  // Positions are picture coordinates without conversion: this line lands on
  // picture row 7, which the area shows at rows 21 to 23.
  DeviceDrag(DeviceAt(QPoint(5, 7)), DeviceAt(QPoint(25, 7)));
  ASSERT_EQ(Pixel(5, 7), clBlack);
  const QImage screen = Screen();
  const QPoint first = DeviceAt(QPoint(0, 0)), last = DeviceAt(QPoint(90, 40));
  for (int y = first.y(); y < last.y(); ++y) {
    for (int x = first.x(); x < last.x(); ++x) {
      const QPoint area = AreaPointAt(QPoint(x, y));
      ASSERT_EQ(screen.pixel(x, y), Shown(Pixel(area.x() / 3, area.y() / 3))) << "device " << x << "," << y;
    }
  }
}

TEST_F(ScaledScreenTest, PressLandsOnThePicturePixelUnderThePointer) {
  SKIP_ON_WAYLAND("a client cannot read what the screen shows");
  Click(form->SBPen);
  // Presses at every device pixel across a few picture pixels, each phase of
  // a fractional factor included; each starts a short stroke to the right.
  const QPoint start = DeviceAt(QPoint(100, 100));
  for (int step = 0; step < 12; ++step) {
    const QPoint device = start + QPoint(step, 9 * step);
    const QPoint area = AreaPointAt(device);
    DeviceDrag(device, device + QPoint(40, 0));
    EXPECT_EQ(QPoint(Interaction.StartX, Interaction.StartY), area) << "step " << step;
    EXPECT_EQ(Pixel(area.x(), area.y()), clBlack) << "step " << step;
    EXPECT_EQ(Screen().pixel(device), qRgb(0, 0, 0))
        << "the device pixel under the press shows the new pixel, step " << step;
  }
}

TEST_F(ScaledScreenTest, ControlsKeepTheirPlacesWithoutOverlapsOrCutTexts) {
  const QList<QWidget*> controls = form->ScrollBox1->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_GE(controls.size(), 20);
  for (QWidget* a : controls) {
    for (QWidget* b : controls) {
      if (a != b && a->isVisible() && b->isVisible()) {
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << a->metaObject()->className() << " and " << b->metaObject()->className();
      }
    }
  }
  auto fits = [](QWidget* control, const QString& text) {
    return QFontMetrics(control->font(), control).horizontalAdvance(text) <= control->width();
  };
  EXPECT_TRUE(fits(form->Button1, form->Button1->text()));
  EXPECT_TRUE(fits(form->Button2, form->Button2->text()));
  EXPECT_TRUE(fits(form->Label1, form->Label1->text()));
  EXPECT_TRUE(fits(form->Edit2, form->Edit2->text()));
  for (TSpeedButton* button : {form->SBRectangle, form->SBEllipse, form->SBPen, form->SBErase, form->SBRect,
                               form->SBFillRec, form->SBBrush, form->SBColor}) {
    EXPECT_TRUE(fits(button, button->Caption)) << button->Caption.toStdString();
  }
  EXPECT_EQ(form->ScrollBox1->geometry(), QRect(98, 0, 728, 534));
  EXPECT_EQ(form->Image1->geometry(), QRect(0, 0, 722, 527));
}

// The columns of a rendering where the ink of a text lies: where it differs
// from the same rendering without the text.
std::pair<int, int> InkColumns(const QImage& with, const QImage& without) {
  int left = with.width(), right = -1;
  for (int y = 0; y < with.height(); ++y) {
    for (int x = 0; x < with.width(); ++x) {
      if (std::abs(qGray(with.pixel(x, y)) - qGray(without.pixel(x, y))) > 8) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return {left, right};
}

TEST_F(ScaledScreenTest, CaptionsKeepTheButtonMarginInsideTheBevel) {
  for (TSpeedButton* button : {form->SBRectangle, form->SBEllipse, form->SBPen, form->SBErase, form->SBRect,
                               form->SBFillRec, form->SBBrush, form->SBColor}) {
    const QString caption = button->Caption;
    const QImage with = button->grab().toImage();
    button->Caption.clear();
    const QImage without = button->grab().toImage();
    button->Caption = caption;
    // The room a push button's label has: inside the bevel, less the
    // style's label margin on each side; in device pixels.
    QStyleOptionButton option;
    option.initFrom(button);
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button) / 2;
    const QRect room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).adjusted(margin, 0, -margin, 0);
    const int first = static_cast<int>(std::floor(room.left() * Ratio()));
    const int last = static_cast<int>(std::ceil((room.right() + 1) * Ratio())) - 1;
    const auto [left, right] = InkColumns(with, without);
    ASSERT_LE(left, right) << caption.toStdString() << " shows no caption";
    EXPECT_GE(left, first) << caption.toStdString();
    EXPECT_LE(right, last) << caption.toStdString();
  }
}

TEST_F(ScaledScreenTest, ErrorBoxKeepsItsMarginBesideALongWord) {
  TApplication::SetErrorPresenter({});  // the real box
  const QString message =
      QStringLiteral("Cannot create file \"/tmp/%1.bmp\". File name too long").arg(QString(240, u'n'));
  int spare = -1, wanted = 0, boxWidth = 0, screenWidth = 0;
  bool onScreen = false;  // as wide as its screen at most
  QTimer reader;
  QObject::connect(&reader, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    reader.stop();
    // A box that never shows is closed unread, and the test goes on to fail.
    const bool shown = QTest::qWaitForWindowExposed(box);
    EXPECT_TRUE(shown) << "the error box did not show";
    auto* view = shown ? box->findChild<QTextEdit*>("errorText") : nullptr;
    if (view) {
      const QImage with = box->grab().toImage();
      view->hide();
      const QImage without = box->grab().toImage();
      view->show();
      spare = with.width() - 1 - InkColumns(with, without).second;
      wanted = static_cast<int>(std::floor(box->layout()->contentsMargins().right() * Ratio()));
      boxWidth = box->width();
      screenWidth = box->screen()->availableGeometry().width();
      onScreen = boxWidth <= screenWidth;
    }
    box->button(QMessageBox::Ok)->click();
  });
  reader.start(5);
  TApplication::CallHandler([&] { throw EFCreateError(message); });
  QCoreApplication::processEvents();
  ASSERT_GE(spare, 0) << "no error box with its text";
  EXPECT_GE(spare, wanted) << "device pixels between the text and the box's right edge";
  EXPECT_TRUE(onScreen) << boxWidth << " on a screen " << screenWidth << " wide";
}

}  // namespace
