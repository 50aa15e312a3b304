// The entry of the test programs of the controls and of the whole editor:
// the editor's own application object, then the tests.
#include <gtest/gtest.h>

#include "tests/support/test_environment.h"
#include "widgets/application.h"

int main(int argc, char** argv) {
  const TestEnvironment environment;
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  return TApplication::Leave(RUN_ALL_TESTS());
}
