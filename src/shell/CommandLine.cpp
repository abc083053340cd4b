/*
 * Turns a command line into an Invocation that says what to do, and carries out a run on a
 * CommandLineTarget. There are two readings of the items: ReadArguments takes program options
 * through getopt_long and then checks the operands, while ReadCommandLine goes by the number of
 * items alone. Both leave the program's name at index 0 and a run's two option arguments and
 * directory at 1 to 3, which is where PerformCommandLine looks for them. Usage problems are
 * returned in the Invocation, but a directory that cannot be opened is thrown as EInOutError.
 */
#include "CommandLine.h"

#include <getopt.h>

#include <span>

#include "InOutError.h"
#include "PathRules.h"

namespace kalvix {
namespace {

// The options whose company matters, by name.
enum class OptionName { Journal, Undo, DryRun, Jobs, Progress };
// In the order of OptionName: an index found here by name is later looked up by the enum's value,
// so both lists must change together.
constexpr std::string_view kOptionNames[] = {"journal", "undo", "dry-run", "jobs", "progress"};

// Pairs that cannot be given together: a dry run keeps no journal, and an undo neither
// keeps one nor walks.
constexpr std::pair<OptionName, OptionName> kConflicts[] = {
    {OptionName::Journal, OptionName::DryRun},
    {OptionName::Undo, OptionName::Journal},
    {OptionName::Undo, OptionName::Jobs},
    {OptionName::Undo, OptionName::Progress},
};

// Differs from EndsItem only in NUL, which ends an item but is not skipped as a blank. Bytes above
// 127 are neither, whether char is signed or not, so UTF-8 names stay whole.
bool IsBlank(char c) {
    return c >= 1 && c <= 32;
}
bool EndsItem(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool Contains(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}

bool ContainsEither(std::string_view text, char lower, char upper) {
    return Contains(text, lower) || Contains(text, upper);
}

constexpr int kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND

// getopt_long's codes for the long options: above every character's.
constexpr int kFirstLongOptionCode = 0x100;

// "--name" or "--name=value" where the name is a program option's or a prefix of one.
bool SpelledAsOption(std::string_view argument) {
    if (!argument.starts_with("--"))
        return false;
    argument.remove_prefix(2);
    return !MatchOption(argument.substr(0, argument.find('='))).empty();
}

// The directory argument, opened: relative to the working directory while that is
// current, else read against the start directory; it must name an existing directory.
// `path` is what the run calls it.
std::unique_ptr<Directory> OpenDirectoryArgument(const std::string& argument,
                                                 const std::string& startDirectory,
                                                 bool inStartDirectory, FileSystem& fileSystem,
                                                 std::string& path) {
    // A relative argument is kept as typed while the start directory is current. Otherwise
    // ResolvePath makes it absolute or returns an empty path, as for "D:x" when the start is on
    // C:.
    path = inStartDirectory && !IsAbsolutePath(argument) ? argument
                                                         : ResolvePath(argument, startDirectory);
    // An empty argument ends here too, so the file system is not asked to open an empty path.
    if (path.empty())
        throw EInOutError(kFileNotFound, argument);
    Opened opened = fileSystem.Open(path);
    if (!opened.directory)
        throw EInOutError({Operation::Enter, argument, opened.error});
    return std::move(opened.directory);
}

}  // namespace

// Quotes group blanks and are dropped wherever they stand: a "b c"d gives the items a and b cd. A
// quote left open runs to the end of the line.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    line = line.substr(0, line.find('\0'));  // the line ends as a C string does
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = line.size();
    for (;;) {
        for (;;) {
            while (i < n && IsBlank(line[i]))
                ++i;
            // An empty pair of quotes before an item is skipped like a blank, so "" does not make
            // an empty item. The outer loop repeats because more blanks or pairs may follow. A
            // single quote at the very end is not a pair and does give an empty item.
            if (i + 1 < n && line[i] == '"' && line[i + 1] == '"')
                i += 2;
            else
                break;
        }
        if (i >= n)
            break;
        std::string item;
        bool quoted = false;
        // The first character here is neither blank nor NUL, so at least one is consumed and the
        // outer loop always advances.
        for (; i < n && (quoted || !EndsItem(line[i])); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                item.push_back(line[i]);
        }
        items.push_back(std::move(item));
    }
    return items;
}

Invocation ReadArguments(int argc, const char* const* argv) {
    std::vector<std::string> items;
    for (int i = 0; i < argc; ++i)
        items.emplace_back(argv[i]);
    return ReadArguments(items);
}

// Options come first, then the operands. The first problem found ends the reading, and options set
// before it stay in the returned Invocation.
Invocation ReadArguments(const std::vector<std::string>& items) {
    using Action = Invocation::Action;
    Invocation invocation;
    invocation.items.push_back(items.empty() ? "kalvix" : items.front());
    const std::span<const ProgramOption> rows = ProgramOptionRows();
    const auto fail = [&](UsageProblem problem, std::string_view offending,
                          const ProgramOption* option) {
        invocation.action = Action::UsageError;
        invocation.problem = problem;
        invocation.offending = offending;
        invocation.option = option;
        return invocation;
    };

    // getopt_long reads the program options; it stops at "--" and, with "+", at the first
    // argument that is not an option. Its messages are ours to write, in one line.
    std::vector<option> longOptions;
    // The colon makes getopt_long return ':' for a missing value. These two characters are no
    // options, so the search for a letter below starts at index 2.
    std::string letters = "+:";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool takesValue = !rows[i].valueName.empty();
        const int code = kFirstLongOptionCode + static_cast<int>(i);
        // The code is the row's index plus 0x100, so 0x102 leads back to rows[2]. getopt_long
        // reads the name as a C string, so a row's name must be followed by a NUL.
        longOptions.push_back(
            {rows[i].name.data(), takesValue ? required_argument : no_argument, nullptr, code});
        if (rows[i].letter != 0) {
            letters.push_back(rows[i].letter);
            if (takesValue)
                letters.push_back(':');
        }
    }
    // The all-zero entry marks the end of the table for getopt_long.
    longOptions.push_back({});
    // getopt_long takes pointers to writable characters, so it gets copies. argv points into them,
    // and they must not be resized or reassigned while it is in use.
    std::vector<std::string> copies(items.begin(), items.end());
    if (copies.empty())
        copies.push_back(invocation.items.front());
    std::vector<char*> argv;
    for (std::string& copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);
    const std::size_t count = copies.size();
    const int argc = static_cast<int>(count);

