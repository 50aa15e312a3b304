#include "widgets/application.h"

#include <QIcon>
#include <QFontMetrics>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QLayout>
#include <QLayoutItem>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <QTranslator>
#include <QTextEdit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <QMetaObject>
#include <exception>

#include "raster/exceptions.h"
#include "raster/messages.h"
#include "widgets/dialogs.h"
#include "widgets/accessible_controls.h"

namespace {
TApplication::ErrorPresenter& Presenter() {
  static TApplication::ErrorPresenter presenter;
  return presenter;
}

// Qt's file and colour dialogs keep their folder, history, view and custom
// colours in the user's settings (~/.config/QtProject.conf) and bring them
// back in the next run. The editor keeps nothing between runs, so every
// settings file of the process is looked for under a path that cannot
// exist: nothing is read, and Qt's writes fail without leaving a trace.
void KeepNoSettings() {
  const QString nowhere = QStringLiteral("/dev/null/grafedit-keeps-no-settings");
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, nowhere);
    }
  }
}

// Qt's own dialogs and buttons (the file and colour dialogs, the error box's
// button) speak the desktop's language, as the system's own dialogs would.
// The window's captions are its own texts and stay as they are.
void SpeakTheDesktopsLanguage(QApplication& application) {
  auto* translator = new QTranslator(&application);
  if (translator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  } else {
    delete translator;  // no translation for this language, or none installed
  }
}
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  KeepNoSettings();
  SpeakTheDesktopsLanguage(*this);
  // The desktop matches the window to its installed entry by the entry's
  // name and, on X11, by the window's class, which Qt takes from the
  // application name: all three are the application id. The error box keeps
  // the title as its caption.
  setApplicationName(QStringLiteral(GRAFEDIT_APP_ID));
  setDesktopFileName(QStringLiteral(GRAFEDIT_APP_ID));
  setWindowIcon(AppIcon());
  InstallAccessibleControls();
}

QIcon TApplication::AppIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/grafedit/%1x%1/apps/grafedit.png").arg(size), QSize(size, size));
  }
  return icon;
}

TApplication::~TApplication() = default;

TApplication* TApplication::Instance() { return qobject_cast<TApplication*>(QCoreApplication::instance()); }

void TApplication::SetErrorPresenter(ErrorPresenter presenter) { Presenter() = std::move(presenter); }

namespace {
// The message of whatever was thrown.
QString MessageOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return message::OutOfMemory();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return message::UnknownFailure();
  }
}

void Report(const QString& message) {
  if (TApplication* app = TApplication::Instance()) {
    app->HandleException(message);
  } else if (Presenter()) {
    Presenter()(ErrorBoxText(message));
  }
}
}  // namespace

void TApplication::CallHandler(const std::function<void()>& handler) {
  // The window system holds back the pointer and the keys from the windows
  // beneath a modal dialog, but not what assistive technology asks of their
  // controls (Qt's own buttons and menu entries press themselves), nor every
  // drop: the handler would run inside the one that opened the dialog.
  if (activeModalWidget()) return;
  try {
    handler();
  } catch (...) {
    Report(MessageOf(std::current_exception()));
  }
}

bool TApplication::HeldBackByModal(const QWidget* control) {
  const QWidget* modal = activeModalWidget();
  if (!modal || !control) return false;
  // A menu belongs to the window that opened it.
  const QWidget* window = control->window();
  while (window->windowType() == Qt::Popup && window->parentWidget()) window = window->parentWidget()->window();
  // The modal window itself and the windows it owns take input.
  for (const QWidget* owner = window; owner; owner = owner->parentWidget()) {
    if (owner == modal) return false;
  }
  return true;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // The last line of defence: handlers are run through CallHandler, so a
  // failure normally never reaches this point.
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    Report(MessageOf(std::current_exception()));
    return false;
  }
}

