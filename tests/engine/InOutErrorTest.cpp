#include "InOutError.h"
#include "PosixErrors.h"

#include <gtest/gtest.h>

#include <cerrno>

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

TEST(InOutError, CodesByErrno) {
    const std::pair<int, int> cases[] = {
        {ENOENT, 2}, {EMFILE, 4},     {ENFILE, 4},         {EACCES, 5},
        {EPERM, 5},  {ENOMEDIUM, 21}, {ENAMETOOLONG, 206}, {ENOTDIR, 267},
        {EIO, 1117}, {ELOOP, 1921},   {EBUSY, 31},         {ENOSPC, 31},
    };
    for (const auto& [errnoValue, code] : cases)
        EXPECT_EQ(SystemErrorCodeFromErrno(errnoValue), code) << errnoValue;
}

}  // namespace
}  // namespace kalvix
