#include <locale.h>
#include <wctype.h>

#include "NameCase.h"

namespace kalvix {

// The C library's case tables of a UTF-8 locale are Unicode's simple mappings. C.UTF-8
// is built into the C library, so no locale needs installing; the process's own locale
// is left alone.
char32_t SimpleUpperCase(char32_t codePoint) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 == locale_t{})
        return codePoint >= U'a' && codePoint <= U'z' ? codePoint - U'a' + U'A' : codePoint;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(codePoint), utf8));
}

}  // namespace kalvix
