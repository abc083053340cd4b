/*
 * Pins how a command line becomes an Invocation and how the two option arguments set the walk's
 * options. A Windows line goes through SplitCommandLine and its items through ReadCommandLine,
 * which knows no program options; an argv goes through ReadArguments, which takes the program
 * options off first and then up to three arguments. In both cases item 0 is the program's path,
 * ParamStr reads the items by index, and a refused line carries a UsageProblem. Most tests are
 * tables of rows run in a loop, with the arguments as the failure label, so a new case is usually
 * one more row.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvix {
namespace {

using Items = std::vector<std::string>;

// One line and the items it must split into. The label becomes part of the test's name, so it has
// to be unique and made of letters, digits and underscores. The line is a std::string rather than
// a C string so that it can hold a NUL.
struct SplitCase {
    const char* label;
    std::string line;
    Items items;
};

// Carries no state of its own; it ties the SplitCase rows to the test body below.
class Split : public testing::TestWithParam<SplitCase> {};

// Compares whole vectors, so an extra empty item, a lost one or a changed order fails as surely as
// a wrong text.
TEST_P(Split, Items) {
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().items);
}

// Quotes are read from left to right. In k """a b" the first two make a pair that adds nothing,
// and the third opens a stretch in which the blank is text, giving "a b". A backslash never
// escapes a quote: in a\"b c" it stays in the item and the quote still opens a stretch, giving a\b
// c. The NUL row passes its length, 5, because the string would otherwise be cut at the NUL before
// the splitter saw it.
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

// An index past the end reads the same as an empty item, so ParamStr alone can't tell items 2 and
// 4 apart here. In the last check the splitter has dropped the pair of quotes, so item 1 is
// missing, not empty.
TEST(Arguments, MissingOnesReadEmpty) {
    const Items items{"/usr/bin/kalvix", "-r", "", "/tmp"};
    EXPECT_EQ(ParamStr(items, 1), "-r");
    EXPECT_EQ(ParamStr(items, 2), "");
    EXPECT_EQ(ParamStr(items, 3), "/tmp");
    EXPECT_EQ(ParamStr(items, 4), "");
    EXPECT_EQ(ParamStr(SplitCommandLine("k \"\""), 1), "");
}

// One argv without the program's path, and what must come of it. The last two fields have
// defaults, so a row for a plain run can stop after its items.
struct ArgvCase {
    Items argv;
    Invocation::Action action;
    Items items;  // after the program's path
    UsageProblem problem = UsageProblem::None;
    // Arguments beyond the third: they are handed back and don't make the line an error.
    Items ignored = {};
};

// Builds a real argc and argv for each row, since the shell has already done the splitting and an
// empty string is then an argument in its own right.
TEST(Arguments, ArgvAsTheShellHandsItOver) {
    using Action = Invocation::Action;
    // The first three arguments are taken whatever they look like once the program options have
    // ended: x y z "" --x runs with x, y and z and ignores the other two. A lone empty argument
    // opens the window, but an empty first argument followed by others is an error. Help, version,
    // undo and refused rows expect no items beyond the path.
    const ArgvCase cases[] = {
        {{}, Action::Window, {}},
        {{""}, Action::Window, {}},
        {{"--"}, Action::Window, {}},
        {{"-r", "-o", "/tmp"}, Action::Run, {"-r", "-o", "/tmp"}},
        // An empty item is an empty argument, never skipped.
        {{"-r", "", "/tmp"}, Action::Run, {"-r", "", "/tmp"}},
        {{"-r", "", "A", "B"}, Action::Run, {"-r", "", "A"}, UsageProblem::None, {"B"}},
        {{"", "-r", "-o", "/tmp"}, Action::UsageError, {}, UsageProblem::EmptyFirstArgument},
        {{"-r"}, Action::UsageError, {}, UsageProblem::MissingSecondAndDirectory},
        {{"-r", "-o"}, Action::UsageError, {}, UsageProblem::MissingDirectory},
        {{"-r", "-o", ""}, Action::UsageError, {}, UsageProblem::EmptyDirectory},
        // Program options stand before the first option argument; "--" ends them.
        {{"--help", "-r", "-o", "/tmp"}, Action::Help, {}},
        {{"-h"}, Action::Help, {}},
        {{"--version", "--help"}, Action::Version, {}},
        {{"--bogus", "-r", "-o", "/tmp"}, Action::UsageError, {}, UsageProblem::UnknownOption},
        {{"--", "--help", "-o", "/tmp"}, Action::Run, {"--help", "-o", "/tmp"}},
        {{"-r", "--", "/tmp"}, Action::Run, {"-r", "--", "/tmp"}},
        {{"x", "y", "z", "", "--x"}, Action::Run, {"x", "y", "z"}, UsageProblem::None, {"", "--x"}},
        // An undo walks nothing and takes no arguments.
        {{"--undo", "j"}, Action::Undo, {}},
        {{"--undo=j", "--dry-run", "--verbose", "--"}, Action::Undo, {}},
        {{"--undo", "j", "r", "o", "/tmp"},
         Action::UsageError,
         {},
         UsageProblem::UndoWithArguments},
        {{"--journal", "j", "r", "o", "/tmp"}, Action::Run, {"r", "o", "/tmp"}},
        {{"--journal", "j", "--dry-run", "r", "o", "/tmp"},
         Action::UsageError,
         {},
         UsageProblem::OptionsConflict},
    };
    for (const ArgvCase& c : cases) {
        // Holds pointers into the row's own strings, which outlive the call. No null pointer
        // closes the list, so the count passed along is its one bound.
        std::vector<const char*> argv{"/usr/bin/kalvix"};
        for (const std::string& item : c.argv)
            argv.push_back(item.c_str());
        const Invocation got = ReadArguments(static_cast<int>(argv.size()), argv.data());
        std::string label;
        for (const std::string& item : c.argv)
            label += "[" + item + "]";
        EXPECT_EQ(got.action, c.action) << label;
        // The program's path stays at index 0 whatever the action, errors included, so that
        // ParamStr's numbering holds.
        Items wanted{"/usr/bin/kalvix"};
        wanted.insert(wanted.end(), c.items.begin(), c.items.end());
        EXPECT_EQ(got.items, wanted) << label;
        EXPECT_EQ(got.problem, c.problem) << label;
        EXPECT_EQ(got.ignored, c.ignored) << label;
    }
    const char* unknown[] = {"kalvix", "--bogus"};
    EXPECT_EQ(ReadArguments(2, unknown).offending, "--bogus");
    // The count passed below must match this array's six entries. Both options are taken off
    // before the arguments are numbered, so "r" is item 1 and not item 3.
    const char* dryRun[] = {"kalvix", "--verbose", "--dry-run", "r", "o", "/tmp"};
    const Invocation plan = ReadArguments(6, dryRun);
    EXPECT_EQ(plan.action, Action::Run);
    EXPECT_TRUE(plan.options.dryRun && plan.options.verbose);
    EXPECT_EQ(plan.offending, "");
    EXPECT_EQ(ParamStr(plan.items, 1), "r");
    // Unlike an empty argv or a lone "--", an option with no arguments after it doesn't open the
    // window.
    const char* alone[] = {"kalvix", "--verbose"};
    EXPECT_EQ(ReadArguments(2, alone).problem, UsageProblem::OptionWithoutRun);
}

// --jobs N and --jobs=N, a count from 1 to kMostJobsAsked; anything else is a usage error that
// names it.
TEST(Arguments, Jobs) {
    using Action = Invocation::Action;
    struct JobsCase {
        Items argv;
        // Compared in rows without a problem alone; 0 is what a line without --jobs leaves.
        std::size_t jobs;
        UsageProblem problem;
        // Compared in rows with a problem alone: the refused value for BadValue, the option for
        // the others.
        std::string offending;
    };
    // When --jobs is repeated the last one counts, so 2 and then 3 gives 3. Leading zeros are
    // accepted, 004 being 4, but a sign is not, and "-1" is taken as the option's value rather
    // than as an argument. The upper bound is tested from kMostJobsAsked itself and one above it,
    // so these rows follow the constant if it changes.
    const JobsCase cases[] = {
        {{"r", "o", "/tmp"}, 0, UsageProblem::None, ""},
        {{"--jobs", "4", "r", "o", "/tmp"}, 4, UsageProblem::None, ""},
        {{"--jobs=1", "r", "o", "/tmp"}, 1, UsageProblem::None, ""},
        {{"--jobs=" + std::to_string(kMostJobsAsked), "--dry-run", "r", "o", "/tmp"},
         kMostJobsAsked,
         UsageProblem::None,
         ""},
        {{"--jobs", "2", "--jobs", "3", "r", "o", "/tmp"}, 3, UsageProblem::None, ""},
        {{"--", "--jobs", "o", "/tmp"}, 0, UsageProblem::None, ""},
        {{"--jobs", "0", "r", "o", "/tmp"}, 0, UsageProblem::BadValue, "0"},
        {{"--jobs=" + std::to_string(kMostJobsAsked + 1), "r", "o", "/tmp"},
         0,
         UsageProblem::BadValue,
         std::to_string(kMostJobsAsked + 1)},
        {{"--jobs=", "r", "o", "/tmp"}, 0, UsageProblem::BadValue, ""},
        {{"--jobs", "-1", "r", "o", "/tmp"}, 0, UsageProblem::BadValue, "-1"},
        {{"--jobs", "4x", "r", "o", "/tmp"}, 0, UsageProblem::BadValue, "4x"},
        {{"--jobs", "+4", "r", "o", "/tmp"}, 0, UsageProblem::BadValue, "+4"},
        {{"--jobs", "004", "r", "o", "/tmp"}, 4, UsageProblem::None, ""},
        {{"--jobs"}, 0, UsageProblem::MissingValue, "--jobs"},
        {{"--jobs", "4"}, 4, UsageProblem::OptionWithoutRun, "--jobs"},
    };
    for (const JobsCase& c : cases) {
        std::vector<const char*> argv{"kalvix"};
        for (const std::string& item : c.argv)
            argv.push_back(item.c_str());
        const Invocation got = ReadArguments(static_cast<int>(argv.size()), argv.data());
        std::string label;
        for (const std::string& item : c.argv)
            label += "[" + item + "]";
        EXPECT_EQ(got.problem, c.problem) << label;
        // Ties the two fields together: a problem is set exactly when the action is UsageError.
        EXPECT_EQ(got.action == Action::UsageError, c.problem != UsageProblem::None) << label;
        if (c.problem == UsageProblem::None)
            EXPECT_EQ(got.options.jobs, c.jobs) << label;
        else
            EXPECT_EQ(got.offending, c.offending) << label;
    }
}

// Puts a program name in front, as ReadArguments expects one at index 0, and uses the overload
// that takes items instead of argc and argv.
Invocation Read(const Items& arguments) {
    Items items{"kalvix"};
    items.insert(items.end(), arguments.begin(), arguments.end());
    return ReadArguments(items);
}

// Brackets each argument so that empty ones and blanks show in a failure: "r" and "" give [r][].
std::string Label(const Items& arguments) {
    std::string label;
    for (const std::string& item : arguments)
        label += "[" + item + "]";
    return label;
}

// Where a program option stands decides what it is: before OPTION1 an option, whole or
// abbreviated; after it, an error that names it, wherever it stands, unless "--" ended the
// program options.
TEST(Arguments, OptionPositions) {
    using Action = Invocation::Action;
    const ProgramOptions none;
    const ProgramOptions dryRun{.dryRun = true};
    // One field serves two kinds of row: with a problem, offending is the argument at fault;
    // without one, it is the second argument, which shows where the program options ended.
    struct PositionCase {
        Items argv;
        UsageProblem problem;
        std::string offending;  // or, for a run, OPTION2
        ProgramOptions options = {};
    };
    // "--" counts as an end mark only before the first argument. In --dry-run -- --dry-run
    // --verbose D --jobs=2 the second --dry-run is the first argument and --verbose the second,
    // while --jobs=2 is left over. In r o D x -- --verbose it comes too late, and --verbose is
    // refused. After the first argument an ambiguous --ver is reported for its place, not its
    // ambiguity, and unknown words such as --x or --bogus pass as plain arguments.
    const PositionCase cases[] = {
        {{"--dry-run", "r", "o", "D"}, UsageProblem::None, "o", dryRun},
        {{"--dry", "--verb", "--job", "3", "r", "o", "D"},
         UsageProblem::None,
         "o",
         {.dryRun = true, .verbose = true, .jobs = 3}},
        {{"--no-window", "--progress", "r", "o", "D"},
         UsageProblem::None,
         "o",
         {.noWindow = true, .progress = true}},
        {{"--dry-run", "--", "--dry-run", "--verbose", "D", "--jobs=2"},
         UsageProblem::None,
         "--verbose",
         dryRun},
        {{"--", "r", "--dry-run", "D"}, UsageProblem::None, "--dry-run"},
        {{"r", "--x", "D"}, UsageProblem::None, "--x"},
        {{"r", "o", "D", "--bogus", "-h", "--"}, UsageProblem::None, "o"},
        {{"r", "--dry-run", "D"}, UsageProblem::OptionAfterOperand, "--dry-run"},
        {{"r", "o", "--dry-run"}, UsageProblem::OptionAfterOperand, "--dry-run"},
        {{"r", "o", "D", "--dry-run"}, UsageProblem::OptionAfterOperand, "--dry-run"},
        {{"r", "o", "D", "x", "--", "--verbose"}, UsageProblem::OptionAfterOperand, "--verbose"},
        {{"r", "o", "D", "--dry"}, UsageProblem::OptionAfterOperand, "--dry"},
        {{"r", "o", "D", "--jobs=4"}, UsageProblem::OptionAfterOperand, "--jobs=4"},
        {{"r", "o", "D", "--jo=4"}, UsageProblem::OptionAfterOperand, "--jo=4"},
        {{"r", "o", "D", "--ver"}, UsageProblem::OptionAfterOperand, "--ver"},
        {{"r", "o", "D", "--help"}, UsageProblem::OptionAfterOperand, "--help"},
        {{"r", "--dry-run"}, UsageProblem::OptionAfterOperand, "--dry-run"},
        {{"--verbose", "r", "o", "D", "--dry-run=yes"},
         UsageProblem::OptionAfterOperand,
         "--dry-run=yes"},
        {{"--jobs"}, UsageProblem::MissingValue, "--jobs"},
        {{"--job"}, UsageProblem::MissingValue, "--job"},
        {{"--help=1"}, UsageProblem::UnwantedValue, "--help=1"},
        {{"--dry-run=yes", "r", "o", "D"}, UsageProblem::UnwantedValue, "--dry-run=yes"},
        {{"--ver", "r", "o", "D"}, UsageProblem::AmbiguousOption, "--ver"},
        {{"--bogus=1", "r", "o", "D"}, UsageProblem::UnknownOption, "--bogus=1"},
        {{"--dry-run", "-x", "--", "D"}, UsageProblem::None, "--", dryRun},
    };
    for (const PositionCase& c : cases) {
        const Invocation got = Read(c.argv);
        const std::string label = Label(c.argv);
        EXPECT_EQ(got.problem, c.problem) << label;
        if (c.problem == UsageProblem::None) {
            EXPECT_EQ(got.action, Action::Run) << label;
            EXPECT_EQ(ParamStr(got.items, 2), c.offending) << label;
            // Compares the options as a whole, so one that was set without being asked for fails
            // too.
            EXPECT_TRUE(got.options == c.options) << label;
        } else {
            EXPECT_EQ(got.action, Action::UsageError) << label;
            EXPECT_EQ(got.offending, c.offending) << label;
        }
    }
    EXPECT_TRUE(Read({"r", "o", "D"}).options == none);
    // Candidates carry their dashes and are compared in order. The option found for --job below is
    // named without dashes and in full.
    EXPECT_EQ(Read({"--ver"}).candidates, (Items{"--verbose", "--version"}));
    EXPECT_EQ(Read({"--job"}).option->name, "jobs");
    EXPECT_EQ(Read({"--jo"}).candidates, (Items{"--jobs", "--journal"}));
}

// Every row of the table is read by its whole name and by each abbreviation that is its
// alone, before OPTION1; after it, each spelling is refused.
TEST(Arguments, EveryOptionOfTheTableAndItsAbbreviations) {
    using Action = Invocation::Action;
    for (const ProgramOption& row : ProgramOptionRows()) {
        // Tries prefixes from one letter up to the whole name. Those that fit several rows are
        // skipped: "jo" fits jobs and journal, while "job" fits jobs alone.
        for (std::size_t length = 1; length <= row.name.size(); ++length) {
            const std::string name = "--" + std::string(row.name.substr(0, length));
            if (MatchOption(row.name.substr(0, length)).size() != 1)
                continue;
            // The value 1 has to suit every option that takes one: it is a valid count for --jobs
            // and serves as the journal's name for --undo and --journal.
            const std::string spelled = row.valueName.empty() ? name : name + "=1";
            const Invocation before = Read({spelled, "r", "o", "D"});
            // An undo takes no arguments.
            const Action wanted = row.kind == OptionKind::Help      ? Action::Help
                                  : row.kind == OptionKind::Version ? Action::Version
                                  : row.kind == OptionKind::Undo    ? Action::UsageError
                                                                    : Action::Run;
            EXPECT_EQ(before.action, wanted) << spelled;
            // The same spelling behind three complete arguments must be refused, and reported as
            // typed, with its "=1" if it has one.
            const Invocation after = Read({"r", "o", "D", spelled});
            EXPECT_EQ(after.problem, UsageProblem::OptionAfterOperand) << spelled;
            EXPECT_EQ(after.offending, spelled);
            if (!row.valueName.empty()) {
                // The opposite form of each spelling: an option that needs a value is given none,
                // and one that takes none is given one.
                EXPECT_EQ(Read({name}).problem, UsageProblem::MissingValue) << name;
            } else {
                EXPECT_EQ(Read({name + "=1"}).problem, UsageProblem::UnwantedValue) << name;
            }
        }
    }
}

// A Windows command line, split: every item an argument, none of them a program option.
TEST(Arguments, WindowsItems) {
    using Action = Invocation::Action;
    const Items program{"C:\\Tools\\kalvix.exe"};
    // Takes the arguments by value and puts the program's path in front, so each call starts from
    // a fresh list.
    const auto read = [&](Items arguments) {
        Items items = program;
        items.insert(items.end(), arguments.begin(), arguments.end());
        return ReadCommandLine(items);
    };
    EXPECT_EQ(read({}).action, Action::Window);
    // A list without even the program's path counts as no arguments, so the reader must not assume
    // that item 0 exists.
    EXPECT_EQ(ReadCommandLine({}).action, Action::Window);
    EXPECT_EQ(read({"r"}).problem, UsageProblem::MissingSecondAndDirectory);
    EXPECT_EQ(read({"r", "o"}).problem, UsageProblem::MissingDirectory);
    EXPECT_EQ(read({"r", "o"}).action, Action::UsageError);
    // ReadArguments would answer --help with Action::Help; here it is the first argument of an
    // ordinary run.
    const Invocation help = read({"--help", "o", "D:\\Music"});
    EXPECT_EQ(help.action, Action::Run);
    EXPECT_EQ(ParamStr(help.items, 1), "--help");
    // Four items remain, the path and three arguments; B and C move to ignored in their order.
    const Invocation extra = read({"r", "o", "D:\\Music", "B", "C"});
    EXPECT_EQ(extra.action, Action::Run);
    EXPECT_EQ(extra.items.size(), 4u);
    EXPECT_EQ(ParamStr(extra.items, 3), "D:\\Music");
    EXPECT_EQ(extra.ignored, (Items{"B", "C"}));
}

// The two option arguments and the state both boxes must end in: checkBox1 is
// doNotRenameSubdirectories, checkBox2 is doNotEnterSubdirectories.
struct OptionCase {
    const char* first;
    const char* second;
    bool checkBox1;
    bool checkBox2;
};

// Neither the order nor the letter case matters: -r -o, -o -r and -R -O all set both boxes. Each
// row starts from a default WalkOptions, so a box that the arguments leave alone shows its
// default.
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

// Starts from boxes set off explicitly, so the results don't rest on the defaults of WalkOptions.
// With -r and r- the first box goes on while the second stays off.
TEST(OptionArguments, TheBoxNeitherAddressesKeepsItsValue) {
    const WalkOptions bothOff{false, false};
    EXPECT_TRUE(ApplyOptionArguments("-r", "r-", bothOff).doNotRenameSubdirectories);
    EXPECT_FALSE(ApplyOptionArguments("-r", "r-", bothOff).doNotEnterSubdirectories);
    EXPECT_TRUE(ApplyOptionArguments("-o", "-", bothOff).doNotEnterSubdirectories);
}

}  // namespace
}  // namespace kalvix
