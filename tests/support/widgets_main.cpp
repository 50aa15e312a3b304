// The entry of the test programs of the controls and of the whole editor:
// the editor's own application object, then the tests.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "tests/support/test_environment.h"
#include "widgets/application.h"

int main(int argc, char** argv) {
  const TestEnvironment environment;
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  // Qt 6.4 can deadlock closing its Wayland connection: its event thread
  // waits for a read that the closing thread has prepared. Nothing of the
  // tests is left to tear down.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    std::fflush(nullptr);
    std::_Exit(result);
  }
  return result;
}
