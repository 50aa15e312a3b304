// The program's entry: the application object, the main window, the event loop.
#include <cstdio>
#include <optional>
#include <vector>

#include "app/command_line.h"
#include "app/session_bus.h"
#include "app/unit1.h"
#include "app/window_system.h"
#include "files/replace_file.h"
#include "raster/quiet_messages.h"
#include "widgets/application.h"

namespace {
int Answer(const CommandLine& command) {
  std::fputs(command.Output.toLocal8Bit().constData(), stdout);
  std::fputs(command.Error.toLocal8Bit().constData(), stderr);
  return command.ExitStatus;
}
}  // namespace

int main(int argc, char** argv) {
  FailWritesPastTheFileSizeLimit();  // a save past the limit fails; the picture stays
  SilenceQtMessages();               // before Qt says anything; the editor's own lines below still go out
  // --help, --version and a command line the editor cannot use are
  // answered before Qt starts, without reaching the window system.
  const QStringList arguments = RawArguments(argc, argv);
  const CommandLine command = ReadCommandLine(arguments);
  if (command.Ends()) return Answer(command);
  // Qt is given its own options and not the file's name, which it would
  // otherwise read as an option of its own where it begins with "-".
  std::vector<char*> qtArguments{argv[0]};
  QStringList qtOptions;
  for (const int place : command.QtArguments) {
    qtArguments.push_back(argv[place]);
    qtOptions << arguments[place];
  }
  int qtArgumentCount = static_cast<int>(qtArguments.size());
  qtArguments.push_back(nullptr);
  NameNoSessionBusWhereNoneIsNamed();
  // Without a display, or with one that does not answer, Qt would advise
  // reinstalling and abort; the editor names what is missing and ends.
  std::optional<EndIfQtCannotStart> cannotStart(std::in_place, qtOptions);
  TApplication Application(qtArgumentCount, qtArguments.data());
  cannotStart.reset();
  int result = 0;
  {
    TForm1 window;  // runs FormCreate once every component is made
    Form1 = &window;
    window.show();
    if (!command.FileName.IsEmpty()) OpenOnceShown(window, command.FileName);
    result = Application.exec();
    Form1 = nullptr;
  }  // the window goes now, which runs FormDestroy
  return TApplication::Leave(result);
}
