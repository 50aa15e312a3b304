#include "widgets/controls.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <limits>
#include <QPainter>
#include <QStyleOptionButton>

#include "widgets/application.h"

TSpeedButton::TSpeedButton(QWidget* parent) : MouseControl(parent) { setFocusPolicy(Qt::NoFocus); }

namespace {
// Tells a screen reader that a button went down or up.
void ReportDownChanged(QWidget* button) {
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(button, changed);
  QAccessible::updateAccessibility(&event);
}
}  // namespace

void TSpeedButton::SetDown(bool down) {
  if (down == down_) return;
  down_ = down;
  if (down_ && GroupIndex > 0 && parentWidget()) {
    for (TSpeedButton* other : parentWidget()->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly)) {
      if (other != this && other->GroupIndex == GroupIndex && other->down_) {
        other->down_ = false;  // a button put up by another gets no click event
        other->update();
        ReportDownChanged(other);
      }
    }
  }
  update();
  ReportDownChanged(this);
}

void TSpeedButton::SetGlyph(const QImage& glyph) {
  glyph_ = glyph.convertToFormat(QImage::Format_ARGB32);
  if (!glyph_.isNull()) {
    const QRgb ground = glyph_.pixel(0, glyph_.height() - 1);
    for (int y = 0; y < glyph_.height(); ++y) {
      for (int x = 0; x < glyph_.width(); ++x) {
        if (glyph_.pixel(x, y) == ground) glyph_.setPixel(x, y, qRgba(0, 0, 0, 0));
      }
    }
  }
  update();
}

void TSpeedButton::Click() {
  // The down flag changes first; the click event then sees the new state.
  if (GroupIndex > 0) {
    if (!down_) {
      SetDown(true);
    } else if (AllowAllUp) {
      SetDown(false);
    }
  }
  if (OnClick) TApplication::CallHandler([this] { OnClick(this); });
}

void TSpeedButton::Press(QMouseEvent* event, bool) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  hovered_ = true;
  update();
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const bool over = rect().contains(event->position().toPoint());
  if (over != hovered_) {
    hovered_ = over;
    update();
  }
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  const bool over = rect().contains(event->position().toPoint());
  hovered_ = false;
  update();
  if (over) Click();
}

void TSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  option.initFrom(this);
  option.state =
      QStyle::State_Enabled | ((down_ || (pressed_ && hovered_)) ? QStyle::State_Sunken : QStyle::State_Raised);
  if (down_) option.state |= QStyle::State_On;
  style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
  const QPoint shift = (down_ || (pressed_ && hovered_)) ? QPoint(1, 1) : QPoint(0, 0);
  if (!glyph_.isNull()) {
    const QPoint at((width() - glyph_.width()) / 2, (height() - glyph_.height()) / 2);
    painter.drawImage(at + shift, glyph_);
  } else if (!Caption.isEmpty()) {
    painter.setPen(palette().color(QPalette::ButtonText));
    const QRect room = CaptionRoom(option);
    painter.setFont(CaptionFont(room.width()));
    painter.drawText(QRect(room.left(), 0, room.width(), height()).translated(shift), Qt::AlignCenter, Caption);
  }
}

QRect TSpeedButton::CaptionRoom(const QStyleOptionButton& option) const {
  // Inside the bevel, less the style's own margin for a button's label on
  // each side, so that no caption touches the frame at any scale.
  const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) / 2;
  return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(margin, 0, -margin, 0);
}

QFont TSpeedButton::CaptionFont(int roomWidth) const {
  // A caption wider than the room is drawn a little narrower, not cut.
  QFont narrow = font();
  for (int stretch = 100; stretch > 50; stretch -= 2) {
    narrow.setStretch(stretch);
    if (QFontMetricsF(narrow, this).boundingRect(Caption).width() <= roomWidth) break;
  }
  return narrow;
}

void TButton::keyPressEvent(QKeyEvent* event) {
  // Enter, on the main keys or the keypad, presses the focused button as
  // Space does, and goes no further.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (!event->isAutoRepeat()) click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setAutoDefault(false);
  setDefault(false);
  setCursor(Qt::ArrowCursor);
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) TApplication::CallHandler([this] { OnClick(this); });
  });
}

// Qt's default limit of 32767 characters would cut longer texts off.
TEdit::TEdit(QWidget* parent) : QLineEdit(parent) { setMaxLength(std::numeric_limits<int>::max()); }

TLabel::TLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) { adjustSize(); }

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(false);
  setCursor(Qt::ArrowCursor);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}
