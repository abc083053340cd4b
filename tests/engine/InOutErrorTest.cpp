/*
 * Checks the wording given for a table of error numbers: seven have a message of their own, and
 * the other three, 0 among them, read "I/O error" and the number.
 */
#include "InOutError.h"

#include <gtest/gtest.h>

namespace kalvix {
namespace {

TEST(InOutError, MessagesByCode) {
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {21, "I/O error 21"},
        {206, "I/O error 206"},
        {0, "I/O error 0"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(InOutErrorMessage(code), text) << code;
}

}  // namespace
}  // namespace kalvix
