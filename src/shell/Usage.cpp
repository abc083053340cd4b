#include "Usage.h"

#include "ErrorReport.h"
#include "ProgramVersion.h"

namespace kalvix {
namespace {

struct ProblemText {
    UsageProblem problem;
    std::string_view text;
};

constexpr ProblemText kProblems[] = {
    {UsageProblem::UnknownOption, "unrecognized option "},
    {UsageProblem::EmptyFirstArgument, "empty OPTION1 argument"},
    {UsageProblem::MissingSecondAndDirectory, "missing OPTION2 and DIRECTORY arguments"},
    {UsageProblem::MissingDirectory, "missing DIRECTORY argument"},
    {UsageProblem::EmptyDirectory, "empty DIRECTORY argument"},
    {UsageProblem::OptionWithoutRun, "missing OPTION1 OPTION2 DIRECTORY for "},
    {UsageProblem::BadJobs, "--jobs wants a count from 1 to 256, not "},
};

// {0} stands for the program's title.
constexpr std::string_view kUsage =
    R"(Usage: {0} [--dry-run] [--verbose] [--jobs N] [--] OPTION1 OPTION2 DIRECTORY
  or:  {0}
  or:  {0} --help | --version
Rename every file and directory in DIRECTORY whose name holds Russian letters
to its Latin transliteration, never over an existing name.
Without arguments, open the window.
In the window, Enter presses Start and F1 (on its release) shows the about box.

OPTION1 addresses "do not rename subdirectories" if it holds r or R, else
"do not enter subdirectories"; OPTION2 addresses "do not enter subdirectories"
if it holds o or O, else "do not rename subdirectories". An option argument
switches its option on when it holds '-', off otherwise. Arguments after
DIRECTORY are not read.

  {0} -r -o DIR   rename the files directly in DIR only
  {0} r o DIR     rename files and directories throughout the tree
  {0} -r o DIR    rename the files throughout the tree, no directory
  {0} r -o DIR    rename the files and subdirectories directly in DIR

Program options, before OPTION1:
      --dry-run  rename nothing: print each rename the run would make, as
                 OLD -> NEW on standard output, and each name it would pass
                 over; a rename the system would refuse (no permission, a
                 read-only file system) is not foreseen
      --verbose  print each rename as it is made, as OLD -> NEW
      --jobs N   walk on N threads (default: the cores, at most 8)
  -h, --help     display this help and exit
      --version  output version information and exit
      --         end the program options: the next argument is OPTION1

A name whose Latin name is taken, in any letter case, keeps its name. Each name
that keeps its Russian letters, and each directory that cannot be read, is named
on standard error, and the run goes on:
  {0}: PATH: not renamed: REASON
  {0}: PATH: not listed: REASON
A directory that cannot be entered ends the run:
  {0}: PATH: TEXT.

Exit status:
  0  every name that needed it was renamed
  1  the run ended with an input/output error (or no window could be opened,
     or the output could not be written)
  2  the command line is wrong
  3  the run was complete, but some names could not be renamed

Report problems to: <)" KALVIX_BUG_TRACKER R"(>
)" KALVIX_PRODUCT R"( home page: <)" KALVIX_HOMEPAGE R"(>
)";

// What follows the title in --version, in the GNU layout.
constexpr std::string_view kVersion =
    " (" KALVIX_PRODUCT ") " KALVIX_VERSION "\n" KALVIX_COPYRIGHT
    "\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

std::string UsageText(std::string_view title) {
    std::string text(kUsage);
    for (std::size_t at; (at = text.find("{0}")) != std::string::npos;)
        text.replace(at, 3, title);
    return text;
}

std::string VersionText(std::string_view title) {
    return std::string(title) + std::string(kVersion);
}

std::string UsageErrorText(std::string_view title, UsageProblem problem,
                           std::string_view offending) {
    std::string text(title);
    text += ": ";
    for (const ProblemText& entry : kProblems)
        if (entry.problem == problem)
            text += entry.text;
    if (problem == UsageProblem::UnknownOption || problem == UsageProblem::OptionWithoutRun ||
        problem == UsageProblem::BadJobs)
        text += QuotedArgument(offending);
#ifdef _WIN32
    // Windows reads every item as an argument: there is no --help to point to.
    text += "\nUsage: ";
    text += title;
    text += " OPTION1 OPTION2 DIRECTORY\n";
#else
    text += "\nTry '";
    text += title;
    text += " --help' for more information.\n";
#endif
    return text;
}

std::string IgnoredArgumentLine(std::string_view title, std::string_view argument) {
    return std::string(title) + ": extra argument " + QuotedArgument(argument) + " ignored";
}

}  // namespace kalvix
