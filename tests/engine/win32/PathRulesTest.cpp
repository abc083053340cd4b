/*
 * Pins down how Windows paths are compared, joined and resolved, and how names cross between UTF-8
 * and UTF-16. Paths are UTF-8 strings in which either slash separates components and letter case
 * does not count in comparisons. The first test ties the run to one of two known locales, so the
 * others are known to run under that code page.
 */
#include "PathRules.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "Wide.h"

namespace kalvix {
namespace {

// Wine takes the ANSI code page from the locale; the tests run in both.
TEST(Locale, AnsiCodePageFollowsTheLocale) {
    const char* lang = std::getenv("LANG");
    // Stops the test here, since a std::string must not be built from a null pointer.
    ASSERT_NE(lang, nullptr);
    const std::string locale = lang;
    if (locale.starts_with("ru_RU"))
        EXPECT_EQ(GetACP(), 1251u);
    else if (locale.starts_with("en_US"))
        EXPECT_EQ(GetACP(), 1252u);
    else
        FAIL() << "a locale the tests do not expect: " << locale;
}

// A root holds itself and what lies below it, by whole components: C:\a holds C:\A\b but not
// C:\ab. An empty root holds nothing, and C: without its separator is not the root C:\.
TEST(PathRules, RootsHoldPaths) {
    const struct {
        const char* root;
        const char* path;
        bool holds;
    } cases[] = {
        {"C:\\", "C:\\", true},       {"C:\\", "C:\\Music", true}, {"C:\\", "c:\\music", true},
        {"C:\\", "D:\\Music", false}, {"C:\\", "C:", false},       {"", "C:\\", false},
        {"C:\\a", "C:\\A\\b", true},  {"C:\\a", "C:\\ab", false},  {"C:\\", "C:/x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RootHoldsPath(c.root, c.path), c.holds) << c.root << " " << c.path;
}

TEST(PathRules, HowPathsAreWritten) {
    EXPECT_STREQ(kFirstRoot, "C:\\");
    EXPECT_TRUE(IsAbsolutePath("C:\\"));
    EXPECT_TRUE(IsAbsolutePath("d:/x"));
    // C:x depends on the drive's current directory and \x on the current drive, so neither is
    // absolute.
    EXPECT_FALSE(IsAbsolutePath("C:x"));
    EXPECT_FALSE(IsAbsolutePath("\\x"));
    EXPECT_FALSE(IsAbsolutePath("/x"));
    EXPECT_EQ(DirectoryPath("C:"), "C:\\");
    EXPECT_EQ(DirectoryPath("C:\\Music"), "C:\\Music");
    for (const char* path : {"C:\\Music\\", "C:\\Music/", "C:\\Music\\\\"})
        EXPECT_EQ(WithoutTrailingSeparators(path), "C:\\Music") << path;
    EXPECT_EQ(DirectoryPath(WithoutTrailingSeparators("C:\\")), "C:\\");
    EXPECT_EQ(ChildPath("C:\\", "a"), "C:\\a");
    EXPECT_EQ(ChildPath("C:\\Music", "a"), "C:\\Music\\a");
    EXPECT_EQ(LastComponent("C:\\Tools\\kalvix.exe"), "kalvix.exe");
    EXPECT_EQ(LastComponent("C:/Tools/kalvix.exe"), "kalvix.exe");
    EXPECT_TRUE(SamePath("C:\\Музыка", "c:\\МУЗЫКА"));
    EXPECT_FALSE(SamePath("C:\\Музыка", "C:\\Музыка2"));
    EXPECT_EQ(VolumeEntry("D:\\"), "D:");
}

TEST(PathRules, ArgumentsReadAgainstTheStartDirectory) {
    const std::string start = "C:\\Users\\ann";
    EXPECT_EQ(ResolvePath("D:\\Music", start), "D:\\Music");
    EXPECT_EQ(ResolvePath("Music", start), "C:\\Users\\ann\\Music");
    // A leading separator keeps only the drive of the start directory; the drive in c:Music
    // matches it in either letter case.
    EXPECT_EQ(ResolvePath("\\Music", start), "C:\\Music");
    EXPECT_EQ(ResolvePath("c:Music", start), "C:\\Users\\ann\\Music");
    EXPECT_EQ(ResolvePath("C:", start), start);
    // Another drive's own current directory is not known here, nor is a network path's
    // drive: neither names a directory that could be selected.
    EXPECT_EQ(ResolvePath("D:Music", start), "");
    EXPECT_EQ(ResolvePath("\\\\server\\share", start), "");
    EXPECT_EQ(ResolvePath("Music", ""), "");
    EXPECT_EQ(ResolvePath("", start), "");
}

// Every name Windows can hold comes back from UTF-8 as it was, a lone surrogate included.
TEST(Wide, NamesRoundTrip) {
    // The lone surrogates are built apart from the literals: in L"\xD800a" the a would be read as
    // one more hex digit.
    const std::wstring names[] = {L"",
                                  L"Прочьти.txt",
                                  L"Дом日本.txt",
                                  L"\U0001F600 x",
                                  std::wstring(1, wchar_t(0xD800)) + L"a",
                                  L"b" + std::wstring(1, wchar_t(0xDC00))};
    for (const std::wstring& name : names)
        EXPECT_EQ(WideFromUtf8(Utf8FromWide(name)), name);
    EXPECT_EQ(Utf8FromWide(L"Дом"), "Дом");
    // The round trip holds only from UTF-16 and back. The byte FF cannot occur in UTF-8, so it
    // becomes the replacement character.
    EXPECT_EQ(WideFromUtf8("\xFF"), L"\xFFFD");
}

}  // namespace
}  // namespace kalvix
