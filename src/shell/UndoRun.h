// `--undo FILE`: reads a journal and takes its run back, writing the lines of what it does.
#pragma once

#include <ostream>
#include <string>

#include "Undo.h"

namespace kalvix {

struct UndoRequest {
    std::string journal;  // the journal's path
    bool dryRun = false;  // say what would be done, do nothing
    bool verbose = false;
};

// Returns the exit status: kExitSuccess when everything was taken back (or was already),
// kExitIncomplete when something was not, kExitRunFailed when the journal cannot be read
// or used or its top opened: then nothing is changed. `steps` hears each step as a line
// for a dry or verbose undo; `errors` the lines of failures.
int RunUndo(const UndoRequest& request, const std::string& title, RestoreFileSystem& fileSystem,
            std::ostream& steps, std::ostream& errors);

}  // namespace kalvix
