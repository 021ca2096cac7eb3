// No toolkit assertion may fire: every test binary that links wxWidgets makes each one a failure
// of the test that was running, reported where the assertion fired.
#ifndef ORVANE_TESTS_SUPPORT_WX_ASSERT_FAILURE_H
#define ORVANE_TESTS_SUPPORT_WX_ASSERT_FAILURE_H

void FailTestsOnWxAssertions();

#endif
