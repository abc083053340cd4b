// The errors of Windows in the one form the program carries. GetLastError's codes are
// the system error codes the texts of an input/output error are chosen by.
#pragma once

#include "SystemErrors.h"

namespace kalvix {

SystemError SystemErrorFromCode(unsigned long code);

// The calling thread's last error.
SystemError LastSystemError();

}  // namespace kalvix
