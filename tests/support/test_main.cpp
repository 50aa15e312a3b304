// The entry of every test program: a headless application object, then the tests.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "widgets/application.h"

namespace {
// The offscreen window system says this of every window it cannot size; it
// is noise in a test log.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support propagateSizeHints"))) return;
  qt_message_output(type, context, message);
}
}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietMessages);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir configHome;  // no dialog state kept between runs
  if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  // Qt 6.4 can deadlock closing its Wayland connection: its event thread
  // waits for a read that the closing thread has prepared. Nothing of the
  // tests is left to tear down.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    std::fflush(nullptr);
    std::_Exit(result);
  }
  return result;
}
