/*
 * Holds the table of long options and the setters that store their values. MatchOption finds the
 * rows a typed name may mean; a row's `set` then checks a value and writes it into ProgramOptions,
 * returning false and changing nothing when the value is no good. The rows are constants, so
 * pointers to them stay valid for the whole run of the program.
 */
#include "ProgramOptions.h"

#include <charconv>
#include <string>

#include "Messages.h"

namespace kalvix {
namespace {

// The member to set is a template argument, so each flag gets a plain function whose address fits
// in a constexpr row. The value is ignored.
template <bool ProgramOptions::*field>
bool SetFlag(ProgramOptions& options, std::string_view) {
    options.*field = true;
    return true;
}

// Any value but an empty one.
template <std::string ProgramOptions::*field>
[[maybe_unused]] bool SetText(ProgramOptions& options, std::string_view value) {
    if (value.empty())
        return false;
    options.*field = value;
    return true;
}

// Digits only, from 1 to kMostJobsAsked.
bool SetJobs(ProgramOptions& options, std::string_view value) {
    const char* const end = value.data() + value.size();
    std::size_t count = 0;
    const auto [stop, error] = std::from_chars(value.data(), end, count);
    // from_chars stops at the first character that is no digit, so "8x" is caught by `stop`
    // falling short of the end. It takes no sign or leading blank for an unsigned count, and
    // reports a number too large through `error`. Leading zeros pass: "007" gives 7.
    if (value.empty() || error != std::errc() || stop != end || count < 1 || count > kMostJobsAsked)
        return false;
    options.jobs = count;
    return true;
}

template <std::string ProgramOptions::*field>
bool SetFile(ProgramOptions& options, std::string_view value) {
    if (value.empty())
        return false;
    options.*field = value;
    return true;
}

// The kinds of row.
template <bool ProgramOptions::*field>
constexpr ProgramOption Flag(std::string_view name, std::string_view help) {
    return {name, 0, {}, OptionKind::OfARun, SetFlag<field>, {}, help};
}
// Makes rows of kind OfARun only, which is why the undo row, with a value but a kind of its own,
// is written out in the table.
constexpr ProgramOption Valued(std::string_view name, std::string_view valueName,
                               bool (*set)(ProgramOptions&, std::string_view),
                               std::string_view wants, std::string_view help) {
    return {name, 0, valueName, OptionKind::OfARun, set, wants, help};
}
// These rows have a null `set`, so the kind must be looked at before the setter is called.
constexpr ProgramOption Ending(std::string_view name, char letter, OptionKind kind,
                               std::string_view help) {
    return {name, letter, {}, kind, nullptr, {}, help};
}

// The texts are translated where they are shown; {0} in one stands for the most threads.
constexpr ProgramOption kRows[] = {
    Flag<&ProgramOptions::dryRun>(
        "dry-run",
        TrLater("rename nothing: print on standard output each rename the run would make, as "
                "OLD -> NEW, and each name it would pass over, with what the system is known to "
                "refuse (a read-only file system, a directory the user may not write or search, "
                "a sticky directory whose entry the user does not own)")),
    Flag<&ProgramOptions::verbose>("verbose",
                                   TrLater("print each rename as it is made, as OLD -> NEW")),
    Valued("jobs", "N", SetJobs, TrLater("a count from 1 to {0}"),
           TrLater("walk on N threads, 1 to {0} (default: the cores, at most 8, on a local file "
                   "system; 16 on a network or FUSE one)")),
    Flag<&ProgramOptions::noWindow>(
        "no-window",
        TrLater("never show the error box or the window: a directory that cannot be entered "
                "ends the run with its line and exit status 1, and no display is looked for")),
    Flag<&ProgramOptions::progress>(
        "progress",
        TrLater("on a terminal, redraw a status line on standard error while the run goes; at "
                "its end, write one summary line")),
    Valued("journal", "FILE", SetFile<&ProgramOptions::journal>, TrLater("a file name"),
           TrLater("record each rename in FILE, a new file, before it is made, so that --undo "
                   "FILE can take the run back")),
    {"undo", 0, "FILE", OptionKind::Undo, SetFile<&ProgramOptions::undo>, TrLater("a file name"),
     TrLater("take back the run whose journal is FILE, last rename first, never over an "
             "existing name; with --dry-run print what it would do, with --verbose each step; "
             "no OPTION1 OPTION2 DIRECTORY")},
    Ending("help", 'h', OptionKind::Help, TrLater("display this help and exit")),
    Ending("version", 0, OptionKind::Version, TrLater("output version information and exit")),
};

}  // namespace

std::span<const ProgramOption> ProgramOptionRows() {
    return kRows;
}

// Returns every row the name abbreviates, in table order: "ver" gives verbose and version, "verb"
// only verbose. No match gives an empty vector.
std::vector<const ProgramOption*> MatchOption(std::string_view name) {
    std::vector<const ProgramOption*> matches;
    // An empty name begins every row's name and would match the whole table.
    if (name.empty())
        return matches;
    for (const ProgramOption& row : kRows) {
        // An exact name wins alone, dropping abbreviations already collected, so an option stays
        // reachable even if a longer one begins with its name.
        if (row.name == name)
            return {&row};
        if (row.name.starts_with(name))
            matches.push_back(&row);
    }
    return matches;
}

}  // namespace kalvix
