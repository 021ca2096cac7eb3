// Entry point for test binaries that link wxWidgets but need no display.
#include "tests/support/wx_assert_failure.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    FailTestsOnWxAssertions();
    return RUN_ALL_TESTS();
}
