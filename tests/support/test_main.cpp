// The entry of every test program: a headless application object, then the tests.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QTest's mouse events then travel through the window system, as a user's do.
  if (qEnvironmentVariableIsEmpty("QTEST_QPA_MOUSE_HANDLING")) qputenv("QTEST_QPA_MOUSE_HANDLING", "1");
  QTemporaryDir configHome;  // no dialog state kept between runs
  if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
