// Finds and loads the module that holds the window.
#pragma once

#include <string>

#include "WindowModule.h"

namespace kalvix {

struct LoadedWindow {
    WindowEntry entry = nullptr;  // null when no module could be loaded
    std::string problem;          // why not, for a line on standard error
};

// Looks beside the executable (a build tree), then where an installation puts the module
// relative to it; never on the library search path. The module stays loaded.
LoadedWindow LoadWindow();

}  // namespace kalvix
