#include "NameCase.h"

#include <gtest/gtest.h>

namespace kalvix {
namespace {

struct CasePair {
    const char* a;
    const char* b;
    bool same;
};

// Whether Windows sees two names as one: Unicode's simple upper-case mapping of each
// character, so that no letter turns into two (ß stays ß).
TEST(NameCase, NamesAreTheSameWhenTheirSimpleUpperCaseIs) {
    const CasePair pairs[] = {
        {"Mat2.txt", "MAT2.txt", true},
        {"mat2.txt", "mAT2.TXT", true},
        {"Dom-é", "DOM-É", true},
        {"Ёж", "ёЖ", true},
        {"σοφία", "ΣΟΦΊΑ", true},
#ifndef _WIN32
        // Unicode's own mapping; on Windows the system's table decides, as MoveFileW
        // does, and Wine's maps neither of these.
        {"ς", "σ", true},  // both Σ
        {"ǆ", "ǅ", true},  // lower and title case of Ǆ
        // Rounded ve is В; tall te and three-legged te are both Т.
        {"ᲀ", "в", true},
        {"ᲄ", "ᲅ", true},
        {"ᲀ", "ᲁ", false},
#endif
        {"straße", "STRASSE", false},
        {"Mat", "Mat ", false},
        {"Мат", "Mat", false},  // other letters, however alike
        {"a\xFF", "A\xFF", true},
        {"a\xFF", "a\xFE", false},
        {"\xC3\xA9", "\xC3\x89", true},  // é and É
        {"\xC3", "\xC3\x89", false},     // a lone lead byte is no letter
    };
    for (const CasePair& pair : pairs)
        EXPECT_EQ(FoldCase(pair.a) == FoldCase(pair.b), pair.same) << pair.a << " / " << pair.b;
}

}  // namespace
}  // namespace kalvix
