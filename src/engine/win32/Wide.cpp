/*
 * Converts names between UTF-16 and UTF-8, one code point at a time. On the way out a surrogate
 * pair is joined into one character and a lone surrogate goes on as its own code point. On the way
 * back the strict decoder is tried first, and the surrogate reader only where it refuses.
 */
#include "Wide.h"

#include "Utf8.h"

namespace kalvix {
namespace {

bool IsLeadSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsTrailSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A surrogate's three bytes, which DecodeUtf8 refuses as UTF-8 does.
bool DecodeSurrogate(std::string_view text, char32_t& c) {
    if (text.size() < 3 || static_cast<unsigned char>(text[0]) != 0xED)
        return false;
    const auto b1 = static_cast<unsigned char>(text[1]);
    const auto b2 = static_cast<unsigned char>(text[2]);
    if (b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80)
        return false;
    // ED A0 80 gives 0xD000 | (0x20 << 6) | 0, which is 0xD800. The range check on b1 keeps the
    // result within D800 to DFFF.
    c = 0xD000 | (char32_t{b1 & 0x3Fu} << 6) | (b2 & 0x3Fu);
    return true;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size() * 2);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char16_t>(wide[i]);
        if (IsLeadSurrogate(c) && i + 1 < wide.size() &&
            IsTrailSurrogate(static_cast<char16_t>(wide[i + 1]))) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment of i consumes the
            // trail unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xDC00);
        }
        char bytes[4];
        out.append(bytes, AppendUtf8(bytes, c));
    }
    return out;
}

std::wstring WideFromUtf8(std::string_view utf8) {
    std::wstring out;
    // Enough for any input: four bytes make at most two units, and a refused byte makes one.
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const Utf8Char c = DecodeUtf8(utf8);
        char32_t code = c.codePoint;
        std::size_t length = c.length;
        if (length == 0) {
            if (DecodeSurrogate(utf8, code)) {
                length = 3;
            } else {
                // No UTF-8 name comes from Windows with this byte; keep it visible.
                code = 0xFFFD;
                length = 1;
            }
        }
        if (code >= 0x10000) {
            out.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(code));
        }
        utf8.remove_prefix(length);
    }
    return out;
}

}  // namespace kalvix
