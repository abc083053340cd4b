// The errors of Linux and other POSIX systems, in the one form the program carries.
#pragma once

#include <string>

#include "FileSystem.h"

namespace kalvix {

// The Windows system error code that stands for a POSIX errno value.
int SystemErrorCodeFromErrno(int errnoValue);

SystemError SystemErrorFromErrno(int errnoValue);

// The system's own description of the error, such as "File exists".
std::string SystemErrorText(const SystemError& error);

}  // namespace kalvix
