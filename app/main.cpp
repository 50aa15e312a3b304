// The program's entry: the application object, the main window, the event loop.
#include "platform/application.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  return 0;
}
