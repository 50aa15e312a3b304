// What the editor makes of its command line, and how it answers and ends
// for the command lines it does not run with.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "app/command_line.h"
#include "tests/support/file_size_limit.h"

namespace {

struct Arguments {
  const char* label;
  QStringList arguments;  // after the program's name
  int exitStatus;         // -1: the window runs
  QString fileName;       // relative to the current folder
  QString error;          // the one line on standard error
  QStringList qt = {};    // the arguments given to Qt, when the window runs
};

class CommandLineTest : public ::testing::TestWithParam<Arguments> {};

TEST_P(CommandLineTest, ReadsAtMostOneFile) {
  const Arguments& a = GetParam();
  const CommandLine command = ReadCommandLine(QStringList{QStringLiteral("grafedit")} + a.arguments);
  EXPECT_EQ(command.ExitStatus, a.exitStatus);
  EXPECT_EQ(command.FileName.Bytes().toStdString(),
            (a.fileName.isEmpty() ? QString() : QDir::current().absoluteFilePath(a.fileName)).toStdString());
  EXPECT_EQ(command.Error.toStdString(), a.error.toStdString());
  if (command.ExitStatus != 0) {
    EXPECT_TRUE(command.Output.isEmpty());
  }
  if (!command.Ends()) {
    QStringList qt;
    for (const int place : command.QtArguments) qt << a.arguments.value(place - 1);
    EXPECT_EQ(qt, a.qt);
  }
}

const QString kTry = QStringLiteral(" Try 'grafedit --help'.\n");

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    ::testing::Values(
        Arguments{"nothing", {}, -1, {}, {}}, Arguments{"a_file", {"picture.bmp"}, -1, "picture.bmp", {}},
        Arguments{"a_full_path", {"/tmp/a b/рисунок.bmp"}, -1, "/tmp/a b/рисунок.bmp", {}},
        Arguments{"a_dash_name_after_the_end_of_options", {"--", "-picture.bmp"}, -1, "-picture.bmp", {}},
        Arguments{"a_dash_alone_is_a_name", {"-"}, -1, "-", {}},
        // Only "." and doubled slashes go: ".." is the system's to resolve.
        Arguments{"dots_and_doubled_slashes", {"./a//./b.bmp"}, -1, "a/b.bmp", {}},
        Arguments{"a_name_through_a_linked_folder", {"link/../pic.bmp"}, -1, "link/../pic.bmp", {}},
        Arguments{
            "two_files", {"one.bmp", "two.bmp"}, 2, {}, "grafedit: Only one file can be opened at a time." + kTry},
        Arguments{
            "an_unknown_option", {"--frobnicate", "one.bmp"}, 2, {}, "grafedit: Unknown option '--frobnicate'." + kTry},
        Arguments{"an_unknown_option_with_a_value",
                  {"--frobnicate=3"},
                  2,
                  {},
                  "grafedit: Unknown option '--frobnicate'." + kTry},
        Arguments{"an_unknown_short_option", {"-x"}, 2, {}, "grafedit: Unknown option '-x'." + kTry},
        Arguments{"a_dash_name_before_the_end_of_options",
                  {"-picture.bmp"},
                  2,
                  {},
                  "grafedit: Unknown option '-picture.bmp'." + kTry},
        // Qt's own options, with their values, are left to Qt.
        Arguments{"qt_options",
                  {"-style", "fusion", "-reverse", "one.bmp", "--platform", "xcb"},
                  -1,
                  "one.bmp",
                  {},
                  {"-style", "fusion", "-reverse", "--platform", "xcb"}},
        Arguments{"qt_options_with_equals",
                  {"-style=fusion", "--qmljsdebugger=port:1", "one.bmp"},
                  -1,
                  "one.bmp",
                  {},
                  {"-style=fusion", "--qmljsdebugger=port:1"}},
        Arguments{
            "a_qt_option_takes_the_name_after_it", {"-stylesheet", "one.bmp"}, -1, {}, {}, {"-stylesheet", "one.bmp"}},
        // X11's options are left to Qt on every platform, where they do nothing.
        Arguments{"x11_options",
                  {"-title", "T", "-name", "N", "one.bmp", "-icon", "F", "--visual", "0x21"},
                  -1,
                  "one.bmp",
                  {},
                  {"-title", "T", "-name", "N", "-icon", "F", "--visual", "0x21"}},
        Arguments{"an_option_qt_no_longer_takes", {"-sync"}, 2, {}, "grafedit: Unknown option '-sync'." + kTry},
        Arguments{"a_qt_option_with_equals_qt_does_not_read",
                  {"-platform=xcb", "one.bmp"},
                  2,
                  {},
                  "grafedit: Unknown option '-platform=xcb'." + kTry},
        Arguments{"qt_is_given_nothing_after_the_end_of_options",
                  {"-reverse", "--", "-reverse"},
                  -1,
                  "-reverse",
                  {},
                  {"-reverse"}},
        Arguments{"a_qt_option_and_two_files",
                  {"-display", ":0", "one.bmp", "two.bmp"},
                  2,
                  {},
                  "grafedit: Only one file can be opened at a time." + kTry},
        Arguments{"a_qt_option_name_after_the_end_of_options", {"--", "-style"}, -1, "-style", {}},
        Arguments{"an_empty_name", {""}, 2, {}, "grafedit: The file name is empty." + kTry},
        Arguments{"help", {"--help", "one.bmp", "two.bmp"}, 0, {}, {}},
        Arguments{"help_before_a_wrong_option", {"--frobnicate", "-h"}, 0, {}, {}},
        Arguments{"version", {"-v"}, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  const CommandLine help = ReadCommandLine({QStringLiteral("grafedit"), QStringLiteral("-h")});
  EXPECT_TRUE(help.Output.contains("[FILE]")) << help.Output.toStdString();
  EXPECT_TRUE(help.Output.contains("--version"));
  const CommandLine version = ReadCommandLine({QStringLiteral("grafedit"), QStringLiteral("--version")});
  EXPECT_EQ(version.Output, QStringLiteral("grafedit " GRAFEDIT_VERSION "\n"));
}

#ifdef GRAFEDIT_PRINT_QT_ARGUMENTS
// What a bare application object on this test's platform leaves of a
// command line.
QStringList LeftByQt(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(GRAFEDIT_PRINT_QT_ARGUMENTS), arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {QStringLiteral("(did not run)")};
  QStringList left = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
  left.removeLast();  // after the last line's end
  return left;
}

// Each of Qt's options as the editor knows it, with one dash and two, its
// value after it or after "=", is what a bare QApplication takes on the
// platform the test runs on (offscreen, xcb, wayland): the X11 ones only on
// xcb. Options Qt does not take stay for the editor to refuse.
TEST(QtOptions, AreWhatABareApplicationTakes) {
  const QString platform = QGuiApplication::platformName();
  const bool onXcb = platform == QStringLiteral("xcb");
  // Values Qt takes without failing to start: the platform and display it runs on.
  const auto valueFor = [&](const QString& name) {
    if (name == QStringLiteral("platform")) return platform;
    if (name == QStringLiteral("display")) return qEnvironmentVariable("DISPLAY", QStringLiteral(":0"));
    return QStringLiteral("value");
  };
  std::vector<QStringList> commandLines;
  // The options Qt's documentation names, each followed by a value: one the
  // editor's list lacks shows as taken by Qt and not by the list.
  for (const char* name : {"platform",      "platformpluginpath",
                           "platformtheme", "plugin",
                           "qmljsdebugger", "qwindowgeometry",
                           "qwindowicon",   "qwindowtitle",
                           "reverse",       "session",
                           "style",         "stylesheet",
                           "widgetcount",   "display",
                           "geometry",      "icon",
                           "title",         "name",
                           "visual",        "nograb",
                           "dograb",        "testability"}) {
    commandLines.push_back({u'-' + QString::fromLatin1(name), valueFor(QString::fromLatin1(name)), "picture.bmp"});
  }
  for (const QtOption& option : QtOptions()) {
    const QString name = QString::fromLatin1(option.Name);
    QStringList arguments;
    for (const char* dashes : {"-", "--"}) {
      arguments << dashes + name;
      if (option.TakesValue) arguments << valueFor(name);
      arguments << QStringLiteral("picture.bmp");
      if (option.AfterEquals) arguments << dashes + name + u'=' + valueFor(name) << QStringLiteral("picture.bmp");
    }
    commandLines.push_back(arguments);
  }
  commandLines.push_back({"-sync", "-platform=" + platform, "-title=T", "-frobnicate", "-psn_1", "picture.bmp"});
  commandLines.push_back({"-style", "fusion", "a.bmp", "-reverse", "b.bmp", "--name", "N", "-qmljsdebugger=port:1"});
  for (const QStringList& arguments : commandLines) {
    const QStringList withProgram = QStringList{QStringLiteral("grafedit")} + arguments;
    const QList<int> places = QtOptionPlaces(withProgram, onXcb);
    QStringList left;
    for (int i = 1; i < withProgram.size(); ++i) {
      if (!places.contains(i)) left << withProgram[i];
    }
    EXPECT_EQ(LeftByQt(arguments).join(u' ').toStdString(), left.join(u' ').toStdString())
        << "on " << platform.toStdString() << ": " << arguments.join(u' ').toStdString();
  }
}
#endif

#ifdef GRAFEDIT_EDITOR
// The editor itself: the answer, the one line and the status come before
// Qt starts (the process ends at once, without its event loop), the same
// with a display and with none to reach, where Qt would abort.
struct EditorRun {
  QStringList arguments;
  int exitStatus;
  const char* outputStart;
  const char* error;
};

TEST(CommandLine, TheEditorAnswersAndEndsBeforeQtStarts) {
  const EditorRun runs[] = {
      {{"a.bmp", "b.bmp"}, 2, "", "grafedit: Only one file can be opened at a time. Try 'grafedit --help'.\n"},
      {{"--bogus"}, 2, "", "grafedit: Unknown option '--bogus'. Try 'grafedit --help'.\n"},
      {{"-style", "fusion", "a.bmp", "--frobnicate"},
       2,
       "",
       "grafedit: Unknown option '--frobnicate'. Try 'grafedit --help'.\n"},
      {{"-platform", "xcb", "-x", "a.bmp"}, 2, "", "grafedit: Unknown option '-x'. Try 'grafedit --help'.\n"},
      {{""}, 2, "", "grafedit: The file name is empty. Try 'grafedit --help'.\n"},
      {{"--help"}, 0, "Usage: grafedit [options] [FILE]\n", ""},
      {{"-style", "fusion", "--version"}, 0, "grafedit " GRAFEDIT_VERSION "\n", ""},
      {{"-title", "T", "-name", "N", "--version"}, 0, "grafedit " GRAFEDIT_VERSION "\n", ""},
      {{"-icon", "F", "-visual", "V", "-x"}, 2, "", "grafedit: Unknown option '-x'. Try 'grafedit --help'.\n"},
  };
  for (const bool display : {true, false}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display) {
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
      for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    }
    for (const EditorRun& run : runs) {
      const std::string label =
          (display ? "with a display: " : "with no display: ") + run.arguments.join(' ').toStdString();
      QProcess editor;
      editor.setProcessEnvironment(environment);
      editor.start(QStringLiteral(GRAFEDIT_EDITOR), run.arguments);
      ASSERT_TRUE(editor.waitForFinished(60000)) << label;
      EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << label;
      EXPECT_EQ(editor.exitCode(), run.exitStatus) << label;
      EXPECT_TRUE(editor.readAllStandardOutput().startsWith(run.outputStart)) << label;
      EXPECT_EQ(editor.readAllStandardError().toStdString(), run.error) << label;
    }
  }
}

// The editor ignores the file-size limit's signal from its first line, so
// that a save past the limit fails with its message instead of ending the
// editor with the picture unsaved: here its answer to --version, written to
// a file under a limit of 4 bytes, stops at the limit and the editor ends
// as it does after any answer.
TEST(CommandLine, TheEditorOutlivesAWritePastTheFileSizeLimit) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess editor;
  LimitFileSize(editor, 4);
  editor.setStandardOutputFile(folder.filePath(QStringLiteral("answer")));
  editor.start(QStringLiteral(GRAFEDIT_EDITOR), {QStringLiteral("--version")});
  ASSERT_TRUE(editor.waitForFinished(60000));
  EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << "ended by signal " << editor.exitCode();
  QFile answer(folder.filePath(QStringLiteral("answer")));
  ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
  EXPECT_EQ(answer.readAll().toStdString(), "graf");
}

