// The texts of --help, --version and usage errors.
#pragma once

#include <string>
#include <string_view>

#include "CommandLine.h"
#include "RunOutcome.h"

namespace kalvix {

std::string UsageText(std::string_view title);
std::string VersionText(std::string_view title);

// The two lines of a usage error: what is wrong, then where to read more.
std::string UsageErrorText(std::string_view title, const Invocation& invocation);

// The warning for an argument after the third.
std::string IgnoredArgumentLine(std::string_view title, std::string_view argument);

}  // namespace kalvix