    const ProgramOption* firstOfARun = nullptr;
    const ProgramOption* last[std::size(kOptionNames)] = {};  // the rows of those given
    bool literalAfter = false;                                // a "--" ended the program options
    opterr = 0;
    optind = 0;  // starts getopt afresh
    std::size_t next = 1;
    // Each item is looked at before getopt_long sees it, so that an option argument such as "-r"
    // can end the loop instead of being reported as unknown. A letter counts only as an item of
    // its own, not in a cluster.
    while (next < count) {
        const std::string_view item = argv[next];
        // A single dash begins an option argument ("-r"), unless it is one of our letters.
        const bool letter = item.size() == 2 && item[0] == '-' && item[1] != '-' &&
                            item[1] != ':' && letters.find(item[1], 2) != std::string::npos;
        if (!item.starts_with("--") && !letter)
            break;
        literalAfter = item == "--";
        const int code =
            getopt_long(argc, argv.data(), letters.c_str(), longOptions.data(), nullptr);
        // optind has also moved past a value given as a separate item, so next is the first item
        // not yet consumed. After "--" it is the item behind it.
        next = static_cast<std::size_t>(optind);
        if (code == -1)
            break;
        const ProgramOption* row = nullptr;
        if (code >= kFirstLongOptionCode) {
            row = &rows[static_cast<std::size_t>(code - kFirstLongOptionCode)];
        } else if (code != '?' && code != ':') {
            for (const ProgramOption& candidate : rows)
                if (candidate.letter == code)
                    row = &candidate;
        } else {
            // getopt_long tells no more than that something is wrong; the table tells what.
            const std::string_view name = item.substr(2, item.find('=') - 2);
            // The name ends at '=' or at the end of the item: in "--dry-run=x" the '=' is at 9, so
            // 7 characters are taken from index 2.
            const std::vector<const ProgramOption*> matches = MatchOption(name);
            if (matches.empty())
                return fail(UsageProblem::UnknownOption, item, nullptr);
            if (matches.size() > 1) {
                for (const ProgramOption* match : matches)
                    invocation.candidates.push_back(LongName(*match));
                return fail(UsageProblem::AmbiguousOption, item, nullptr);
            }
            // With exactly one match the name is good and the fault is in the value: given to an
            // option that takes none, or absent from one that needs it.
            return fail(matches[0]->valueName.empty() ? UsageProblem::UnwantedValue
                                                      : UsageProblem::MissingValue,
                        item, matches[0]);
        }
        if (row == nullptr)
            return fail(UsageProblem::UnknownOption, item, nullptr);
        // Help and version return at once: nothing after them is read and conflicts are not
        // checked, but a problem in an earlier option has already been reported.
        switch (row->kind) {
            case OptionKind::Help:
                invocation.action = Action::Help;
                return invocation;
            case OptionKind::Version:
                invocation.action = Action::Version;
                return invocation;
            case OptionKind::OfARun:
            case OptionKind::Undo:
                break;
        }
        // optarg is null for an option without a value, and a string_view must not be built from
        // null.
        const std::string_view value = optarg != nullptr ? optarg : "";
        if (!row->set(invocation.options, value))
            return fail(UsageProblem::BadValue, value, row);
        if (firstOfARun == nullptr)
            firstOfARun = row;
        for (std::size_t n = 0; n < std::size(kOptionNames); ++n)
            if (row->name == kOptionNames[n])
                last[n] = row;
    }
    // Null when the option was not given. In a conflict the pair's second option is reported as
    // the offending one and its first as the option it clashes with.
    const auto seen = [&](OptionName name) { return last[static_cast<std::size_t>(name)]; };
    // What a journal and an undo cannot go with.
    for (const auto& [one, other] : kConflicts)
        if (seen(one) != nullptr && seen(other) != nullptr)
            return fail(UsageProblem::OptionsConflict, LongName(*seen(other)), seen(one));

