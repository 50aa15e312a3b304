// Runs a disabled test of this program again in a process of its own, under
// an environment of the caller's, and a system locale for it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// Runs the disabled test `name` of this program with `environment` added,
// in the language that `environment` gives; its standard output, or a
// failure.
inline QString RunInOwnProcess(const QString& name, const QProcessEnvironment& environment) {
  QProcess child;
  QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
  for (const char* language : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "GRAFEDIT_TEST_LOCALE", "LOCPATH"}) {
    all.remove(language);
  }
  all.insert(environment);
  child.setProcessEnvironment(all);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_also_run_disabled_tests", "--gtest_filter=" + name});
  const bool ended = child.waitForFinished(120000);
  if (!ended) child.kill();
  const QString output = QString::fromUtf8(child.readAllStandardOutput());
  EXPECT_TRUE(ended) << "the run did not end";
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << child.readAllStandardError().toStdString();
  return output;
}

// The environment that runs a test program in the system locale `locale`
// ("ru_RU.UTF-8"): the system's own where it has that locale, else one made
// with localedef into `folder` (LOCPATH). Nothing where neither can be had.
inline std::optional<QProcessEnvironment> LocaleEnvironment(const QString& locale, const QTemporaryDir& folder) {
  QProcessEnvironment environment;
  environment.insert("LANG", locale);
  environment.insert("GRAFEDIT_TEST_LOCALE", locale);  // LC_ALL in the test program
  // The C library names a locale in its own spelling: ru_RU.utf8.
  QString spelled = locale;
  spelled.replace(QStringLiteral(".UTF-8"), QStringLiteral(".utf8"));
  QProcess list;
  list.start(QStringLiteral("locale"), {QStringLiteral("-a")});
  if (list.waitForFinished(30000) && list.exitCode() == 0 &&
      QString::fromUtf8(list.readAllStandardOutput()).split(u'\n').contains(spelled)) {
    return environment;
  }
  const qsizetype dot = locale.indexOf(u'.');
  if (dot < 0 || !folder.isValid()) return std::nullopt;
  QProcess make;
  make.start(QStringLiteral("localedef"), {QStringLiteral("-i"), locale.left(dot), QStringLiteral("-f"),
                                           locale.mid(dot + 1), folder.filePath(locale)});
  if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0 ||
      !QDir(folder.filePath(locale)).exists()) {
    return std::nullopt;
  }
  environment.insert("LOCPATH", folder.path());
  return environment;
}
