#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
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
}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("A small raster paint program. FILE, a bitmap (.bmp), icon (.ico) or metafile\n"
                     "(.emf, .wmf), is opened in the window as the File menu's Open does."));
  // Options of our own rather than Qt's help and version options, which end
  // the program themselves and know of --help-all.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  // "-picture.bmp" is one unknown option, not seven letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The picture to open."), QStringLiteral("[FILE]"));
  // Asked for, help and the version come first, whatever else is wrong.
  const bool understood = parser.parse(arguments);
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
  if (!understood) return Refused(parser.errorText());
  const QStringList names = parser.positionalArguments();
  if (names.size() > 1) return Refused(message::OnlyOneFile());
  if (!names.isEmpty() && names.first().isEmpty()) return Refused(message::EmptyFileName());
  // The open dialog gives a full path, and the messages name the file so.
  if (!names.isEmpty()) result.FileName = QFileInfo(names.first()).absoluteFilePath();
  return result;
}

QStringList RawArguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

void OpenOnceShown(TForm1& window, const QString& fileName) {
  QMetaObject::invokeMethod(
      &window, [&window, fileName] { TApplication::CallHandler([&window, fileName] { window.OpenFile(fileName); }); },
      Qt::QueuedConnection);
}
