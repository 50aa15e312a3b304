#include "widgets/accessible_controls.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QtMath>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVector>

#include "raster/bitmap.h"
#include "widgets/application.h"
#include "widgets/color_grid.h"
#include "widgets/controls.h"
#include "widgets/image.h"

namespace {

// A press asked for by assistive technology runs once its call has
// returned, as Qt's own buttons do it: a press that opens a modal dialog
// would otherwise hold the screen reader's call until the dialog closed.
// While a modal dialog or box holds back the window of `control`, the
// press is refused, as the pointer's are: when it is asked for, and when
// it would run, since a press just before it may have opened one.
template <class Object, class Press>
void PressLater(QWidget* control, Object* object, Press press) {
  if (TApplication::HeldBackByModal(control)) return;
  QMetaObject::invokeMethod(
      object,
      [control = QPointer<QWidget>(control), guard = QPointer<Object>(object), press] {
        if (control && guard && !TApplication::HeldBackByModal(control)) press(guard.data());
      },
      Qt::QueuedConnection);
}

class SpeedButtonAccessible : public QAccessibleWidget {
 public:
  explicit SpeedButtonAccessible(TSpeedButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // A button with GroupIndex 0 gets neither flag, so it reads as a plain push button.
    if (Button()->GroupIndex > 0) {
      s.checkable = true;
      s.checked = Button()->Down();
    }
    return s;
  }

  QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleWidget::text(kind);
    // The caption only fills in when the base class finds no name.
    if (kind == QAccessible::Name && text.isEmpty()) text = Button()->Caption;
    return text;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) PressLater(Button(), Button(), [](TSpeedButton* b) { b->Click(); });
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // The cast holds because the constructor takes nothing but a TSpeedButton.
  TSpeedButton* Button() const { return static_cast<TSpeedButton*>(widget()); }
};

// A part of a control without a widget of its own and without children (a
// menu entry, a palette cell), which a screen reader presses through its
// actions.
class LeafAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 protected:
  // A rectangle of the widget's, on the screen.
  static QRect OnScreen(const QWidget& widget, const QRect& r) {
    return QRect(widget.mapToGlobal(r.topLeft()), r.size());
  }
};

// An entry of a menu that runs a command. Qt's own entry triggers its action
// inside the call; this one triggers it after the call, and is otherwise the
// plain menu item a screen reader expects.
class MenuEntryAccessible : public LeafAccessible {
 public:
  MenuEntryAccessible(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

  bool isValid() const override { return action_ && menu_; }
  QObject* object() const override { return action_; }
  QWindow* window() const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu_.data()); }
  QAccessible::Role role() const override { return QAccessible::MenuItem; }

  QString text(QAccessible::Text kind) const override {
    if (!action_) return QString();
    switch (kind) {
      case QAccessible::Name: return QString(action_->text()).remove(QLatin1Char('&'));
      case QAccessible::Description: return action_->whatsThis();
      case QAccessible::Accelerator: return action_->shortcut().toString(QKeySequence::NativeText);
      default: return QString();
    }
  }

  QRect rect() const override {
    if (!menu_ || !action_ || !menu_->isVisible()) return QRect();
    return OnScreen(*menu_, menu_->actionGeometry(action_));
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!action_ || !menu_) return s;
    s.disabled = !action_->isEnabled();
    s.focusable = true;
    s.invisible = !menu_->isVisible() || !action_->isVisible();
    s.focused = menu_->activeAction() == action_;
    return s;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name != pressAction() || !action_ || !action_->isEnabled() || !menu_) return;
    if (TApplication::HeldBackByModal(menu_)) return;
    menu_->hide();
    PressLater(menu_.data(), action_.data(), [](QAction* a) { a->trigger(); });
  }

 private:
  QPointer<QMenu> menu_;
  QPointer<QAction> action_;
};

// A menu's title in the menu bar, which opens and closes its menu; the menu
// is its one child. Qt's own title opens the menu also over a modal dialog.
class MenuTitleAccessible : public LeafAccessible {
 public:
  MenuTitleAccessible(QMenuBar* bar, QAction* action) : bar_(bar), action_(action) {}

