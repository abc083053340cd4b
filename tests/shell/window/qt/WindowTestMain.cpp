// Runs the window tests inside the program's own application object; listing the tests
// needs no display.
#include <gtest/gtest.h>

#include "Application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    kalvix::Application application(argv[0]);
    return RUN_ALL_TESTS();
}
