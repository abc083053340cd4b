/*
 * Turns Windows error codes into SystemError values, and such values into text for a message. The
 * thread's last error and the errors named by a constant pass through one conversion, so the
 * shortage flag follows one rule.
 */
#include "Win32Errors.h"

#include <windows.h>

#include <memory>

#include "Wide.h"

namespace kalvix {

SystemError SystemErrorFromCode(unsigned long code) {
    const bool shortage = code == ERROR_TOO_MANY_OPEN_FILES || code == ERROR_NOT_ENOUGH_MEMORY ||
                          code == ERROR_OUTOFMEMORY || code == ERROR_NO_SYSTEM_RESOURCES;
    // Both number fields get the same code. SystemErrorText casts it back to DWORD, which restores
    // even a code above 0x7FFFFFFF.
    const int value = static_cast<int>(code);
    return {value, value, shortage};
}

SystemError LastSystemError() {
    // Must be read right after the failed call, as a later API call may overwrite it.
    return SystemErrorFromCode(GetLastError());
}

SystemError NotSupportedError() {
    return SystemErrorFromCode(ERROR_NOT_SUPPORTED);
}

SystemError FileExistsError() {
    return SystemErrorFromCode(ERROR_FILE_EXISTS);
}

SystemError NameTakenError() {
    return SystemErrorFromCode(ERROR_ALREADY_EXISTS);
}

// The system's message in the user's language, without the full stop and line end
// Windows ends it with, so that it reads as a reason within a line.
std::string SystemErrorText(const SystemError& error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.native), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
        nullptr);
    // The system allocated the text, so LocalFree releases it. After a failure buffer is still
    // null and the deleter does not run.
    const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(buffer, &LocalFree);
    if (length == 0)
        return "error " + std::to_string(error.native);
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.remove_suffix(1);
    return Utf8FromWide(text);
}

}  // namespace kalvix
