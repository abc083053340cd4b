/*
 * Translates errno values to the codes of SystemError and back, keeping the errno itself for the
 * message text.
 */
#include "PosixErrors.h"

#include <cerrno>
#include <cstring>

namespace kalvix {
namespace {

struct ErrnoCode {
    int errnoValue;
    int code;
};

constexpr ErrnoCode kCodes[] = {
    {ENOENT, 2},         {EMFILE, 4},    {ENFILE, 4}, {EACCES, 5},   {EPERM, 5},
#ifdef ENOMEDIUM
    {ENOMEDIUM, 21},
#endif
    {ENAMETOOLONG, 206}, {ENOTDIR, 267}, {EIO, 1117}, {ELOOP, 1921},
};

constexpr int kGeneralFailure = 31;  // ERROR_GEN_FAILURE

}  // namespace

int SystemErrorCodeFromErrno(int errnoValue) {
    for (const ErrnoCode& entry : kCodes)
        if (entry.errnoValue == errnoValue)
            return entry.code;
    return kGeneralFailure;
}

// Answers only when a single errno has the code: 2 gives ENOENT, but 5 gives 0, as EACCES and
// EPERM share it. The general failure code is not in the table and gives 0 as well.
int ErrnoFromSystemErrorCode(int code) {
    int found = 0;
    for (const ErrnoCode& entry : kCodes) {
        if (entry.code != code)
            continue;
        if (found != 0)
            return 0;
        found = entry.errnoValue;
    }
    return found;
}

SystemError SystemErrorFromErrno(int errnoValue) {
    // ENOMEM has no code of its own in the table, so the code alone would not show the shortage.
    const bool shortage = errnoValue == EMFILE || errnoValue == ENFILE || errnoValue == ENOMEM;
    return {SystemErrorCodeFromErrno(errnoValue), errnoValue, shortage};
}

std::string SystemErrorText(const SystemError& error) {
    return std::strerror(error.native);
}

SystemError FileExistsError() {
    return SystemErrorFromErrno(EEXIST);
}

SystemError NotSupportedError() {
    return SystemErrorFromErrno(ENOTSUP);
}

SystemError NameTakenError() {
    return SystemErrorFromErrno(EEXIST);
}

}  // namespace kalvix
