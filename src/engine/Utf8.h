// Reading and writing UTF-8, strictly: overlong forms, surrogates and code points past
// U+10FFFF are no valid sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvix {

struct Utf8Char {
    char32_t codePoint;
    std::size_t length;  // 0 when the bytes are no valid sequence
};

// The character that `text` begins with.
Utf8Char DecodeUtf8(std::string_view text);

void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace kalvix
