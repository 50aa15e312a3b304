// What the tests' private X server shows, asked as another client would.
#pragma once

#include <QProcess>
#include <QString>

// Whether the X server has a window of this caption.
inline bool ServerHasWindowNamed(const QString& caption) {
  QProcess tree;
  tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  if (!tree.waitForFinished(30000)) return false;
  return QString::fromLocal8Bit(tree.readAllStandardOutput()).contains(QLatin1Char('"') + caption + QLatin1Char('"'));
}
