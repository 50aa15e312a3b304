// Prints what a bare application object leaves of its command line, one
// argument a line, for the tests that compare it with the editor's list of
// Qt's own options.
#include <QApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
  std::fflush(stdout);
  // Nothing to tear down; Qt 6.4 can hang closing its Wayland connection.
  _exit(0);
}
