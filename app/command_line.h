// The editor's command line: at most one picture file to open at start-up,
// and --help and --version.
#pragma once

#include <QString>
#include <QList>
#include <QStringList>
#include <vector>

#include "files/file_path.h"

class TForm1;

struct CommandLine {
  // Set when the program answers and ends without a window: 0 for --help
  // and --version, 2 for a command line it cannot use.
  int ExitStatus = -1;
  QString Output;  // for standard output
  QString Error;   // one line for standard error
  // The picture to open, as a full path; empty when none was named.
  FilePath FileName;
  // The places on the command line of Qt's own options and their values:
  // the application object is given these and nothing else.
  QList<int> QtArguments;

  bool Ends() const { return ExitStatus >= 0; }
};

// One of the options that Qt's application object takes from the command
// line itself, with one dash or two.
struct QtOption {
  const char* Name;  // without its dashes
  bool TakesValue;   // the next argument is its value ...
  bool AfterEquals;  // ... or, written "-name=value", what follows "="
  bool OnlyOnXcb;    // taken only where Qt's platform is xcb
};
// The options of QCoreApplication, QGuiApplication, QApplication and of
// the platforms the editor runs on (xcb, wayland, offscreen) in Qt 6.
const std::vector<QtOption>& QtOptions();

// The places in `arguments` (the program first) of Qt's options and their
// values, up to the "--" that ends the options; those that Qt takes only on
// xcb only where `onXcb`. The editor leaves all of them to Qt whatever the
// platform: an X11 option on another platform does nothing.
QList<int> QtOptionPlaces(const QStringList& arguments, bool onXcb);

// Reads the program's command line as it was given, the program first,
// before the application object exists: Qt's own options (-platform,
// -style, ...) are left to it, and whatever else is wrong ends the program
// before the window system is reached, which may be missing. Names after
// "--" are files even when they begin with "-". --help and --version are
// answered also when the rest is wrong.
CommandLine ReadCommandLine(const QStringList& arguments);

// The command line as the program was given it, Qt's options included. A
// file name's bytes that are not UTF-8 are kept in the text losslessly
// (FilePath::LosslessText).
QStringList RawArguments(int argc, char** argv);

// Opens the named file once the event loop runs, as Open does once its
// dialog has given a name: failures go to the error box.
void OpenOnceShown(TForm1& window, const FilePath& fileName);
