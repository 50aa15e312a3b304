#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QMetaObject>

#include "app/unit1.h"
#include "raster/messages.h"
#include "widgets/application.h"

namespace {
const QString kProgram = QStringLiteral("grafedit");

CommandLine Refused(const QString& reason) {
  CommandLine result;
  result.ExitStatus = 2;
  result.Error = kProgram + QStringLiteral(": ") + reason + QStringLiteral(" Try 'grafedit --help'.\n");
  return result;
}

// An option's name as written: without its one or two dashes and without
// a value after "=".
QString OptionName(const QString& argument) {
  const QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
  return name.left(name.indexOf(u'='));
}

bool IsOption(const QString& argument) { return argument.size() > 1 && argument.startsWith(u'-'); }

// The options that Qt's application object takes from the command line
// itself (those of QGuiApplication, QApplication and the X11 platform), with
// one dash or two: these take a value, as the next argument or after "=" ...
const QStringList kQtValueOptions{
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",      "display"};
// ... and these stand alone (the debugger's settings only after "=").
const QStringList kQtFlags{"reverse", "widgetcount", "qmljsdebugger", "nograb", "dograb", "sync"};

// The arguments that are the editor's: Qt's own options, with their values,
// are left out, up to the "--" that ends the options.
QStringList WithoutQtOptions(const QStringList& arguments) {
  QStringList own{arguments.value(0)};
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QStringLiteral("--")) {
      own << arguments.mid(i);
      break;
    }
    if (IsOption(argument)) {
      const QString name = OptionName(argument);
      if (kQtFlags.contains(name)) continue;
      if (kQtValueOptions.contains(name)) {
        if (!argument.contains(u'=')) ++i;  // the value
        continue;
      }
    }
    own << argument;
  }
  return own;
}

// The first option that is not the editor's, as typed (without a value
// after "="), before any "--".
QString UnknownOptionAsTyped(const QStringList& own, const QStringList& known) {
  for (const QString& argument : own.mid(1)) {
    if (argument == QStringLiteral("--")) break;
    if (IsOption(argument) && !known.contains(OptionName(argument))) return argument.left(argument.indexOf(u'='));
  }
  return {};
}
}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("A small raster paint program. FILE, a bitmap (.bmp), icon (.ico) or metafile\n"
                     "(.emf, .wmf), is opened in the window as the File menu's Open does."));
  // Options of our own rather than Qt's help and version options, which end
  // the program themselves and know of --help-all.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  // "-picture.bmp" is one unknown option, not seven letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The picture to open."),
                               QStringLiteral("[FILE]"));
  // Asked for, help and the version come first, whatever else is wrong.
  const QStringList own = WithoutQtOptions(arguments);
  const bool understood = parser.parse(own);
  CommandLine result;
  if (parser.isSet(help)) {
    // The usage line names the program as it is installed, not the path it
    // was started by, and the same with or without the application object.
    const QString text = parser.helpText();
    result.ExitStatus = 0;
    result.Output = QStringLiteral("Usage: grafedit [options] [FILE]") + text.mid(text.indexOf(u'\n'));
    return result;
  }
  if (parser.isSet(version)) {
    result.ExitStatus = 0;
    result.Output = kProgram + QStringLiteral(" " GRAFEDIT_VERSION "\n");
    return result;
  }
  if (!understood) {
    // Qt's parser names an unknown option without its dashes.
    const QString unknown = UnknownOptionAsTyped(own, help.names() + version.names());
    return Refused(unknown.isEmpty() ? parser.errorText() : message::UnknownOption(unknown));
  }
  const QStringList names = parser.positionalArguments();
  if (names.size() > 1) return Refused(message::OnlyOneFile());
  if (!names.isEmpty() && names.first().isEmpty()) return Refused(message::EmptyFileName());
  // The open dialog gives a full path, and the messages name the file so.
  if (!names.isEmpty()) result.FileName = FilePath::FromLosslessText(names.first()).Absolute();
  return result;
}

QStringList RawArguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << FilePath(argv[i]).LosslessText();
  return arguments;
}

void OpenOnceShown(TForm1& window, const FilePath& fileName) {
  QMetaObject::invokeMethod(
      &window, [&window, fileName] { TApplication::CallHandler([&window, fileName] { window.OpenFile(fileName); }); },
      Qt::QueuedConnection);
}