    const std::size_t i = next;
    const std::size_t given = count - i;
    const auto empty = [&](std::size_t n) { return argv[i + n][0] == '\0'; };
    // An undo walks nothing: it takes no arguments.
    if (const ProgramOption* undo = seen(OptionName::Undo)) {
        // This comes before the operand checks, so an undo with even one empty argument is
        // refused.
        if (given > 0)
            return fail(UsageProblem::UndoWithArguments, argv[i], undo);
        invocation.action = Action::Undo;
        return invocation;
    }
    // An empty first argument alone is the start without arguments it reads as.
    if (given == 0 || (given == 1 && empty(0))) {
        // Options alone start nothing, so the first one given is named in the error.
        if (firstOfARun != nullptr)
            return fail(UsageProblem::OptionWithoutRun, LongName(*firstOfARun), firstOfARun);
        return invocation;
    }
    // A program option after OPTION1 would be read as an argument, and the run would go on
    // without it: a dry run would rename for real.
    if (!literalAfter)
        for (std::size_t n = i + 1; n < count; ++n)
            if (SpelledAsOption(argv[n]))
                return fail(UsageProblem::OptionAfterOperand, argv[n], nullptr);
    // Tested in order, and the order matters: argv[i + 2] is looked at only once at least three
    // operands are known to exist. Two operands give MissingDirectory unless the first is empty.
    // An empty second operand is accepted.
    const UsageProblem problem = empty(0)     ? UsageProblem::EmptyFirstArgument
                                 : given == 1 ? UsageProblem::MissingSecondAndDirectory
                                 : given == 2 ? UsageProblem::MissingDirectory
                                 : empty(2)   ? UsageProblem::EmptyDirectory
                                              : UsageProblem::None;
    if (problem != UsageProblem::None)
        return fail(problem, {}, nullptr);
    invocation.action = Action::Run;
    for (std::size_t n = 0; n < 3; ++n)
        invocation.items.emplace_back(argv[i + n]);
    // Operands after the third do not stop the run; they are only recorded.
    for (std::size_t extra = i + 3; extra < count; ++extra)
        invocation.ignored.emplace_back(argv[extra]);
    return invocation;
}

