// What every test program sets up before its application object: headless
// by default, a private settings folder, the C locale, the tests' own
// fonts, and no offscreen noise in the log.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include "tests/support/test_fonts.h"

class TestEnvironment {
 public:
  TestEnvironment() {
    qInstallMessageHandler(QuietMessages);
    UseTestFonts();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No dialog state kept between runs.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) qputenv("XDG_CONFIG_HOME", configHome_.path().toUtf8());
    // Qt's dialogs and the system's messages speak the desktop's language;
    // the tests read their English texts whatever the desktop's language.
    // A test of another language runs a process of its own in the locale
    // that GRAFEDIT_TEST_LOCALE names.
    qputenv("LC_ALL",
            qEnvironmentVariableIsEmpty("GRAFEDIT_TEST_LOCALE") ? QByteArray("C") : qgetenv("GRAFEDIT_TEST_LOCALE"));
    qunsetenv("LANGUAGE");
  }

 private:
  // The offscreen window system says this of every window it cannot size;
  // it is noise in a test log.
  static void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support propagateSizeHints"))) return;
    qt_message_output(type, context, message);
  }

  QTemporaryDir configHome_;
};
