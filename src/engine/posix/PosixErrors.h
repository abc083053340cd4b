// The errors of Linux and other POSIX systems, in the one form the program carries.
#pragma once

#include "SystemErrors.h"

namespace kalvix {

// The Windows system error code that stands for a POSIX errno value.
int SystemErrorCodeFromErrno(int errnoValue);

SystemError SystemErrorFromErrno(int errnoValue);

// The errno value a Windows system error code stands for, when it stands for one alone;
// 0 for a code of several (31) or of none.
int ErrnoFromSystemErrorCode(int code);

}  // namespace kalvix
