// The program options: one row each, which the parser reads, --help lists and the man
// page's check compares. A new option is a row in ProgramOptions.cpp and a field here; an
// option with a file name, say, is the field `std::string journal;` and the row
// Valued("journal", "FILE", SetText<&ProgramOptions::journal>, TrLater("a file name"),
// TrLater("HELP")).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramVersion.h"

namespace kalvix {

// The most threads --jobs may ask for.
inline constexpr std::size_t kMostJobsAsked = KALVIX_MOST_JOBS;

// What the program options of a command line set for its run.
struct ProgramOptions {
    bool dryRun = false;       // print the renames, make none
    bool verbose = false;      // print each rename as it is made
    std::size_t jobs = 0;      // the threads to walk with; 0 when not given
    bool noWindow = false;     // an input/output error ends the run: no box, no window
    bool progress = false;     // a status line while the run goes, a summary line at its end
    std::string journal = {};  // the journal to record the run's renames in; none when empty
    std::string undo = {};     // the journal of a run to take back instead of a run

    bool operator==(const ProgramOptions&) const = default;
};

// What giving an option does.
enum class OptionKind {
    OfARun,   // sets a field of ProgramOptions; it needs OPTION1 OPTION2 DIRECTORY
    Undo,     // sets a field of ProgramOptions: an undo instead of a run, with no arguments
    Help,     // ends the reading: print the usage
    Version,  // ends the reading: print the version
};

struct ProgramOption {
    std::string_view name;       // without its two dashes
    char letter = 0;             // its one-letter form ("-h"), or none
    std::string_view valueName;  // "N", "FILE"; empty when it takes no value
    OptionKind kind = OptionKind::OfARun;
    // Sets the option from its value ("" for an option without one); false when the value
    // is not one it takes.
    bool (*set)(ProgramOptions& options, std::string_view value) = nullptr;
    // English, marked for translation (literals, so NUL-terminated); {0} stands for
    // kMostJobsAsked.
    std::string_view wants;  // what a refused value should have been
    std::string_view help;   // the --help text, one paragraph
};

// "--name", as the option is written. (Appended: GCC 12 warns falsely of "--" + string.)
inline std::string LongName(const ProgramOption& option) {
    return std::string("--").append(option.name);
}

// The rows, in the order --help lists them.
std::span<const ProgramOption> ProgramOptionRows();

// The rows a long option's name selects: the one it names whole, else every one it is a
// prefix of ("dry" selects dry-run). None for an empty name.
std::vector<const ProgramOption*> MatchOption(std::string_view name);

}  // namespace kalvix
