#include "HandleStream.h"

#include <algorithm>

namespace kalvix {

std::streamsize HandleStreamBuffer::xsputn(const char* data, std::streamsize size) {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE)
        return size;
    std::streamsize left = size;
    while (left > 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::streamsize>(left, 1 << 20));
        if (!WriteFile(handle_, data, chunk, &written, nullptr) || written == 0)
            return size - left;
        data += written;
        left -= written;
    }
    return size;
}

HandleStreamBuffer::int_type HandleStreamBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

}  // namespace kalvix
