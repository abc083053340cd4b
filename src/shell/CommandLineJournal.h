// The journal of a command-line run (--journal FILE), on both platforms.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "CommandLine.h"
#include "FileSystem.h"
#include "JournalWriter.h"
#include "RunReport.h"

namespace kalvix {

// The journal the run asked for, created before anything is walked; null when none was
// asked for, or, with the status to exit with and its line on `errors`, when it cannot
// be. An existing file is a usage error.
std::unique_ptr<JournalWriter> StartJournal(const Invocation& invocation, const std::string& title,
                                            FileSystem& fileSystem, std::ostream& errors,
                                            std::optional<int>& status);

// Brings what was recorded to the disk; when it cannot, says so on `errors` and ends the
// run with an input/output error.
void FinishJournal(JournalWriter* journal, const std::string& title, RunReport& report,
                   std::ostream& errors);

}  // namespace kalvix
