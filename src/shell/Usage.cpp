#include "Usage.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "ErrorReport.h"
#include "Messages.h"
#include "ProgramVersion.h"

namespace kalvix {
namespace {

// {0} stands for the argument named, {1} for the option's name, {2} for the options an
// abbreviation may mean, {3} for what the option's value should be; the words of
// getopt_long where it has some.
struct ProblemText {
    UsageProblem problem;
    const char* text;
};

constexpr ProblemText kProblems[] = {
    // TRANSLATORS: each follows "kalvix: ". {0} is the argument as given, quoted; {1} the
    // option's name; {2} the options an abbreviation may mean; {3} what the option's value
    // should be ("a file name"). OPTION1, OPTION2 and DIRECTORY name the arguments as
    // --help and the manual do.
    {UsageProblem::UnknownOption, TrLater("unrecognized option {0}")},
    {UsageProblem::AmbiguousOption, TrLater("option {0} is ambiguous; possibilities:{2}")},
    {UsageProblem::MissingValue, TrLater("option '{1}' requires an argument")},
    {UsageProblem::UnwantedValue, TrLater("option '{1}' doesn't allow an argument")},
    {UsageProblem::BadValue, TrLater("{1} wants {3}, not {0}")},
    {UsageProblem::OptionAfterOperand, TrLater("{0} is a program option: put it before OPTION1")},
    {UsageProblem::EmptyFirstArgument, TrLater("empty OPTION1 argument")},
    {UsageProblem::MissingSecondAndDirectory, TrLater("missing OPTION2 and DIRECTORY arguments")},
    {UsageProblem::MissingDirectory, TrLater("missing DIRECTORY argument")},
    {UsageProblem::EmptyDirectory, TrLater("empty DIRECTORY argument")},
    {UsageProblem::OptionWithoutRun, TrLater("missing OPTION1 OPTION2 DIRECTORY for '{1}'")},
    {UsageProblem::OptionsConflict, TrLater("option '{1}' cannot go with {0}")},
    {UsageProblem::JournalExists, TrLater("'{1}' wants a new file: {0} exists")},
    {UsageProblem::UndoWithArguments,
     TrLater("option '{1}' takes no OPTION1 OPTION2 DIRECTORY: {0}")},
};

// {0} stands for the program's title.
constexpr const char* kUsage = TrLater(
    // TRANSLATORS: {0} is the program's name; the names of the arguments and the options
    // stay as they are. The lines are at most 79 columns wide.
    R"(Usage: {0} [PROGRAM-OPTION]... [--] OPTION1 OPTION2 DIRECTORY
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
)");

// After the options.
constexpr const char* kUsageEnd = TrLater(R"(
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
)");

// {0} stands for the address of the bug tracker, {1} for the product, {2} for its home page.
constexpr const char* kReportTo = TrLater("\nReport problems to: <{0}>\n{1} home page: <{2}>\n");

// What follows the title in --version, in the GNU layout: the names and numbers, then the
// terms, which are translated.
constexpr std::string_view kVersion =
    " (" KALVIX_PRODUCT ") " KALVIX_VERSION "\n" KALVIX_COPYRIGHT "\n";
// {0} stands for the licence's address.
constexpr const char* kLicence = TrLater(
    "License MIT: <{0}>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n");

constexpr std::size_t kLineWidth = 79;

// What {0} of an option's help and of what it wants stands for.
constexpr std::string_view kMostJobsText = KALVIX_MOST_JOBS_TEXT;

// One entry of the options' list: the option in its column, then its help, wrapped.
void AppendOptionLine(std::string& out, std::string_view option, std::string_view help,
                      std::size_t column) {
    std::string line(option);
    line.resize(column, ' ');
    const std::size_t start = line.size();
    std::size_t columns = column;  // of the line, as a terminal shows it
    for (std::size_t at = 0; at < help.size();) {
        const std::size_t space = std::min(help.find(' ', at), help.size());
        const std::string_view word = help.substr(at, space - at);
        const std::size_t wordColumns = TextColumns(word);
        if (line.size() > start && columns + 1 + wordColumns > kLineWidth) {
            out += line + "\n";
            line.assign(column, ' ');
            columns = column;
        }
        if (line.size() > start) {
            line.push_back(' ');
            ++columns;
        }
        line += word;
        columns += wordColumns;
        at = space + 1;
    }
    out += line + "\n";
}

// The program options' list, from their table, and "--" after them.
std::string OptionLines() {
    std::vector<std::pair<std::string, std::string>> entries;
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
        entries.emplace_back(std::move(option), Filled(Tr(row.help.data()), {kMostJobsText}));
    }
    entries.emplace_back("      --",
                         Tr("end the program options: the next argument is OPTION1, and "
                            "every argument after it is literal"));
    std::string out;
    for (const auto& [option, help] : entries)
        AppendOptionLine(out, option, help, column);
    return out;
}

}  // namespace

std::string UsageText(std::string_view title) {
    return Filled(Tr(kUsage), {title}) + OptionLines() + Filled(Tr(kUsageEnd), {title}) +
           Filled(Tr(kReportTo), {KALVIX_BUG_TRACKER, KALVIX_PRODUCT, KALVIX_HOMEPAGE});
}

std::string VersionText(std::string_view title) {
    return std::string(title) + std::string(kVersion) +
           Filled(Tr(kLicence), {"https://opensource.org/licenses/MIT"});
}

std::string UsageErrorText(std::string_view title, const Invocation& invocation) {
    std::string candidates;
    for (const std::string& candidate : invocation.candidates)
        candidates.append(" ").append(QuotedArgument(candidate));
    const ProgramOption* option = invocation.option;
    const std::string fields[] = {
        QuotedArgument(invocation.offending),
        option != nullptr ? LongName(*option) : std::string(),
        candidates,
        option != nullptr && !option->wants.empty()
            ? Filled(Tr(option->wants.data()), {kMostJobsText})
            : std::string(),
    };
    std::string text(title);
    text += ": ";
    for (const ProblemText& entry : kProblems)
        if (entry.problem == invocation.problem)
            text += Filled(Tr(entry.text), fields);
    text += '\n';
    text += Filled(Tr("Try '{0} --help' for more information.\n"), {title});
    return text;
}

std::string IgnoredArgumentLine(std::string_view title, std::string_view argument) {
    return Filled(Tr("{0}: extra argument {1} ignored"), {title, QuotedArgument(argument)});
}

}  // namespace kalvix
