// The program's entry: the application object, the main window, the event loop.
#include "app/unit1.h"
#include "widgets/application.h"

int main(int argc, char** argv) {
  TApplication Application(argc, argv);
  TForm1 window;  // runs FormCreate once every component is made
  Form1 = &window;
  window.show();
  const int result = Application.exec();
  Form1 = nullptr;
  return result;  // the window goes now, which runs FormDestroy
}
