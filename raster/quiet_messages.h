// Qt's messages kept off standard error. Qt's image readers pass on every
// complaint of the decoders beneath them ("libpng error: ..." for a broken
// chunk in a picture that still opens or fails as it should), and Qt tells
// of settings it made up for (a missing runtime folder); the program logs
// nothing. Only a fatal message, after which Qt ends the program, is still
// printed: it is the one word the user gets of why.
#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdio>

inline void SilenceQtMessages() {
  static QtMessageHandler previous = nullptr;
  previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) return;
    if (previous) {
      previous(type, context, message);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(message));
    }
  });
}
