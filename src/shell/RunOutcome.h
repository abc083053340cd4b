// How a command-line run ended, and the exit status that says it, for both platforms.
#pragma once

#include <algorithm>

namespace kalvix {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;  // an input/output error with no window to show it
inline constexpr int kExitUsage = 2;
inline constexpr int kExitIncomplete = 3;  // complete, but some names kept their Russian letters

// In order of weight: what a run meets is merged into its outcome, and the heavier stays.
enum class RunOutcome {
    Complete,    // every name that needed it was renamed
    PassedOver,  // complete, but some name kept its letters or some directory was not listed
    InOutError,  // ended by an input/output error, or output that could not be written
    UsageError,  // the command line was wrong: nothing was done
};

constexpr RunOutcome Merged(RunOutcome outcome, RunOutcome met) {
    return std::max(outcome, met);
}

constexpr int ExitStatus(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Complete:
            return kExitSuccess;
        case RunOutcome::PassedOver:
            return kExitIncomplete;
        case RunOutcome::InOutError:
            return kExitRunFailed;
        case RunOutcome::UsageError:
            return kExitUsage;
    }
    return kExitRunFailed;
}

}  // namespace kalvix
