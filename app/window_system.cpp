#include "app/window_system.h"

#include <cstdio>
#include <cstdlib>

#include "raster/messages.h"

namespace {
// The value of the last of Qt's options of this name, with one dash or two;
// empty when it is not given.
QString QtOptionValue(const QStringList& qtArguments, const QString& name) {
  QString value;
  for (qsizetype i = 0; i + 1 < qtArguments.size(); ++i) {
    if (qtArguments[i] == u'-' + name || qtArguments[i] == QStringLiteral("--") + name) value = qtArguments[i + 1];
  }
  return value;
}

// Whether a platform Qt is told to try (or a list such as "wayland;xcb",
// each with its settings after ":") connects to a display.
bool ConnectsToADisplay(const QString& platforms) {
  for (const QString& platform : platforms.split(u';')) {
    const QString name = platform.section(u':', 0, 0);
    if (name.startsWith(QStringLiteral("xcb")) || name.startsWith(QStringLiteral("wayland"))) return true;
  }
  return false;
}

// "DISPLAY is ':1'" or "DISPLAY is not set".
QString Described(const QString& name, const QString& value) {
  return value.isEmpty() ? name + QStringLiteral(" is not set") : QStringLiteral("%1 is '%2'").arg(name, value);
}

// What the application object's start has told of the platform plugins.
struct PluginsTold {
  QStringList arguments;
  QString notFound;         // the last platform Qt found no plugin for
  bool loadFailed = false;  // a plugin was found, and its platform did not start
  QtMessageHandler previous = nullptr;
};
PluginsTold& Told() {
  static PluginsTold told;
  return told;
}
}  // namespace

QString WindowSystemMissing(const QStringList& qtArguments, const QProcessEnvironment& environment,
                            const QString& missingPlugin) {
  // Qt's option comes before its variable, which comes before Qt's own
  // choice (xcb, or wayland in a Wayland session).
  QString platform = QtOptionValue(qtArguments, QStringLiteral("platform"));
  if (platform.isEmpty()) platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
  const QString display = environment.value(QStringLiteral("DISPLAY"));
  const QString waylandDisplay = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
  const QString displayOption = QtOptionValue(qtArguments, QStringLiteral("display"));
  QString text;
  if (!missingPlugin.isEmpty()) {
    text = message::PlatformNotInstalled(missingPlugin);
  } else if (!platform.isEmpty() && !ConnectsToADisplay(platform)) {
    text = message::PlatformNotStarted(platform);
  } else if (display.isEmpty() && waylandDisplay.isEmpty() && displayOption.isEmpty()) {
    text = message::NoDisplay();
  } else {
    QStringList looked;
    if (!displayOption.isEmpty()) looked << Described(QStringLiteral("-display"), displayOption);
    looked << Described(QStringLiteral("DISPLAY"), display)
           << Described(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
    text = message::DisplayNotReached(platform, looked.join(QStringLiteral(", ")));
  }
  return QStringLiteral("grafedit: ") + text + u'\n';
}

EndIfQtCannotStart::EndIfQtCannotStart(const QStringList& qtArguments) {
  PluginsTold& told = Told();
  told = PluginsTold();
  told.arguments = qtArguments;
  told.previous = qInstallMessageHandler(Handle);
}

EndIfQtCannotStart::~EndIfQtCannotStart() { qInstallMessageHandler(Told().previous); }

void EndIfQtCannotStart::Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  PluginsTold& told = Told();
  if (type == QtFatalMsg) {
    // Nothing of the editor's runs yet: there is nothing to save or close.
    const QString line = WindowSystemMissing(told.arguments, QProcessEnvironment::systemEnvironment(),
                                             told.loadFailed ? QString() : told.notFound);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(nullptr);
    std::_Exit(1);
  }
  // Qt's loader names each platform it tries and cannot start, as in
  // Could not find the Qt platform plugin "wayland" in "".
  if (message.startsWith(QLatin1String("Could not find the Qt platform plugin"))) {
    told.notFound = message.section(u'"', 1, 1);
  } else if (message.startsWith(QLatin1String("Could not load the Qt platform plugin"))) {
    told.loadFailed = true;
  }
  if (told.previous) {
    told.previous(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}
