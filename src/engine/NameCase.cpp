#include "NameCase.h"

#include "Utf8.h"

namespace kalvix {

std::string FoldCase(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    while (!name.empty()) {
        const auto byte = static_cast<unsigned char>(name.front());
        if (byte < 0x80) {
            folded.push_back(byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A')
                                                        : static_cast<char>(byte));
            name.remove_prefix(1);
            continue;
        }
        const Utf8Char c = DecodeUtf8(name);
        if (c.length == 0) {
            folded.push_back(static_cast<char>(byte));
            name.remove_prefix(1);
            continue;
        }
        AppendUtf8(folded, SimpleUpperCase(c.codePoint));
        name.remove_prefix(c.length);
    }
    return folded;
}

}  // namespace kalvix