  bool isValid() const override { return bar_ && action_ && action_->menu(); }
  QObject* object() const override { return action_; }
  QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_.data()); }
  QAccessible::Role role() const override { return QAccessible::MenuItem; }

  int childCount() const override { return Menu() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && Menu() ? QAccessible::queryAccessibleInterface(Menu()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && Menu() && child->object() == Menu() ? 0 : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QAccessibleInterface* menu = child(0);
    return menu && menu->rect().contains(x, y) ? menu : nullptr;
  }

  QString text(QAccessible::Text kind) const override {
    if (!action_ || kind != QAccessible::Name) return QString();
    return QString(action_->text()).remove(QLatin1Char('&'));
  }

  QRect rect() const override {
    if (!bar_ || !action_) return QRect();
    return OnScreen(*bar_, bar_->actionGeometry(action_));
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!bar_ || !action_) return s;
    s.disabled = !action_->isEnabled();
    s.focusable = true;
    s.invisible = !bar_->isVisible() || !action_->isVisible();
    s.focused = bar_->activeAction() == action_;
    s.expandable = true;
    s.expanded = Menu() && Menu()->isVisible();
    return s;
  }

  QStringList actionNames() const override { return {showMenuAction()}; }
  void doAction(const QString& name) override {
    if ((name != showMenuAction() && name != pressAction()) || !isValid() || !action_->isEnabled()) return;
    if (TApplication::HeldBackByModal(bar_)) return;
    if (Menu()->isVisible()) {
      Menu()->hide();
    } else {
      bar_->setActiveAction(action_);
    }
  }

 private:
  QMenu* Menu() const { return action_ ? action_->menu() : nullptr; }
  QPointer<QMenuBar> bar_;
  QPointer<QAction> action_;
};

// One cell of the palette grid, named by its colour; its two actions do
// what a left and a right press on it do.
class PaletteCellAccessible : public LeafAccessible {
 public:
  static QString ForegroundAction() { return QStringLiteral("Press with the left button"); }
  static QString BackgroundAction() { return QStringLiteral("Press with the right button"); }

  PaletteCellAccessible(TColorGrid* grid, int cell) : grid_(grid), cell_(cell) {}

  bool isValid() const override { return grid_; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
  QAccessible::Role role() const override { return QAccessible::Cell; }

  QString text(QAccessible::Text kind) const override {
    if (!grid_) return QString();
    if (kind == QAccessible::Name) return TColorGrid::ColourName(TColorGrid::CellColor(cell_));
    if (kind == QAccessible::Description) {
      const bool fg = grid_->ForegroundIndex() == cell_, bg = grid_->BackgroundIndex() == cell_;
      if (fg && bg) return QStringLiteral("Foreground and background");
      if (fg) return QStringLiteral("Foreground");
      if (bg) return QStringLiteral("Background");
    }
    return QString();
  }

  QRect rect() const override {
    if (!grid_) return QRect();
    return OnScreen(*grid_, grid_->CellRect(cell_));
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    s.selectable = true;
    s.selected = grid_ && (grid_->ForegroundIndex() == cell_ || grid_->BackgroundIndex() == cell_);
    s.invisible = !grid_ || !grid_->isVisible();
    return s;
  }

  QStringList actionNames() const override { return {ForegroundAction(), BackgroundAction()}; }
  QString localizedActionDescription(const QString& name) const override {
    if (name == ForegroundAction()) return QStringLiteral("Make it the foreground colour");
    if (name == BackgroundAction()) return QStringLiteral("Make it the background colour");
    return QString();
  }
  void doAction(const QString& name) override {
    if (!grid_) return;
    const Qt::MouseButton button = name == ForegroundAction()   ? Qt::LeftButton
                                   : name == BackgroundAction() ? Qt::RightButton
                                                                : Qt::NoButton;
    if (button == Qt::NoButton) return;
    PressLater(grid_.data(), grid_.data(), [cell = cell_, button](TColorGrid* g) { g->PressCell(cell, button); });
  }

 private:
  QPointer<TColorGrid> grid_;
  int cell_;
};

// The palette grid as a table of its 16 cells.
class ColorGridAccessible : public QAccessibleWidget {
 public:
  explicit ColorGridAccessible(TColorGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
  ~ColorGridAccessible() override {
    for (QAccessible::Id id : cells_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return TColorGrid::kCells; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= TColorGrid::kCells) return nullptr;
    if (cells_.isEmpty()) {
      for (int cell = 0; cell < TColorGrid::kCells; ++cell) {
        cells_.push_back(QAccessible::registerAccessibleInterface(new PaletteCellAccessible(Grid(), cell)));
      }
    }
    return QAccessible::accessibleInterface(cells_[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < cells_.size(); ++i) {
      if (QAccessible::accessibleInterface(cells_[i]) == child) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint p = Grid()->mapFromGlobal(QPoint(x, y));
    if (!Grid()->rect().contains(p)) return nullptr;
    return child(Grid()->CellAt(p.x(), p.y()));
  }

 private:
  TColorGrid* Grid() const { return static_cast<TColorGrid*>(widget()); }
  mutable QVector<QAccessible::Id> cells_;
};

// A one-line edit field, presented as Qt's own line edit presents it: its
// text, caret and selection, which assistive technology may read, move and
// change. While a modal dialog or box holds back the field's window its text
// stays as it is, as it does for the keys: a command run after the dialog
// would read what was written beneath it.
class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
 public:
  explicit EditAccessible(TEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = Edit()->isReadOnly();
    s.editable = !s.readOnly;
    s.selectableText = true;
    return s;
  }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Value ? Edit()->text() : QAccessibleWidget::text(kind);
  }
  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind == QAccessible::Value) {
      Change(text);
    } else {
      QAccessibleWidget::setText(kind, text);
    }
  }

