/*
 * Opens the rename journal before a command-line run walks anything, and settles it once the run
 * is over. StartJournal answers with a null writer both when there is nothing to record and when
 * the journal cannot be made, so its caller must look at `status` too: only the second case fills
 * it. FinishJournal takes that same null and does nothing.
 */
#include "CommandLineJournal.h"

#include <ctime>

#include "ErrorReport.h"
#include "PathRules.h"
#include "ProgramOptions.h"
#include "ProgramVersion.h"
#include "SystemErrors.h"
#include "Usage.h"

namespace kalvix {

std::unique_ptr<JournalWriter> StartJournal(const Invocation& invocation, const std::string& title,
                                            FileSystem& fileSystem, std::ostream& errors,
                                            std::optional<int>& status) {
    const std::string& path = invocation.options.journal;
    if (path.empty())
        return nullptr;
    // The journal names the directory by its full path, for an undo from anywhere; one that
    // names no path fails the run before it walks.
    const std::string top = ResolvePath(ParamStr(invocation.items, 3), StartDirectory(fileSystem));
    if (top.empty())
        return nullptr;
    const JournalHeader header{KALVIX_VERSION, JournalTime(std::time(nullptr)), top};
    SystemError error;
    std::unique_ptr<JournalWriter> journal = JournalWriter::Create(path, header, error);
    if (journal)
        return journal;
    // An existing file is told from other failures by the system's own error code; it alone gets
    // the usage error's wording and status.
    if (error.native == FileExistsError().native) {
        Invocation problem = invocation;
        problem.problem = UsageProblem::JournalExists;
        problem.offending = path;
        // The exact name gives one match, so front() is valid; renaming the row in the option
        // table without this literal would leave the vector empty.
        problem.option = MatchOption("journal").front();
        errors << UsageErrorText(title, problem);
        status = ExitStatus(RunOutcome::UsageError);
    } else {
        errors << title << ": " << PathForLine(path) << ": " << SystemErrorText(error) << '\n';
        status = ExitStatus(RunOutcome::InOutError);
    }
    return nullptr;
}

void FinishJournal(JournalWriter* journal, const std::string& title, RunReport& report,
                   std::ostream& errors) {
    if (journal == nullptr)
        return;
    if (const SystemError error = journal->Finish()) {
        errors << title << ": " << PathForLine(journal->Path()) << ": " << SystemErrorText(error)
               << '\n';
        report.Met(RunOutcome::InOutError);
    }
}

}  // namespace kalvix
