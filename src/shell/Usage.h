// The texts of --help and --version, and the exit statuses.
#pragma once

#include <string>
#include <string_view>

namespace kalvix {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;  // an input/output error with no window to show it
inline constexpr int kExitUsage = 2;

std::string UsageText(std::string_view title);
std::string VersionText(std::string_view title);

}  // namespace kalvix