// Where Qt cannot start on the window system the editor names what is
// missing in one line and ends with status 1, whatever else is on the
// command line, before Qt would abort it.
TEST(CommandLine, TheEditorNamesTheMissingDisplay) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  const std::string noDisplay =
      "grafedit: There is no display to connect to: neither DISPLAY nor WAYLAND_DISPLAY is set.\n";
  const struct {
    QStringList arguments;
    QStringList variables;  // NAME=value beside the system's, which has no display
    std::string error;
  } runs[] = {
      {{}, {}, noDisplay},
      {{"a.bmp"}, {}, noDisplay},
      {{"-platform", "xcb", "a.bmp"}, {}, noDisplay},
      {{"-title", "T"}, {}, noDisplay},
      {{"-name", "N"}, {}, noDisplay},
      {{"-icon", "F"}, {}, noDisplay},
      {{"-visual", "V"}, {}, noDisplay},
      {{"a.bmp"},
       {"DISPLAY=:65000"},
       "grafedit: Cannot connect to the display (DISPLAY is ':65000', WAYLAND_DISPLAY is not set).\n"},
      {{},
       {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=grafedit-nowhere", "XDG_RUNTIME_DIR=" + runtime.path()},
       "grafedit: Qt's platform 'wayland' cannot connect to the display (DISPLAY is not set, WAYLAND_DISPLAY is "
       "'grafedit-nowhere').\n"},
      {{"-platform", "grafedit-nowhere"}, {}, "grafedit: Qt's platform 'grafedit-nowhere' is not installed.\n"},
  };
  for (const auto& run : runs) {
    const std::string label = (run.arguments + run.variables).join(u' ').toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
      environment.remove(QString::fromLatin1(name));
    for (const QString& variable : run.variables)
      environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.start(QStringLiteral(GRAFEDIT_EDITOR), run.arguments);
    ASSERT_TRUE(editor.waitForFinished(60000)) << label;
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << label;
    EXPECT_EQ(editor.exitCode(), 1) << label;
    EXPECT_EQ(editor.readAllStandardOutput().toStdString(), "") << label;
    EXPECT_EQ(editor.readAllStandardError().toStdString(), run.error) << label;
  }
}
#endif

}  // namespace
