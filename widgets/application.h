// The application object: runs the event loop and turns every failure that
// leaves an event handler into the error box, shown after the event.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <functional>

class QMessageBox;

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  static TApplication* Instance();
  // The application icon in every size that is installed, for the windows.
  static QIcon AppIcon();
  // The caption of the error box.
  static QString Title() { return QStringLiteral("Project1"); }

  // Runs an event handler; a failure ends it and is shown in the error box.
  // While a modal dialog or box is open nothing runs: every one of them is
  // opened by a handler, or by the error box after one, and handlers run one
  // at a time.
  static void CallHandler(const std::function<void()>& handler);
  // Whether an open modal dialog or box holds back input to the control:
  // it lies in a window beneath it, or in a menu of such a window.
  static bool HeldBackByModal(const QWidget* control);
  // Records a failure; the error box shows it once the current event is over.
  void HandleException(const QString& message);

  // The main window: the first window made that is still there. The error
  // box belongs to it, whatever window holds the keyboard when it shows.
  void SetMainForm(QWidget* form);

  // Whether the window system is Wayland.
  static bool OnWayland();
  // The program's exit status, once the event loop has ended and its
  // windows are gone. Qt 6.4 can deadlock closing its Wayland connection
  // (its event thread waits for a read the closing thread has prepared),
  // which would leave the program running without a window: on Wayland the
  // program ends here at once, with nothing left to tear down.
  static int Leave(int status);

  // Tests replace the error box with a recorder; an empty function restores it.
  using ErrorPresenter = std::function<void(const QString& boxText)>;
  static void SetErrorPresenter(ErrorPresenter presenter);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void ShowError(const QString& message);
  QWidget* ErrorBoxOwner() const;
  static void ShowWrapped(QMessageBox& box, const QString& text);
  // How wide the box's text may be on the box's screen.
  static int TextRoomOnScreen(QMessageBox& box, QWidget* label);

  QPointer<QWidget> mainForm_;
};
