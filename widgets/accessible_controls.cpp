/*
 * Registers a factory that gives Qt an accessible interface for a speed button; the interface
 * reads the button anew at each query and passes a press on to its Click.
 */
#include "widgets/accessible_controls.h"

#include <QAccessibleWidget>

#include "widgets/controls.h"

namespace {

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
    if (name == pressAction()) Button()->Click();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // The cast holds because the constructor takes nothing but a TSpeedButton.
  TSpeedButton* Button() const { return static_cast<TSpeedButton*>(widget()); }
};

QAccessibleInterface* Make(const QString& className, QObject* object) {
  if (className == QLatin1String("TSpeedButton")) {
    if (auto* button = qobject_cast<TSpeedButton*>(object)) return new SpeedButtonAccessible(button);
  }
  // Null leaves the object to Qt's other factories.
  return nullptr;
}

}  // namespace

void InstallAccessibleControls() { QAccessible::installFactory(Make); }
