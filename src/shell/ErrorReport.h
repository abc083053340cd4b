// What the application's default error handler shows.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kalvix {

// The executable's file name without its directory, cut at its first full stop, with
// every character after the first in lower case: "/usr/bin/kalvix" gives "kalvix".
std::string ApplicationTitle(std::string_view executablePath);

// `message` with a full stop appended when it is not empty and its last character
// has a code above that of the full stop.
std::string WithFullStop(std::string_view message);

// The text of the error box for an exception that reached the default handler.
std::string ErrorBoxText(const std::exception& error);

// The one line a run without a display writes for an error: "kalvix: PATH: TEXT".
std::string ErrorLine(std::string_view title, const std::exception& error);

}  // namespace kalvix
