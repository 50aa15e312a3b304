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

// Qt's option of this name, if there is one.
const QtOption* QtOptionNamed(const QString& name) {
  for (const QtOption& option : QtOptions()) {
    if (name == QLatin1String(option.Name)) return &option;
  }
  return nullptr;
}

// The first option that is not the editor's, as typed (without a value
// after "="), before any "--".
QString UnknownOptionAsTyped(const QStringList& own, const QStringList& known) {
  for (const QString& argument : own.mid(1)) {
    if (argument == QStringLiteral("--")) break;
    if (!IsOption(argument) || known.contains(OptionName(argument))) continue;
    // "-platform=xcb" is not Qt's "-platform xcb": it is named whole.
    return QtOptionNamed(OptionName(argument)) ? argument : argument.left(argument.indexOf(u'='));
  }
  return {};
}
}  // namespace

const std::vector<QtOption>& QtOptions() {
  static const std::vector<QtOption> options{
      // QCoreApplication
      {"qmljsdebugger", true, true, false},
      // QGuiApplication
      {"platform", true, false, false},
      {"platformpluginpath", true, false, false},
      {"platformtheme", true, false, false},
      {"plugin", true, false, false},
      {"qwindowgeometry", true, false, false},
      {"qwindowicon", true, false, false},
      {"qwindowtitle", true, false, false},
      {"reverse", false, false, false},
      {"session", true, false, false},
      {"style", true, true, false},
      {"testability", false, false, false},
      // ... and X11's names for the first window's settings
      {"geometry", true, false, true},
      {"icon", true, false, true},
      {"title", true, false, true},
      // QApplication (-qdevel and -qdebug are kept for old command lines)
      {"stylesheet", true, true, false},
      {"widgetcount", false, false, false},
      {"qdevel", false, false, false},
      {"qdebug", false, false, false},
      // the xcb platform
      {"display", true, false, true},
      {"name", true, false, true},
      {"visual", true, false, true},
      {"nograb", false, false, true},
      {"dograb", false, false, true},
  };
  return options;
}

QList<int> QtOptionPlaces(const QStringList& arguments, bool onXcb) {
  QList<int> places;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QStringLiteral("--")) break;
    if (!IsOption(argument)) continue;
    const QtOption* option = QtOptionNamed(OptionName(argument));
    if (!option || (option->OnlyOnXcb && !onXcb)) continue;
    if (argument.contains(u'=')) {
      if (option->AfterEquals) places << i;
      continue;
    }
    places << i;
    if (option->TakesValue && i + 1 < arguments.size()) places << ++i;
  }
  return places;
}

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
  CommandLine result;
  result.QtArguments = QtOptionPlaces(arguments, true);
  QStringList own;
  for (int i = 0; i < arguments.size(); ++i) {
    if (!result.QtArguments.contains(i)) own << arguments[i];
  }
  const bool understood = parser.parse(own);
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
