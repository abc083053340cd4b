/*
 * Passes what an ostream writes straight on to a Windows handle. No put area is ever set up, so
 * text reaches the handle before xsputn or overflow returns and a flush has nothing left to send.
 * Whether the handle is a console is settled once, in the constructor, and picks the write path
 * from then on.
 */
#include "HandleStream.h"

#include <algorithm>
#include <string_view>

#include "Wide.h"

namespace kalvix {

HandleStreamBuffer::HandleStreamBuffer(HANDLE handle) : handle_(handle) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, which makes it the test; the mode itself
    // is not used.
    console_ = IsOpen() && GetConsoleMode(handle_, &mode);
}

bool HandleStreamBuffer::WriteBytes(const char* data, std::streamsize size) {
    while (size > 0) {
        DWORD written = 0;
        // The cap keeps the cast to DWORD in range: 2.5 MiB goes out as 1, 1 and 0.5 MiB when each
        // write is taken whole.
        const auto chunk = static_cast<DWORD>(std::min<std::streamsize>(size, 1 << 20));
        // A success that wrote nothing counts as a failure, or the loop would never end.
        if (!WriteFile(handle_, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// The program writes whole lines, so a chunk never ends inside a character.
bool HandleStreamBuffer::WriteConsoleText(const char* data, std::streamsize size) {
    const std::wstring text = WideFromUtf8(std::string_view(data, static_cast<std::size_t>(size)));
    std::wstring_view left(text);
    while (!left.empty()) {
        DWORD written = 0;
        // Counted in UTF-16 units, not bytes, as is `written`.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left.size(), 1 << 14));
        if (!WriteConsoleW(handle_, left.data(), chunk, &written, nullptr) || written == 0)
            return false;
        left.remove_prefix(written);
    }
    return true;
}

std::streamsize HandleStreamBuffer::xsputn(const char* data, std::streamsize size) {
    if (!IsOpen())
        return size;
    const bool wrote = console_ ? WriteConsoleText(data, size) : WriteBytes(data, size);
    // A failure reports 0 even if earlier chunks went out, which turns the ostream bad.
    return wrote ? size : 0;
}

HandleStreamBuffer::int_type HandleStreamBuffer::overflow(int_type c) {
    // With eof there is no character to write, and success must be reported as something other
    // than eof.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

}  // namespace kalvix