// Options are not recognised here and empty items count like others: "--undo" alone is one
// argument and gives MissingSecondAndDirectory.
Invocation ReadCommandLine(std::vector<std::string> items) {
    using Action = Invocation::Action;
    Invocation invocation;
    if (items.empty())
        items.emplace_back("kalvix");
    const std::size_t given = items.size() - 1;
    if (given > 3) {
        // The surplus is copied out before the resize destroys it. With six items, those at 4 and
        // 5 are ignored and 0 to 3 remain.
        invocation.ignored.assign(items.begin() + 4, items.end());
        items.resize(4);
    }
    switch (given) {
        case 0:
            invocation.action = Action::Window;
            break;
        case 1:
        case 2:
            invocation.action = Action::UsageError;
            invocation.problem = given == 1 ? UsageProblem::MissingSecondAndDirectory
                                            : UsageProblem::MissingDirectory;
            break;
        default:
            invocation.action = Action::Run;
    }
    invocation.items = std::move(items);
    return invocation;
}

// An index past the end gives an empty view, so callers need not check the count. The view points
// into items, which must outlive it.
std::string_view ParamStr(const std::vector<std::string>& items, std::size_t n) {
    return n < items.size() ? std::string_view(items[n]) : std::string_view();
}

// Each argument sets one option, to true if it holds a '-' and to false if not. Without a letter
// that picks the other, the first sets doNotEnterSubdirectories and the second
// doNotRenameSubdirectories. The second is applied last and wins when both pick the same one: "-r"
// then "+" leaves doNotRenameSubdirectories false.
WalkOptions ApplyOptionArguments(std::string_view first, std::string_view second,
                                 WalkOptions options) {
    const bool firstOn = Contains(first, '-');
    if (ContainsEither(first, 'r', 'R'))
        options.doNotRenameSubdirectories = firstOn;
    else
        options.doNotEnterSubdirectories = firstOn;
    const bool secondOn = Contains(second, '-');
    if (ContainsEither(second, 'o', 'O'))
        options.doNotEnterSubdirectories = secondOn;
    else
        options.doNotRenameSubdirectories = secondOn;
    return options;
}

std::string StartDirectory(FileSystem& fileSystem) {
    std::string directory;
    // A failure gives an empty string, against which ResolvePath still accepts an absolute
    // argument but no relative one.
    return fileSystem.CurrentDirectory(directory) ? std::string() : directory;
}

// Returns false, with the target untouched, when there is no first argument or it is empty.
bool PerformCommandLine(const std::vector<std::string>& items, const std::string& startDirectory,
                        FileSystem& fileSystem, CommandLineTarget& target) {
    const std::string_view first = ParamStr(items, 1);
    if (first.empty())
        return false;
    // The options are set before the directory is opened, so they stay changed if opening throws.
    // The selection and the start below are then not reached.
    target.SetOptions(ApplyOptionArguments(first, ParamStr(items, 2), target.Options()));
    std::string directory;
    std::unique_ptr<Directory> opened =
        OpenDirectoryArgument(std::string(ParamStr(items, 3)), startDirectory,
                              target.InStartDirectory(), fileSystem, directory);
    target.SelectDriveOf(directory);
    // The target receives the directory already opened, together with the path it was opened by.
    target.SelectDirectory(directory, std::move(opened));
    target.ClickStart();
    return true;
}

}  // namespace kalvix
