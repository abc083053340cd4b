// The system's errors as the program reports them; each platform maps its own in one
// place.
#pragma once

#include <string>

#include "FileSystem.h"

namespace kalvix {

// The error of a rename onto a name that the directory already holds.
SystemError NameTakenError();

// The error of creating a file that exists already.
SystemError FileExistsError();

// The error of an operation this file system does not offer.
SystemError NotSupportedError();

// The system's own description of the error, such as "File exists".
std::string SystemErrorText(const SystemError& error);

}  // namespace kalvix
