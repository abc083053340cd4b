#include "PosixErrors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kalvix {
namespace {

TEST(PosixErrors, CodesByErrno) {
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
