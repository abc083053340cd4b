#include <windows.h>

#include "NameCase.h"

namespace kalvix {

// Windows' own upper case of a UTF-16 unit, locale-independent, as its file systems
// compare names; characters past the first plane have none.
char32_t SimpleUpperCase(char32_t codePoint) {
    if (codePoint >= 0x10000 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return codePoint;
    wchar_t unit = static_cast<wchar_t>(codePoint);
    wchar_t upper = unit;
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &unit, 1, &upper, 1, nullptr, nullptr,
                      0) != 1)
        return codePoint;
    return static_cast<char16_t>(upper);
}

}  // namespace kalvix
