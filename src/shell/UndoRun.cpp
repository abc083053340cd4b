#include "UndoRun.h"

#include <cerrno>

#include "ErrorReport.h"
#include "InOutError.h"
#include "JournalFile.h"
#include "SystemErrors.h"
#include "Usage.h"

namespace kalvix {
namespace {

// The text of a journal that cannot be used, for the line that refuses it.
std::string RefusalText(const JournalContents& journal) {
    switch (journal.problem) {
        case JournalProblem::NotAJournal:
            return "not a journal of this program";
        case JournalProblem::OtherVersion:
            return "journal format version " + journal.found + ", this program reads version " +
                   std::to_string(kJournalVersion);
        case JournalProblem::DamagedLine:
            return "line " + std::to_string(journal.line) + " is damaged";
        case JournalProblem::None:
            break;
    }
    return {};
}

class UndoLines final : public UndoReport {
  public:
    UndoLines(const std::string& title, std::ostream* steps, std::ostream& errors)
        : title_(title), steps_(steps), errors_(errors) {}

    void Restored(std::string_view from, std::string_view to) override {
        Step(PathForLine(from) + " -> " + PathForLine(to));
    }
    void AlreadyRestored(std::string_view path) override {
        Step(PathForLine(path) + ": under its old name already");
    }
    void Mended(std::string_view path, Mend mend) override {
        Step(PathForLine(path) + (mend == Mend::SecondName
                                      ? ": removed, a second name of the entry"
                                      : ": removed, an empty placeholder of a rename"));
    }
    void NotRestored(std::string_view path, const UndoFailure& failure) override {
        failed_ = true;
        errors_ << PassedOverLine(title_, path, "not restored", Reason(failure)) << '\n';
    }

    bool Failed() const { return failed_; }

  private:
    static std::string Reason(const UndoFailure& failure) {
        switch (failure.problem) {
            case UndoProblem::Gone:
                return "the entry renamed is gone";
            case UndoProblem::Replaced:
                return "another entry has the name";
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
    if (const SystemError error = ReadWholeFile(request.journal, text)) {
        errors << title << ": " << PathForLine(request.journal) << ": " << SystemErrorText(error)
               << '\n';
        return kExitRunFailed;
    }
    const JournalContents journal = ReadJournal(text);
    if (journal.problem != JournalProblem::None) {
        errors << title << ": " << PathForLine(request.journal) << ": " << RefusalText(journal)
               << "; nothing restored\n";
        return kExitRunFailed;
    }
    if (journal.records.empty())
        return kExitSuccess;  // the run renamed nothing
    UndoLines lines(title, request.dryRun || request.verbose ? &steps : nullptr, errors);
    SystemError error;
    if (!UndoJournal(journal, fileSystem, lines, request.dryRun, error)) {
        errors << ErrorLine(title, EInOutError(error.code, journal.header.top)) << '\n';
        return kExitRunFailed;
    }
    return lines.Failed() ? kExitIncomplete : kExitSuccess;
}

}  // namespace kalvix
