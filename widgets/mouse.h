// Pointer events as the controls report them to their handlers.
#pragma once

#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <functional>

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The keys and mouse buttons held at an event, and the double-click flag.
enum ShiftFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
};
using TShiftState = unsigned;

using TMouseEvent =
    std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)>;

// The shift state of a Qt mouse event; doubleClick marks the second press.
inline TShiftState ShiftStateOf(const QMouseEvent& event, bool doubleClick = false) {
  TShiftState s = 0;
  const Qt::KeyboardModifiers keys = event.modifiers();
  if (keys & Qt::ShiftModifier) s |= ssShift;
  if (keys & Qt::AltModifier) s |= ssAlt;
  if (keys & Qt::ControlModifier) s |= ssCtrl;
  const Qt::MouseButtons held = event.buttons();
  if (held & Qt::LeftButton) s |= ssLeft;
  if (held & Qt::RightButton) s |= ssRight;
  if (held & Qt::MiddleButton) s |= ssMiddle;
  if (doubleClick) s |= ssDouble;
  return s;
}

// The pointer's position in a control, in logical pixels. Qt rounds the
// position it gives a child control to whole logical pixels, which on a
// scaled screen moves a pointer in the right half of a pixel onto the next
// one; the position in the window keeps the fraction. An event made by hand
// may carry no window position of its own: then its position is taken.
inline QPointF PointerAt(const QWidget& control, const QMouseEvent& event) {
  const QPointF exact = event.scenePosition() - QPointF(control.mapTo(control.window(), QPoint(0, 0)));
  const QPointF rounding = exact - event.position();
  return std::abs(rounding.x()) <= 0.5 && std::abs(rounding.y()) <= 0.5 ? exact : event.position();
}

// The pixel under the pointer; positions left of or above a control are
// negative, so they are floored rather than rounded.
inline QPoint PixelAt(const QWidget& control, const QMouseEvent& event) {
  const QPointF p = PointerAt(control, event);
  return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

// The button of a press or release; false for buttons the program ignores.
inline bool MouseButtonOf(Qt::MouseButton button, TMouseButton& out) {
  switch (button) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
  }
}

// A control that takes the pointer itself. Qt sends the second press of a
// fast double click only as a double-click event; here it is a press like
// any other, marked as the second one.
class MouseControl : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 protected:
  // A press of any button; doubleClick marks the second press of a double click.
  virtual void Press(QMouseEvent* event, bool doubleClick) = 0;

 private:
  void mousePressEvent(QMouseEvent* event) final { Press(event, false); }
  void mouseDoubleClickEvent(QMouseEvent* event) final { Press(event, true); }
};
