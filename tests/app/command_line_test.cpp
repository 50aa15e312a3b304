// What the editor makes of its command line, and how it answers and ends
// for the command lines it does not run with.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "app/command_line.h"

namespace {

struct Arguments {
  const char* label;
  QStringList arguments;  // after the program's name
  int exitStatus;         // -1: the window runs
  QString fileName;       // relative to the current folder
  QString error;          // the one line on standard error
};

class CommandLineTest : public ::testing::TestWithParam<Arguments> {};

TEST_P(CommandLineTest, ReadsAtMostOneFile) {
  const Arguments& a = GetParam();
  const CommandLine command = ReadCommandLine(QStringList{QStringLiteral("grafedit")} + a.arguments);
  EXPECT_EQ(command.ExitStatus, a.exitStatus);
  EXPECT_EQ(command.FileName.toStdString(),
            (a.fileName.isEmpty() ? QString() : QDir::current().absoluteFilePath(a.fileName)).toStdString());
  EXPECT_EQ(command.Error.toStdString(), a.error.toStdString());
  if (command.ExitStatus != 0) {
    EXPECT_TRUE(command.Output.isEmpty());
  }
}

const QString kTry = QStringLiteral(" Try 'grafedit --help'.\n");

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    ::testing::Values(
        Arguments{"nothing", {}, -1, {}, {}},
        Arguments{"a_file", {"picture.bmp"}, -1, "picture.bmp", {}},
        Arguments{"a_full_path", {"/tmp/a b/рисунок.bmp"}, -1, "/tmp/a b/рисунок.bmp", {}},
        Arguments{"a_dash_name_after_the_end_of_options", {"--", "-picture.bmp"}, -1, "-picture.bmp", {}},
        Arguments{"a_dash_alone_is_a_name", {"-"}, -1, "-", {}},
        Arguments{"two_files", {"one.bmp", "two.bmp"}, 2, {},
                  "grafedit: Only one file can be opened at a time." + kTry},
        Arguments{"an_unknown_option", {"--frobnicate", "one.bmp"}, 2, {}, "grafedit: Unknown option 'frobnicate'." + kTry},
        Arguments{"an_unknown_short_option", {"-x"}, 2, {}, "grafedit: Unknown option 'x'." + kTry},
        Arguments{"a_dash_name_before_the_end_of_options", {"-picture.bmp"}, 2, {}, "grafedit: Unknown option 'picture.bmp'." + kTry},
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

#ifdef GRAFEDIT_EDITOR
// The editor itself: the answer, the one line and the status come before
// any window (the process ends at once, without its event loop); help and
// the version need no window system at all.
struct EditorRun {
  QStringList arguments;
  int exitStatus;
  const char* outputStart;
  const char* error;
  bool windowSystem;  // false: run with no display to reach
};

TEST(CommandLine, TheEditorAnswersAndEndsBeforeAnyWindow) {
  const EditorRun runs[] = {
      {{"a.bmp", "b.bmp"}, 2, "", "grafedit: Only one file can be opened at a time. Try 'grafedit --help'.\n", true},
      {{"--frobnicate"}, 2, "", "grafedit: Unknown option 'frobnicate'. Try 'grafedit --help'.\n", true},
      {{"-style", "fusion", "a.bmp", "--frobnicate"}, 2, "", "grafedit: Unknown option 'frobnicate'. Try 'grafedit --help'.\n", true},
      {{"--help"}, 0, "Usage: grafedit [options] [FILE]\n", "", false},
      {{"-style", "fusion", "--version"}, 0, "grafedit " GRAFEDIT_VERSION "\n", "", false},
  };
  for (const EditorRun& run : runs) {
    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (run.windowSystem) {
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
      environment.remove(QStringLiteral("DISPLAY"));
      environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    editor.setProcessEnvironment(environment);
    editor.start(QStringLiteral(GRAFEDIT_EDITOR), run.arguments);
    ASSERT_TRUE(editor.waitForFinished(60000)) << run.arguments.join(' ').toStdString();
    const std::string label = run.arguments.join(' ').toStdString();
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << label;
    EXPECT_EQ(editor.exitCode(), run.exitStatus) << label;
    EXPECT_TRUE(editor.readAllStandardOutput().startsWith(run.outputStart)) << label;
    // Qt may say on standard error that it made a runtime folder; the answer is the last line.
    const QByteArray error = editor.readAllStandardError();
    EXPECT_TRUE(error.endsWith(run.error)) << label << ": " << error.toStdString();
    EXPECT_LE(error.count('\n'), 1 + error.count("QStandardPaths")) << label;
  }
}
#endif

}  // namespace
