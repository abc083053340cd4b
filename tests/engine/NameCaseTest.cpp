#include "NameCase.h"

#include <gtest/gtest.h>

#include <string>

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

// Long ASCII names are folded by whole words: every byte of them, at every place, folds
// as it does alone.
TEST(NameCase, EveryAsciiByteFoldsAtEveryPlace) {
    for (int byte = 1; byte < 0x80; ++byte) {
        const char c = static_cast<char>(byte);
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        for (std::size_t at = 0; at < 20; ++at) {
            std::string name(20, '_');
            name[at] = c;
            std::string folded = name;
            folded[at] = upper;
            EXPECT_EQ(FoldCase(name), folded) << byte << " at " << at;
        }
    }
    EXPECT_EQ(FoldCase("abcdefghijklmnopqrstuvwxyz{`@[ Ёж"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ{`@[ ЁЖ");
}

}  // namespace
}  // namespace kalvix
