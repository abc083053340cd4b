// Names with letter case ignored, as Windows compares them.
#pragma once

#include <string>
#include <string_view>

namespace kalvix {

// Unicode's simple upper-case mapping of one code point.
char32_t SimpleUpperCase(char32_t codePoint);

// `name` with every character by its simple upper-case mapping: two names are the same
// name to Windows when these are equal. Bytes outside valid UTF-8 stay as they are.
std::string FoldCase(std::string_view name);

// The same, written into `buffer`, whose memory a walk reuses from name to name; the view
// holds until the buffer's next use.
std::string_view FoldCaseInto(std::string_view name, std::string& buffer);

}  // namespace kalvix
