/*
 * Turns an error code into a message by scanning a small fixed table, and builds a generic text
 * around the number for a code the table lacks.
 */
#include "InOutError.h"

#include <string_view>

namespace kalvix {
namespace {

struct CodeText {
    int code;
    std::string_view text;
};

constexpr CodeText kTexts[] = {
    {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
    {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
    {106, "Invalid numeric input"},
};

}  // namespace

std::string InOutErrorMessage(int code) {
    for (const CodeText& entry : kTexts)
        if (entry.code == code)
            return std::string(entry.text);
    // Code 32, for one, gives "I/O error 32".
    return "I/O error " + std::to_string(code);
}

}  // namespace kalvix
