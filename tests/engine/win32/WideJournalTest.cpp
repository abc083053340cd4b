// Windows names in the journal: UTF-16 carried as WTF-8 (a lone surrogate written as UTF-8
// would write its code point), whose surrogate bytes the journal escapes as bytes that are
// not UTF-8, "\xed\xa0\x80" for U+D800. Every name Windows can hold reads back exactly.
// (Wine cannot make such a name on a Linux file system, so no tree here holds one.)
#include <gtest/gtest.h>

#include <string>

#include "Journal.h"
#include "Wide.h"

namespace kalvix {
namespace {

TEST(WideJournalTest, EveryUtf16NameReadsBack) {
    const struct {
        std::wstring name;
        std::string escaped;
    } cases[] = {
        {L"\x0414\x043E\x043C", "Дом"},
        {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},  // a pair: one character, as UTF-8 writes it
        {L"\xD800", "\\xed\\xa0\\x80"},
        {L"a\xDFFF"
         L"b",
         "a\\xed\\xbf\\xbfb"},
        {L"\xDC00\xD800", "\\xed\\xb0\\x80\\xed\\xa0\\x80"},  // trail before lead: two alone
        {L"\x0414\xD83D", "Д\\xed\\xa0\\xbd"},                // a lead at the end
        {L"\\\t", "\\\\\\t"},
    };
    for (const auto& c : cases) {
        const std::string escaped = EscapeJournalText(Utf8FromWide(c.name));
        EXPECT_EQ(escaped, c.escaped);
        std::string back;
        ASSERT_TRUE(UnescapeJournalText(escaped, back)) << escaped;
        EXPECT_EQ(WideFromUtf8(back), c.name) << escaped;
    }
}

}  // namespace
}  // namespace kalvix
