// The texts of --help, --version and usage errors, and the exit statuses.
#pragma once

#include <string>
#include <string_view>

#include "CommandLine.h"

namespace kalvix {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;  // an input/output error with no window to show it
inline constexpr int kExitUsage = 2;
inline constexpr int kExitIncomplete = 3;  // complete, but some names kept their Russian letters

std::string UsageText(std::string_view title);
std::string VersionText(std::string_view title);

// The two lines of a usage error: what is wrong, then where to read more.
std::string UsageErrorText(std::string_view title, UsageProblem problem,
                           std::string_view offending);

// The warning for an argument after the third.
std::string IgnoredArgumentLine(std::string_view title, std::string_view argument);

}  // namespace kalvix
