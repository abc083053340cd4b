#include "InOutError.h"

#include <cerrno>
#include <string_view>

namespace kalvix {
namespace {

struct CodeText {
    int code;
    std::string_view text;
};

constexpr CodeText kTexts[] = {
    {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
    {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
    {106, "Invalid numeric input"},
};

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

std::string InOutErrorMessage(int code) {
    for (const CodeText& entry : kTexts)
        if (entry.code == code)
            return std::string(entry.text);
    return "I/O error " + std::to_string(code);
}

int SystemErrorCodeFromErrno(int errnoValue) {
    for (const ErrnoCode& entry : kCodes)
        if (entry.errnoValue == errnoValue)
            return entry.code;
    return kGeneralFailure;
}

}  // namespace kalvix
