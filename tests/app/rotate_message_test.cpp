// A rotation whose result is beyond the editor's limit on a picture says
// so in the error box, naming the limit: memory has nothing to do with it.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/support/window_fixture.h"

namespace {

TEST_F(WindowTest, RotationBeyondTheLimitNamesTheLimit) {
  // 1 x 100000 turned by 45 degrees would be 70712 x 70711 pixels, 14 GiB.
  Picture().SetSize(1, 100000);
  form->Edit4->setFocus();
  QTest::keyClicks(form->Edit4, "45");
  Click(form->Button1);
  EXPECT_EQ(errors, QStringList{"A picture of 70712 x 70711 pixels is larger than the editor's limit of 1 GiB."});
  EXPECT_EQ(Picture().Width(), 1);
  EXPECT_EQ(Picture().Height(), 100000);
}

}  // namespace