  // The text interface.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !Edit()->hasSelectedText()) return;
    *start = Edit()->selectionStart();
    *end = Edit()->selectionEnd();
  }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Edit()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) Edit()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return Edit()->cursorPosition(); }
  void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
  QString text(int start, int end) const override {
    if (start < 0 || end < start) return QString();
    return Edit()->text().mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
  // The character's box, measured from the caret (the middle of its box,
  // which starts at the top of the line), which the field places where its
  // scrolling puts the text.
  QRect characterRect(int offset) const override {
    const QString text = Edit()->text();
    if (offset < 0 || offset >= text.size()) return QRect();
    const QFontMetricsF metrics(Edit()->font());
    const QRect caret = Edit()->CursorRect();
    const double x = caret.left() + caret.width() / 2 + metrics.horizontalAdvance(text.left(offset)) -
                     metrics.horizontalAdvance(text.left(Edit()->cursorPosition()));
    const QRect box(qRound(x), caret.top(), qRound(metrics.horizontalAdvance(text.mid(offset, 1))),
                    qCeil(metrics.height()));
    return QRect(Edit()->mapToGlobal(box.topLeft()), box.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint at = Edit()->mapFromGlobal(point);
    return Edit()->rect().contains(at) ? Edit()->cursorPositionAt(at) : -1;
  }
  void scrollToSubstring(int start, int end) override {
    Edit()->setCursorPosition(end);
    Edit()->setCursorPosition(start);
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;  // a plain field has none
    return QString();
  }

  // The editable text interface.
  void deleteText(int start, int end) override {
    if (start >= 0 && end >= start) Change(Edit()->text().remove(start, end - start));
  }
  void insertText(int offset, const QString& text) override {
    if (offset >= 0) Change(Edit()->text().insert(offset, text));
  }
  void replaceText(int start, int end, const QString& text) override {
    if (start >= 0 && end >= start) Change(Edit()->text().replace(start, end - start, text));
  }

 private:
  TEdit* Edit() const { return static_cast<TEdit*>(widget()); }
  void Change(const QString& text) {
    if (Edit()->isReadOnly() || TApplication::HeldBackByModal(Edit())) return;
    Edit()->setText(text);
  }
};

// An image area; a colour indicator also says which colour it shows.
class ImageAccessible : public QAccessibleWidget {
 public:
  explicit ImageAccessible(TImage* image) : QAccessibleWidget(image) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Description && Image()->ShowsColour) {
      const TBitmap* bitmap = Image()->Picture().BitmapOrNull();
      if (bitmap && bitmap->Width() > 0 && bitmap->Height() > 0) {
        return TColorGrid::ColourName(bitmap->GetPixel(bitmap->Width() / 2, bitmap->Height() / 2));
      }
    }
    return QAccessibleWidget::text(kind);
  }

 private:
  TImage* Image() const { return static_cast<TImage*>(widget()); }
};

QAccessibleInterface* Make(const QString& className, QObject* object) {
  if (className == QLatin1String("TSpeedButton")) {
    if (auto* button = qobject_cast<TSpeedButton*>(object)) return new SpeedButtonAccessible(button);
  }
  if (className == QLatin1String("TColorGrid")) {
    if (auto* grid = qobject_cast<TColorGrid*>(object)) return new ColorGridAccessible(grid);
  }
  if (className == QLatin1String("TEdit")) {
    if (auto* edit = qobject_cast<TEdit*>(object)) return new EditAccessible(edit);
  }
  if (className == QLatin1String("TImage")) {
    if (auto* image = qobject_cast<TImage*>(object)) return new ImageAccessible(image);
  }
  if (className == QLatin1String("QAction")) {
    // The entries that run a command, and the menu bar's titles; an entry
    // of a menu that opens a submenu keeps Qt's own interface.
    auto* action = qobject_cast<QAction*>(object);
    if (action && !action->isSeparator()) {
      for (QObject* holder : action->associatedObjects()) {
        if (auto* bar = qobject_cast<QMenuBar*>(holder); bar && action->menu()) {
          return new MenuTitleAccessible(bar, action);
        }
        if (auto* menu = qobject_cast<QMenu*>(holder); menu && !action->menu()) {
          return new MenuEntryAccessible(menu, action);
        }
      }
    }
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleControls() { QAccessible::installFactory(Make); }
