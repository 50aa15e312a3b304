#include "widgets/application.h"

#include <QIcon>
#include <QMessageBox>
#include <QMetaObject>
#include <exception>

#include "raster/exceptions.h"

namespace {
TApplication::ErrorPresenter& Presenter() {
  static TApplication::ErrorPresenter presenter;
  return presenter;
}
}  // namespace


TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(Title());
  // The desktop matches the window to its installed entry by this name.
  setDesktopFileName(QStringLiteral(GRAFEDIT_APP_ID));
  setWindowIcon(AppIcon());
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
    return QStringLiteral("Out of memory");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown failure");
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
  try {
    handler();
  } catch (...) {
    Report(MessageOf(std::current_exception()));
  }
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
  QMetaObject::invokeMethod(this, [this, message] { ShowError(message); }, Qt::QueuedConnection);
}

void TApplication::ShowError(const QString& message) {
  const QString text = ErrorBoxText(message);
  if (Presenter()) {
    Presenter()(text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, activeWindow());
  box.exec();
}
