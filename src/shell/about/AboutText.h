// The text of the about box.
#pragma once

#include <string_view>

namespace kalvix {

// What the program is for, its terms of use and where to report problems: UTF-8 here
// (a Windows build converts it to code page 1251), lines separated by CR LF, no line
// break after the last line. The spaces inside lines are part of the text.
extern const std::string_view kAboutText;

}  // namespace kalvix
