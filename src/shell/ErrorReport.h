// What the application's default error handler shows, and the lines a command-line run
// writes to standard error.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kalvix {

// The executable's file name without its directory, cut at its first full stop, with
// every character after the first in lower case: "/usr/bin/kalvix" gives "kalvix".
std::string ApplicationTitle(std::string_view executablePath);

// The program's name as a message line holds it: ApplicationTitle's, written as a path is
// (one line, no control reaching the terminal), and "kalvix" when the path gives none.
std::string TitleForLine(std::string_view executablePath);

// `message` with a full stop appended when it is not empty and its last character
// has a code above that of the full stop.
std::string WithFullStop(std::string_view message);

// The text of the error box for an exception that reached the default handler.
std::string ErrorBoxText(const std::exception& error);

// `path` as a message line holds it: as it is, unless it holds control characters or
// bytes that are not valid UTF-8; then in the shell's $'...' form, so that the line stays
// one line and nothing in it reaches the terminal as a command.
std::string PathForLine(std::string_view path);

// An argument named in a message: 'B', or $'...' as for a path.
std::string QuotedArgument(std::string_view argument);

// The one line a command-line run writes for an error: "kalvix: PATH: TEXT", the error
// box's text. On Linux a text that is a bare code gets the system's words:
// "I/O error 267 (Not a directory).".
std::string ErrorLine(std::string_view title, const std::exception& error);

// "kalvix: PATH: WHAT: REASON", for a name passed over ("not renamed", "not listed").
std::string PassedOverLine(std::string_view title, std::string_view path, std::string_view what,
                           std::string_view reason);

}  // namespace kalvix