void TApplication::HandleException(const QString& message) {
  // Shown once the event that failed is over, so the box's own event loop
  // never runs inside a half-finished handler.
  QMetaObject::invokeMethod(
      this, [this, message] { ShowError(message); }, Qt::QueuedConnection);
}

void TApplication::SetMainForm(QWidget* form) {
  if (!mainForm_) mainForm_ = form;
}

bool TApplication::OnWayland() { return platformName().startsWith(QLatin1String("wayland")); }

int TApplication::Leave(int status) {
  if (OnWayland()) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

QWidget* TApplication::ErrorBoxOwner() const {
  // The box shows once the failed event is over: a file dialog has just
  // closed then, and during a drop the file manager has the keyboard, so
  // the active window is none or another program's. The box goes over a
  // dialog still open, and otherwise over the main window: transient for
  // it, centred on it, and the keyboard goes back to it afterwards.
  if (QWidget* modal = activeModalWidget()) return modal;
  if (mainForm_) return mainForm_;
  return activeWindow();
}

void TApplication::ShowError(const QString& message) {
  const QString text = ErrorBoxText(message);
  if (Presenter()) {
    Presenter()(text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, ErrorBoxOwner());
  ShowWrapped(box, text);
  const KeyboardBack keyboardBack(box.parentWidget());
  box.exec();
}

int TApplication::TextRoomOnScreen(QMessageBox& box, QWidget* label) {
  // Qt's box is never wider than its screen allows: the whole width of a
  // screen up to 1024 pixels, 480 less on a wider one. A text wider than
  // what that leaves beside the icon and within the margins would run to
  // the box's edge, so it is broken within it.
  const QScreen* screen = box.screen();
  if (!screen || !box.layout()) return std::numeric_limits<int>::max();
  const int screenWidth = screen->availableGeometry().width();
  const int boxLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
  const int besideText = box.layout()->minimumSize().width() - label->minimumSizeHint().width();
  return std::max(boxLimit - besideText, 1);
}

void TApplication::ShowWrapped(QMessageBox& box, const QString& text) {
  // Qt's label breaks lines only between words and grows as wide as the
  // longest word: a long number or path would make a box wider than the
  // screen with its text cut off. The text is shown instead in a read-only
  // view that breaks anywhere when it must, at most about sixty characters
  // wide, and scrolls beyond twenty lines; it can be selected and copied.
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (!label || !box.layout()) return;
  auto* view = new QTextEdit(&box);
  view->setObjectName(QStringLiteral("errorText"));
  view->setReadOnly(true);
  view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  view->setFocusPolicy(Qt::ClickFocus);  // Enter still presses OK
  view->setFrameShape(QFrame::NoFrame);
  view->viewport()->setAutoFillBackground(false);  // on the box's own ground, as a label is
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setLineWrapMode(QTextEdit::WidgetWidth);
  view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  view->document()->setDocumentMargin(0);
  view->setPlainText(text);
  view->ensurePolished();

  const QFontMetrics metrics(view->font());
  const int widest = std::min(60 * metrics.averageCharWidth(), TextRoomOnScreen(box, label));
  const int tallest = 20 * metrics.lineSpacing();
  // Measured on a document of its own: the view lays its own out for
  // whatever size it has at the moment.
  QTextDocument probe;
  probe.setDefaultFont(view->font());
  probe.setDocumentMargin(0);
  QTextOption wrapping;
  wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  probe.setDefaultTextOption(wrapping);
  probe.setPlainText(text);
  probe.setTextWidth(-1);
  // Two pixels more than the text for the view's cursor.
  const int width = std::min(static_cast<int>(std::ceil(probe.idealWidth())) + 2, widest);
  probe.setTextWidth(width);
  const int height = static_cast<int>(std::ceil(probe.size().height()));
  const bool scrolls = height > tallest;
  const int scrollBar = scrolls ? view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) : 0;
  view->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  view->setFixedSize(width + scrollBar, std::min(height, tallest));
  delete box.layout()->replaceWidget(label, view);
  label->hide();
}
