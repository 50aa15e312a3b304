#!/usr/bin/env bash
# Checks that no GoogleTest program (tests/, bench/, fuzz/) uses QTest's own
# checks: QVERIFY, QCOMPARE, QTRY_*, QFAIL, QSKIP, QEXPECT_FAIL. They tell
# only QTest's log, which a GoogleTest program never reads, and return from
# the function they are in, so a check that fails there passes the test.
# Waits for the window system go through WaitedFor (tests/support/waited_for.h).
set -euo pipefail
cd "$(dirname "$0")/.."
if grep -rnE --include='*.h' --include='*.cpp' '\b(QVERIFY\w*|QCOMPARE\w*|QTRY_\w+|QFAIL|QSKIP|QEXPECT_FAIL)\s*\(' \
  tests bench fuzz >&2; then
  echo "test-checks: QTest's checks cannot fail a GoogleTest test; use ASSERT_/EXPECT_, and WaitedFor to wait" >&2
  exit 1
fi
echo "test-checks: no test uses QTest's own checks"
