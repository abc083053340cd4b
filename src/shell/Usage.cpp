#include "Usage.h"

namespace kalvix {

std::string UsageText(std::string_view title) {
    const std::string t(title);
    return "Usage: " + t +
           " [OPTION1 OPTION2 DIRECTORY]\n"
           "Renames every file and directory in DIRECTORY whose name holds Russian letters\n"
           "to its Latin transliteration, never over an existing name.\n"
           "Without arguments, opens the window.\n"
           "\n"
           "OPTION1 addresses \"do not rename subdirectories\" if it holds r or R, else\n"
           "\"do not enter subdirectories\"; OPTION2 addresses \"do not enter subdirectories\"\n"
           "if it holds o or O, else \"do not rename subdirectories\". An option argument\n"
           "switches its option on when it holds '-', off otherwise.\n"
           "\n"
           "  " +
           t +
           " -r -o DIR   rename the files directly in DIR only\n"
           "  " +
           t +
           " r o DIR     rename files and directories throughout the tree\n"
           "  " +
           t +
           " -r o DIR    rename the files throughout the tree, no directory\n"
           "  " +
           t +
           " r -o DIR    rename the files and subdirectories directly in DIR\n"
           "\n"
           "  -h, --help     show this text\n"
           "      --version  show the version\n";
}

std::string VersionText(std::string_view title) {
    return std::string(title) + " " KALVIX_VERSION "\n";
}

}  // namespace kalvix
