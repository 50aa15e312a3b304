// The program's entry: the application object, the main window, the event loop.
#include <cstdio>

#include "app/command_line.h"
#include "app/unit1.h"
#include "widgets/application.h"

namespace {
int Answer(const CommandLine& command) {
  std::fputs(command.Output.toLocal8Bit().constData(), stdout);
  std::fputs(command.Error.toLocal8Bit().constData(), stderr);
  return command.ExitStatus;
}
}  // namespace

int main(int argc, char** argv) {
  // --help and --version are answered without reaching the window system.
  if (const CommandLine asked = ReadCommandLine(RawArguments(argc, argv)); asked.ExitStatus == 0) return Answer(asked);
  TApplication Application(argc, argv);  // takes Qt's own options from the command line
  const CommandLine command = ReadCommandLine(QCoreApplication::arguments());
  if (command.Ends()) return Answer(command);  // before any window is made
  TForm1 window;  // runs FormCreate once every component is made
  Form1 = &window;
  window.show();
  if (!command.FileName.isEmpty()) OpenOnceShown(window, command.FileName);
  const int result = Application.exec();
  Form1 = nullptr;
  return result;  // the window goes now, which runs FormDestroy
}
