// The entry of the test programs of the folders beneath the controls
// (pixels, file formats, the snapshot): a Qt Gui application object, which
// fonts and images need, and no widgets.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "tests/support/test_environment.h"

int main(int argc, char** argv) {
  const TestEnvironment environment;
  ::testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
