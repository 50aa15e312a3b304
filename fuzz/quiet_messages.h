// Qt's messages dropped in a fuzz target: its image readers warn about every
// broken image and its text shaper about every typeface it lacks tables
// for; printing them would take much of a run's time.
#pragma once

#include <QtGlobal>

inline void SilenceQtMessages() {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}
