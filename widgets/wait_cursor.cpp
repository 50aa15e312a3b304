#include "widgets/wait_cursor.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <exception>

WaitCursor::WaitCursor() : failuresBefore_(std::uncaught_exceptions()) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
  // A failure that unwinds leaves the scheduled repaint to the event loop.
  if (std::uncaught_exceptions() == failuresBefore_) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible()) continue;
      // Paints what the operation scheduled, now rather than after the
      // input that queued up meanwhile.
      QEvent paintNow(QEvent::UpdateRequest);
      QApplication::sendEvent(window, &paintNow);
    }
  }
  QApplication::restoreOverrideCursor();
}
