#include "Usage.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "ErrorReport.h"
#include "ProgramVersion.h"

namespace kalvix {
namespace {

// {0} stands for the argument named, {1} for the option's name, {2} for the options an
// abbreviation may mean; the words of getopt_long where it has some.
struct ProblemText {
    UsageProblem problem;
    std::string_view text;
};

constexpr ProblemText kProblems[] = {
    {UsageProblem::UnknownOption, "unrecognized option {0}"},
    {UsageProblem::AmbiguousOption, "option {0} is ambiguous; possibilities:{2}"},
    {UsageProblem::MissingValue, "option '{1}' requires an argument"},
    {UsageProblem::UnwantedValue, "option '{1}' doesn't allow an argument"},
    {UsageProblem::BadValue, "{1} wants {3}, not {0}"},
    {UsageProblem::OptionAfterOperand, "{0} is a program option: put it before OPTION1"},
    {UsageProblem::EmptyFirstArgument, "empty OPTION1 argument"},
    {UsageProblem::MissingSecondAndDirectory, "missing OPTION2 and DIRECTORY arguments"},
    {UsageProblem::MissingDirectory, "missing DIRECTORY argument"},
    {UsageProblem::EmptyDirectory, "empty DIRECTORY argument"},
    {UsageProblem::OptionWithoutRun, "missing OPTION1 OPTION2 DIRECTORY for '{1}'"},
    {UsageProblem::OptionsConflict, "option '{1}' cannot go with {0}"},
    {UsageProblem::JournalExists, "'{1}' wants a new file: {0} exists"},
    {UsageProblem::UndoWithArguments, "option '{1}' takes no OPTION1 OPTION2 DIRECTORY: {0}"},
};

// {0} stands for the program's title.
constexpr std::string_view kUsage =
    R"(Usage: {0} [PROGRAM-OPTION]... [--] OPTION1 OPTION2 DIRECTORY
  or:  {0}
  or:  {0} --help | --version
Rename every file and directory in DIRECTORY whose name holds Russian letters
to its Latin transliteration, never over an existing name.
Without arguments, open the window.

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
)";

// After the options.
constexpr std::string_view kUsageEnd = R"(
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

constexpr std::size_t kLineWidth = 79;

// `text` with each {N} replaced by fields[N].
std::string Filled(std::string_view text, std::span<const std::string> fields) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t n = at + 2 < text.size() && text[at] == '{' && text[at + 2] == '}'
                                  ? static_cast<std::size_t>(text[at + 1] - '0')
                                  : fields.size();
        if (n < fields.size()) {
            out += fields[n];
            at += 2;
        } else {
            out.push_back(text[at]);
        }
    }
    return out;
}

// One entry of the options' list: the option in its column, then its help, wrapped.
void AppendOptionLine(std::string& out, std::string_view option, std::string_view help,
                      std::size_t column) {
    std::string line(option);
    line.resize(column, ' ');
    std::size_t start = line.size();
    for (std::size_t at = 0; at < help.size();) {
        const std::size_t space = std::min(help.find(' ', at), help.size());
        const std::string_view word = help.substr(at, space - at);
        if (line.size() > start && line.size() + 1 + word.size() > kLineWidth) {
            out += line + "\n";
            line.assign(column, ' ');
            start = line.size();
        }
        if (line.size() > start)
            line.push_back(' ');
        line += word;
        at = space + 1;
    }
    out += line + "\n";
}

// The program options' list, from their table, and "--" after them.
std::string OptionLines() {
    std::vector<std::pair<std::string, std::string_view>> entries;
    std::size_t column = 0;
    for (const ProgramOption& row : ProgramOptionRows()) {
        std::string option = row.letter != 0 ? std::string("  -") + row.letter + ", " : "      ";
        option += "--";
        option += row.name;
        if (!row.valueName.empty()) {
            option += ' ';
            option += row.valueName;
        }
        column = std::max(column, option.size() + 2);
        entries.emplace_back(std::move(option), row.help);
    }
    entries.emplace_back("      --",
                         "end the program options: the next argument is OPTION1, and "
                         "every argument after it is literal");
    std::string out;
    for (const auto& [option, help] : entries)
        AppendOptionLine(out, option, help, column);
    return out;
}

}  // namespace

std::string UsageText(std::string_view title) {
    std::string text(kUsage);
    text += OptionLines();
    text += kUsageEnd;
    for (std::size_t at; (at = text.find("{0}")) != std::string::npos;)
        text.replace(at, 3, title);
    return text;
}

std::string VersionText(std::string_view title) {
    return std::string(title) + std::string(kVersion);
}

std::string UsageErrorText(std::string_view title, const Invocation& invocation) {
    std::string text(title);
    text += ": ";
    std::string candidates;
    for (const std::string& candidate : invocation.candidates)
        candidates.append(" ").append(QuotedArgument(candidate));
    const ProgramOption* option = invocation.option;
    const std::string fields[] = {
        QuotedArgument(invocation.offending),
        option != nullptr ? LongName(*option) : std::string(),
        candidates,
        option != nullptr ? std::string(option->wants) : std::string(),
    };
    for (const ProblemText& entry : kProblems)
        if (entry.problem == invocation.problem)
            text += Filled(entry.text, fields);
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
