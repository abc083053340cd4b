#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvix {
namespace {

using Items = std::vector<std::string>;

struct SplitCase {
    const char* label;
    std::string line;
    Items items;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, Items) {
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    testing::Values(
        SplitCase{"empty", "", {}}, SplitCase{"program_only", "kalvix.exe", {"kalvix.exe"}},
        SplitCase{"three", "kalvix.exe -r -o D:\\Music", {"kalvix.exe", "-r", "-o", "D:\\Music"}},
        SplitCase{"control_characters_separate",
                  std::string("k\t-r\x01-o\x1F"
                              "D:\\x\r\n"),
                  {"k", "-r", "-o", "D:\\x"}},
        SplitCase{"leading_and_trailing_blanks", "  k   a  ", {"k", "a"}},
        SplitCase{"quoted_blanks", "k \"D:\\My Music\\\" x", {"k", "D:\\My Music\\", "x"}},
        SplitCase{"quotes_inside_an_item", "k ab\"c d\"ef", {"k", "abc def"}},
        SplitCase{"pair_of_quotes_skipped", "k \"\" -r \"\"  \"\" -o", {"k", "-r", "-o"}},
        SplitCase{"only_blanks_and_pairs", "k  \t\"\"\"\" ", {"k"}},
        SplitCase{"pair_inside_an_item_is_dropped", "k a\"\"b", {"k", "ab"}},
        SplitCase{"unclosed_quote_runs_to_the_end", "k \"a b", {"k", "a b"}},
        SplitCase{"quote_after_a_pair_opens_a_stretch", "k \"\"\"a b\"", {"k", "a b"}},
        SplitCase{"backslash_is_ordinary", "k a\\\"b c\" \\\\", {"k", "a\\b c", "\\\\"}},
        SplitCase{"nul_ends_the_line", std::string("k a\0b", 5), {"k", "a"}},
        SplitCase{"bytes_above_127_belong_to_items",
                  "k \xCF\xF0\xEE \xA0",
                  {"k", "\xCF\xF0\xEE", "\xA0"}}),
    [](const testing::TestParamInfo<SplitCase>& param) { return std::string(param.param.label); });

TEST(Arguments, EmptyArgvItemsAreSkippedAndMissingOnesReadEmpty) {
    const char* argv[] = {"/usr/bin/kalvix", "", "-r", "", "-o", "/tmp"};
    const Items items = ArgumentsFromArgv(6, argv);
    EXPECT_EQ(items, (Items{"/usr/bin/kalvix", "-r", "-o", "/tmp"}));
    EXPECT_EQ(ParamStr(items, 1), "-r");
    EXPECT_EQ(ParamStr(items, 3), "/tmp");
    EXPECT_EQ(ParamStr(items, 4), "");
    EXPECT_EQ(ParamStr(SplitCommandLine("k \"\""), 1), "");
}

struct OptionCase {
    const char* first;
    const char* second;
    bool checkBox1;
    bool checkBox2;
};

TEST(OptionArguments, WorkedExamples) {
    const OptionCase cases[] = {
        {"-r", "-o", true, true}, {"r", "o", false, false}, {"-r", "o", true, false},
        {"r", "-o", false, true}, {"-o", "-r", true, true}, {"o", "r", false, false},
        {"-R", "-O", true, true}, {"x", "-x", true, false}, {"-ro", "x", false, true},
    };
    for (const OptionCase& c : cases) {
        const WalkOptions options = ApplyOptionArguments(c.first, c.second, WalkOptions{});
        EXPECT_EQ(options.doNotRenameSubdirectories, c.checkBox1) << c.first << " " << c.second;
        EXPECT_EQ(options.doNotEnterSubdirectories, c.checkBox2) << c.first << " " << c.second;
    }
}

TEST(OptionArguments, TheBoxNeitherAddressesKeepsItsValue) {
    const WalkOptions bothOff{false, false};
    EXPECT_TRUE(ApplyOptionArguments("-r", "r-", bothOff).doNotRenameSubdirectories);
    EXPECT_FALSE(ApplyOptionArguments("-r", "r-", bothOff).doNotEnterSubdirectories);
    EXPECT_TRUE(ApplyOptionArguments("-o", "-", bothOff).doNotEnterSubdirectories);
}

}  // namespace
}  // namespace kalvix
