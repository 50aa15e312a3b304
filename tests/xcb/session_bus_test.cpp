// The editor and the session bus on an X display. With none named, libdbus
// would autolaunch one for the display (dbus-launch, where dbus-x11 is
// installed): a dbus-daemon that outlives the editor, and its address
// written into ~/.dbus. With one named, as on a desktop, whose screen
// readers reach the editor through it, the editor connects to that one.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/types.h>

#include "tests/xcb/server_windows.h"

#ifdef GRAFEDIT_EDITOR
namespace {

// The window's caption, given by Qt's -title: xwininfo shows it whatever
// the test's locale.
const QString kCaption = QStringLiteral("grafedit-session-bus-test");

// Starts the editor and waits until its window shows.
bool StartAndShow(QProcess& editor, const QProcessEnvironment& environment) {
  editor.setProcessEnvironment(environment);
  editor.start(QStringLiteral(GRAFEDIT_EDITOR), {QStringLiteral("-title"), kCaption});
  if (!editor.waitForStarted()) return false;
  QDeadlineTimer deadline(60000);
  while (!ServerHasWindowNamed(kCaption)) {
    if (deadline.hasExpired() || editor.state() != QProcess::Running) return false;
    QTest::qWait(20);
  }
  return true;
}

// The processes of these names started for this test's X display: they
// have its DISPLAY in their environment.
QList<pid_t> ProcessesForThisDisplay(const QStringList& names) {
  const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
  QList<pid_t> found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (!number) continue;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!comm.open(QIODevice::ReadOnly) || !names.contains(QString::fromLocal8Bit(comm.readAll().trimmed()))) continue;
    if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(display)) found << pid;
  }
  return found;
}

TEST(SessionBus, NoneIsStartedWhereNoneIsNamed) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty()) {
    GTEST_SKIP() << "dbus-launch is not installed (scripts/install-deps.sh installs dbus-x11)";
  }
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  environment.insert(QStringLiteral("HOME"), home.path());
  QProcess editor;
  ASSERT_TRUE(StartAndShow(editor, environment)) << "the editor's window did not show";
  editor.kill();
  editor.waitForFinished();

  EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral(".dbus"))));
  const QList<pid_t> left = ProcessesForThisDisplay({QStringLiteral("dbus-launch"), QStringLiteral("dbus-daemon")});
  for (const pid_t pid : left) ::kill(pid, SIGTERM);  // the bus started, ended with the test
  EXPECT_TRUE(left.isEmpty()) << left.size() << " bus processes were left";
}

// The process ids of the connections to the bus at `address`.
QList<pid_t> ConnectedProcesses(const QString& address) {
  const auto ask = [&](const QStringList& call) {
    QProcess send;
    send.start(QStringLiteral("dbus-send"),
               QStringList{QStringLiteral("--bus=") + address, QStringLiteral("--print-reply=literal"),
                           QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")} +
                   call);
    send.waitForFinished(30000);
    return QString::fromLocal8Bit(send.readAllStandardOutput()).simplified();
  };
  QList<pid_t> pids;
  for (const QString& name : ask({QStringLiteral("org.freedesktop.DBus.ListNames")}).split(u' ')) {
    if (!name.startsWith(u':')) continue;
    const QString pid = ask({QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"), "string:" + name});
    pids << pid.section(u' ', -1).toInt();
  }
  return pids;
}

TEST(SessionBus, TheNamedOneIsKept) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty()) {
    GTEST_SKIP() << "dbus-daemon and dbus-send are not installed (scripts/install-deps.sh installs dbus-x11)";
  }
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
             QStringLiteral("--address=unix:dir=") + folder.path()});
  ASSERT_TRUE(bus.waitForReadyRead(30000)) << "the bus did not start";
  const QString address = QString::fromLocal8Bit(bus.readLine()).trimmed();

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
  QProcess editor;
  ASSERT_TRUE(StartAndShow(editor, environment)) << "the editor's window did not show";
  QDeadlineTimer deadline(60000);
  bool connected = false;
  while (!(connected = ConnectedProcesses(address).contains(editor.processId())) && !deadline.hasExpired()) {
    QTest::qWait(20);
  }
  editor.kill();
  editor.waitForFinished();
  bus.kill();
  bus.waitForFinished();
  EXPECT_TRUE(connected) << "the editor did not connect to the session bus at " << address.toStdString();
}

}  // namespace
#endif
