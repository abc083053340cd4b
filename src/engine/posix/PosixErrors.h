// The errors of Linux and other POSIX systems, in the one form the program carries.
#pragma once

#include "SystemErrors.h"

namespace kalvix {

// The Windows system error code that stands for a POSIX errno value.
int SystemErrorCodeFromErrno(int errnoValue);

SystemError SystemErrorFromErrno(int errnoValue);

}  // namespace kalvix
