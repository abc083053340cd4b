// Runs a real program to its end and collects what it printed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kalvix::testing {

struct ProcessResult {
    int status = -1;  // the exit status, or 128 plus the signal that ended it
    std::string out;
    std::string err;
};

// Changes to this process's environment: a variable given a value is set, one given
// no value is left out.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// Runs `command` (the program's path first) in `directory`, or in this process's own
// working directory when it is empty.
ProcessResult RunProcess(const std::vector<std::string>& command, const std::string& directory = {},
                         const EnvironmentChanges& changes = {});

}  // namespace kalvix::testing
