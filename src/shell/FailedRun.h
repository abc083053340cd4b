// A command-line run that ended with an error, as the window takes it over: the window
// opens as the run left it and shows the error in its box. Nothing is walked again.
#pragma once

#include <exception>
#include <string>

#include "CommandLine.h"

namespace kalvix {

struct FailedRun {
    WalkOptions options;       // as the option arguments set them
    std::string directory;     // the full path of the directory selected; empty when none was
    bool started = false;      // the walk had begun: the run disabled the Start button
    std::exception_ptr error;  // what ended the run: EInOutError, or another error

    // The Start button's caption as the run left it: the directory that failed for an
    // input/output error of the walk, else "Start".
    std::string StartCaption() const;
};

}  // namespace kalvix
