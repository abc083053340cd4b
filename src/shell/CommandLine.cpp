#include "CommandLine.h"

#include "InOutError.h"
#include "PathRules.h"

namespace kalvix {
namespace {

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

// The count of --jobs: digits only, 1 to kMostJobsAsked; 0 when it is none.
std::size_t JobCount(std::string_view text) {
    std::size_t count = 0;
    if (text.empty() || text.size() > 3)
        return 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    return count <= kMostJobsAsked ? count : 0;
}

// The directory argument, opened: relative to the working directory while that is
// current, else read against the start directory; it must name an existing directory.
// `path` is what the run calls it.
std::unique_ptr<Directory> OpenDirectoryArgument(const std::string& argument,
                                                 const std::string& startDirectory,
                                                 bool inStartDirectory, FileSystem& fileSystem,
                                                 std::string& path) {
    path = inStartDirectory && !IsAbsolutePath(argument) ? argument
                                                         : ResolvePath(argument, startDirectory);
    if (path.empty())
        throw EInOutError(kFileNotFound, argument);
    Opened opened = fileSystem.Open(path);
    if (!opened.directory)
        throw EInOutError({Operation::Enter, argument, opened.error});
    return std::move(opened.directory);
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    line = line.substr(0, line.find('\0'));  // the line ends as a C string does
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = line.size();
    for (;;) {
        for (;;) {
            while (i < n && IsBlank(line[i]))
                ++i;
            if (i + 1 < n && line[i] == '"' && line[i + 1] == '"')
                i += 2;
            else
                break;
        }
        if (i >= n)
            break;
        std::string item;
        bool quoted = false;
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
    using Action = Invocation::Action;
    Invocation invocation;
    invocation.items.emplace_back(argc > 0 ? argv[0] : "kalvix");
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view item = argv[i];
        if (item == "--") {
            ++i;
            break;
        }
        if (item == "--help" || item == "-h") {
            invocation.action = Action::Help;
            return invocation;
        }
        if (item == "--version") {
            invocation.action = Action::Version;
            return invocation;
        }
        if (item == "--jobs" || item.starts_with("--jobs=")) {
            const bool joined = item != "--jobs";
            const std::string_view count = joined         ? item.substr(7)
                                           : i + 1 < argc ? std::string_view(argv[++i])
                                                          : "";
            invocation.jobs = JobCount(count);
            if (invocation.jobs == 0) {
                invocation.action = Action::UsageError;
                invocation.problem = UsageProblem::BadJobs;
                invocation.offending = count;
                return invocation;
            }
            if (invocation.offending.empty())
                invocation.offending = "--jobs";
            continue;
        }
        if (item == "--dry-run" || item == "--verbose") {
            if (item == "--dry-run")
                invocation.dryRun = true;
            else
                invocation.verbose = true;
            if (invocation.offending.empty())
                invocation.offending = item;
            continue;
        }
        if (!item.starts_with("--"))
            break;
        invocation.action = Action::UsageError;
        invocation.problem = UsageProblem::UnknownOption;
        invocation.offending = item;
        return invocation;
    }
    const int given = argc - i;
    const auto empty = [&](int n) { return argv[i + n][0] == '\0'; };
    // An empty first argument alone is the start without arguments it reads as.
    if (given == 0 || (given == 1 && empty(0))) {
        if (invocation.dryRun || invocation.verbose || invocation.jobs > 0) {
            invocation.action = Action::UsageError;
            invocation.problem = UsageProblem::OptionWithoutRun;
        }
        return invocation;
    }
    invocation.offending.clear();
    invocation.problem = empty(0)     ? UsageProblem::EmptyFirstArgument
                         : given == 1 ? UsageProblem::MissingSecondAndDirectory
                         : given == 2 ? UsageProblem::MissingDirectory
                         : empty(2)   ? UsageProblem::EmptyDirectory
                                      : UsageProblem::None;
    if (invocation.problem != UsageProblem::None) {
        invocation.action = Action::UsageError;
        return invocation;
    }
    invocation.action = Action::Run;
    for (int n = 0; n < 3; ++n)
        invocation.items.emplace_back(argv[i + n]);
    for (int extra = i + 3; extra < argc; ++extra)
        invocation.ignored.emplace_back(argv[extra]);
    return invocation;
}

Invocation ReadCommandLine(std::vector<std::string> items) {
    using Action = Invocation::Action;
    Invocation invocation;
    if (items.empty())
        items.emplace_back("kalvix");
    const std::size_t given = items.size() - 1;
    if (given > 3) {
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

std::string_view ParamStr(const std::vector<std::string>& items, std::size_t n) {
    return n < items.size() ? std::string_view(items[n]) : std::string_view();
}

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
    return fileSystem.CurrentDirectory(directory) ? std::string() : directory;
}

bool PerformCommandLine(const std::vector<std::string>& items, const std::string& startDirectory,
                        FileSystem& fileSystem, CommandLineTarget& target) {
    const std::string_view first = ParamStr(items, 1);
    if (first.empty())
        return false;
    target.SetOptions(ApplyOptionArguments(first, ParamStr(items, 2), target.Options()));
    std::string directory;
    std::unique_ptr<Directory> opened =
        OpenDirectoryArgument(std::string(ParamStr(items, 3)), startDirectory,
                              target.InStartDirectory(), fileSystem, directory);
    target.SelectDriveOf(directory);
    target.SelectDirectory(directory, std::move(opened));
    target.ClickStart();
    return true;
}

}  // namespace kalvix
