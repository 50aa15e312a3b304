// The window's standard controls, with the behaviour the editor relies on.
#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QWidget>
#include <functional>

#include "widgets/mouse.h"

using TNotifyEvent = std::function<void(QObject* Sender)>;

// A button drawn on its parent that never takes the keyboard focus. Buttons
// of one parent with the same GroupIndex above 0 form a group of which at
// most one is down; with AllowAllUp a click on the down one puts it up.
// GroupIndex 0 makes a plain push button that springs back.
class TSpeedButton : public MouseControl {
  Q_OBJECT

 public:
  explicit TSpeedButton(QWidget* parent = nullptr);

  int GroupIndex = 0;
  bool AllowAllUp = false;
  QString Caption;
  TNotifyEvent OnClick;

  bool Down() const { return down_; }
  // Puts the button down or up, as a click would, without a click event.
  void SetDown(bool down);
  // The picture shown instead of the caption; its bottom-left pixel's colour
  // is transparent.
  void SetGlyph(const QImage& glyph);
  const QImage& Glyph() const { return glyph_; }
  // What a click with the left button does; assistive technology's press.
  void Click();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Where the caption goes, and the window's font, narrowed when the caption
  // would not fit there otherwise.
  QRect CaptionRoom(const QStyleOptionButton& option) const;
  QFont CaptionFont(int roomWidth) const;
  // Only the left button clicks; the second press of a double click is one more press.
  void Press(QMouseEvent* event, bool doubleClick) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool down_ = false;
  bool pressed_ = false;  // the left button went down on this button
  bool hovered_ = false;  // ... and the pointer is over it now
  QImage glyph_;
};

// A push button whose click runs OnClick.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(const QString& caption, QWidget* parent = nullptr);
  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A one-line text field.
class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent = nullptr);
  QString Text() const { return text(); }
  // Where the text cursor is drawn, in the field's coordinates.
  QRect CursorRect() const { return cursorRect(); }
};

// A static text sized to its caption.
class TLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLabel(const QString& caption, QWidget* parent = nullptr);
};

// A bordered area that scrolls the one widget it holds when that is larger.
class TScrollBox : public QScrollArea {
  Q_OBJECT

 public:
  explicit TScrollBox(QWidget* parent = nullptr);
};
