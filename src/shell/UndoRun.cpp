/*
 * Takes back the run a journal records: the file is read whole, parsed, and handed to UndoJournal,
 * which reports each entry to an UndoLines. That object writes the lines and remembers whether an
 * entry failed, from which the exit status follows. A journal that cannot be read or parsed ends
 * the undo before UndoJournal is called.
 */
#include "UndoRun.h"

#include <cerrno>

#include "ErrorReport.h"
#include "InOutError.h"
#include "JournalFile.h"
#include "Messages.h"
#include "SystemErrors.h"
#include "Usage.h"

namespace kalvix {
namespace {

// The text of a journal that cannot be used, for the line that refuses it.
std::string RefusalText(const JournalContents& journal) {
    switch (journal.problem) {
        case JournalProblem::NotAJournal:
            return Tr("not a journal of this program");
        case JournalProblem::OtherVersion:
            return Filled(Tr("journal format version {0}, this program reads version {1}"),
                          {journal.found, std::to_string(kJournalVersion)});
        case JournalProblem::DamagedLine:
            return Filled(Tr("line {0} is damaged"), {std::to_string(journal.line)});
        case JournalProblem::None:
            // RunUndo asks only when there is a problem, so the empty text below is not shown.
            break;
    }
    return {};
}

// Turns the undo's reports into lines: steps go to `steps`, which may be null, and failures to
// `errors` in either case. It keeps references to the title and the streams, so they must outlive
// it.
class UndoLines final : public UndoReport {
  public:
    UndoLines(const std::string& title, std::ostream* steps, std::ostream& errors)
        : title_(title), steps_(steps), errors_(errors) {}

    void Restored(std::string_view from, std::string_view to) override {
        Step(PathForLine(from) + " -> " + PathForLine(to));
    }
    // Not a failure: an undo given again over entries already taken back can still end in
    // kExitSuccess.
    void AlreadyRestored(std::string_view path) override {
        Step(Filled(Tr("{0}: under its old name already"), {PathForLine(path)}));
    }
    void Mended(std::string_view path, Mend mend) override {
        Step(Filled(mend == Mend::SecondName ? Tr("{0}: removed, a second name of the entry")
                                             : Tr("{0}: removed, an empty placeholder of a rename"),
                    {PathForLine(path)}));
    }
    void NotRestored(std::string_view path, const UndoFailure& failure) override {
        // Stays set for the rest of the undo: one entry not restored is enough for
        // kExitIncomplete, however many others were.
        failed_ = true;
        // TRANSLATORS: the middle of "kalvix: PATH: not restored: REASON".
        errors_ << PassedOverLine(title_, path, Tr("not restored"), Reason(failure)) << '\n';
    }

    bool Failed() const { return failed_; }

  private:
    // Only a System problem reads failure.error; the others have a text of their own, and a taken
    // old name borrows the system's text for that error.
    static std::string Reason(const UndoFailure& failure) {
        switch (failure.problem) {
            case UndoProblem::Gone:
                return Tr("the entry renamed is gone");
            case UndoProblem::Replaced:
                return Tr("another entry has the name");
            case UndoProblem::OldNameTaken:
                return SystemErrorText(NameTakenError());
            case UndoProblem::System:
                break;
        }
        return SystemErrorText(failure.error);
    }

    void Step(const std::string& line) {
        if (steps_ != nullptr)
            *steps_ << line << '\n';
    }

    const std::string& title_;
    std::ostream* steps_;
    std::ostream& errors_;
    bool failed_ = false;
};

}  // namespace

int RunUndo(const UndoRequest& request, const std::string& title, RestoreFileSystem& fileSystem,
            std::ostream& steps, std::ostream& errors) {
    std::string text;
    // A SystemError that tests true is a failure; `text` is used only past this point.
    if (const SystemError error = ReadWholeFile(request.journal, text)) {
        errors << title << ": " << PathForLine(request.journal) << ": " << SystemErrorText(error)
               << '\n';
        return kExitRunFailed;
    }
    const JournalContents journal = ReadJournal(text);
    if (journal.problem != JournalProblem::None) {
        errors << Filled(Tr("{0}: {1}: {2}; nothing restored"),
                         {title, PathForLine(request.journal), RefusalText(journal)})
               << '\n';
        return kExitRunFailed;
    }
    // Returns before UndoJournal, so the journal's top directory plays no part when there is
    // nothing to take back.
    if (journal.records.empty())
        return kExitSuccess;  // the run renamed nothing
    // Without a dry or verbose undo the steps are dropped, and only failures are written.
    UndoLines lines(title, request.dryRun || request.verbose ? &steps : nullptr, errors);
    SystemError error;
    // False means the undo as a whole failed, with the cause in `error`, and gives status 1.
    // Entries that fail singly arrive through `lines` instead and give status 3, in a dry undo
    // too.
    if (!UndoJournal(journal, fileSystem, lines, request.dryRun, error)) {
        errors << ErrorLine(title, EInOutError(error.code, journal.header.top)) << '\n';
        return kExitRunFailed;
    }
    return lines.Failed() ? kExitIncomplete : kExitSuccess;
}

}  // namespace kalvix
