#include "PosixErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "InOutError.h"
#include "ManualPage.h"

namespace kalvix {
namespace {

// The manual page's table of what an input/output error's line says: a row of errno
// names, separated by ", ", or "any other", then the text, separated by a tab.
std::vector<std::pair<std::string, std::string>> DocumentedTexts() {
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream page(testing::kManualPage);
    bool inTable = false;
    for (std::string line; std::getline(page, line);) {
        if (line == "Error\tTEXT") {
            inTable = true;
        } else if (inTable && line == ".TE") {
            break;
        } else if (const std::size_t tab = line.find('\t'); inTable && tab != std::string::npos) {
            rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
    }
    return rows;
}

// The errno values a row may name.
const std::pair<const char*, int> kErrnoNames[] = {
    {"ENOENT", ENOENT}, {"EMFILE", EMFILE},   {"ENFILE", ENFILE},
    {"EACCES", EACCES}, {"EPERM", EPERM},     {"ENOMEDIUM", ENOMEDIUM},
    {"EIO", EIO},       {"ENOTDIR", ENOTDIR}, {"ENAMETOOLONG", ENAMETOOLONG},
    {"ELOOP", ELOOP},   {"EBUSY", EBUSY},     {"ENOSPC", ENOSPC},
    {"EROFS", EROFS},   {"EEXIST", EEXIST},   {"ENOMEM", ENOMEM},
    {"EXDEV", EXDEV},   {"ESTALE", ESTALE},   {"ENODEV", ENODEV},
};

std::string TextOf(int errnoValue) {
    return InOutErrorMessage(SystemErrorCodeFromErrno(errnoValue));
}

// Each error's text is the one the manual page promises; every error it does not name
// gives the text of "any other".
TEST(PosixErrors, TheTextOfEachErrorIsTheDocumentedOne) {
    const auto rows = DocumentedTexts();
    ASSERT_GE(rows.size(), 2u) << "no table of errors in the manual page";
    std::set<int> named;
    std::string other;
    for (const auto& [names, text] : rows) {
        if (names == "any other") {
            other = text;
            continue;
        }
        std::istringstream split(names);
        for (std::string name; std::getline(split >> std::ws, name, ',');) {
            int value = 0;
            for (const auto& [known, number] : kErrnoNames)
                if (name == known)
                    value = number;
            ASSERT_NE(value, 0) << "the manual page names " << name;
            named.insert(value);
            EXPECT_EQ(TextOf(value), text) << name;
        }
    }
    ASSERT_FALSE(other.empty()) << "the table has no row for any other error";
    for (int value = 1; value < 200; ++value) {
        if (!named.contains(value)) {
            EXPECT_EQ(TextOf(value), other) << value;
        }
    }
}

}  // namespace
}  // namespace kalvix
