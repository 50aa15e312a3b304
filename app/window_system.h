// Where Qt cannot start on the window system (no display, one that does not
// answer, a platform that is not installed), the editor says so in one line
// and ends with status 1, instead of Qt's advice to reinstall and an abort.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The line (with its end) that names what is missing, from Qt's options as
// given (without the program's name) and the environment: no display to
// connect to and the variables looked at, or the platform Qt could not
// start. `missingPlugin` names a platform Qt found no plugin for, where it
// found none of those it tried.
QString WindowSystemMissing(const QStringList& qtArguments, const QProcessEnvironment& environment,
                            const QString& missingPlugin = {});

// While it lives, a fatal message from Qt, which while the application
// object is made means that its platform could not start, ends the program
// with the line of WindowSystemMissing on standard error and status 1,
// before Qt would abort it. Other messages go where they went before.
class EndIfQtCannotStart {
 public:
  explicit EndIfQtCannotStart(const QStringList& qtArguments);
  ~EndIfQtCannotStart();
  EndIfQtCannotStart(const EndIfQtCannotStart&) = delete;
  EndIfQtCannotStart& operator=(const EndIfQtCannotStart&) = delete;

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
};
