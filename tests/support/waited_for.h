// A wait for the window system's answer that fails the GoogleTest test when
// the answer never comes. Qt's QTRY_ macros cannot: they tell only QTest's
// own log, which a GoogleTest program never reads, and return from the
// function they are in.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <utility>

// Serves events until `condition` holds, for `timeoutMs` at most; the result
// names what did not come: ASSERT_TRUE(WaitedFor(shown, "the popup to show")).
template <typename Condition>
::testing::AssertionResult WaitedFor(Condition&& condition, const char* what, int timeoutMs = 5000) {
  if (QTest::qWaitFor(std::forward<Condition>(condition), timeoutMs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "waited " << timeoutMs << " ms for " << what;
}
