#include "Undo.h"

#include "PathRules.h"

namespace kalvix {
namespace {

std::string Join(std::string_view top, std::string_view relative, std::string_view name) {
    std::string path(top);
    if (!relative.empty()) {
        if (path.empty() || !IsPathSeparator(path.back()))
            path.push_back(kPathSeparator);
        path.append(relative);
    }
    if (path.empty() || !IsPathSeparator(path.back()))
        path.push_back(kPathSeparator);
    path.append(name);
    return path;
}

class Undo {
  public:
    Undo(const JournalContents& journal, RestoreFileSystem& fileSystem, UndoReport& report,
         bool dryRun)
        : journal_(journal), fileSystem_(fileSystem), report_(report), dryRun_(dryRun) {}

    void Run() {
        for (auto it = journal_.records.rbegin(); it != journal_.records.rend(); ++it)
            Take(*it);
    }

  private:
    // The record's directory, opened once for the records in a row that share it.
    RestoreDirectory* DirectoryOf(const JournalRecord& record, SystemError& error) {
        if (!directory_ || openPath_ != record.directory) {
            directory_.reset();
            openPath_ = record.directory;
            directory_ = fileSystem_.Open(record.directory, openError_);
        }
        error = openError_;
        return directory_.get();
    }

    void Take(const JournalRecord& record) {
        const std::string& top = journal_.header.top;
        const std::string from = Join(top, record.directory, record.to);
        const std::string to = Join(top, record.directory, record.from);
        SystemError error;
        RestoreDirectory* directory = DirectoryOf(record, error);
        if (directory == nullptr)
            return report_.NotRestored(from, {UndoProblem::System, error});
        EntryState now, before;
        if ((error = directory->Look(record.to, now)) ||
            (error = directory->Look(record.from, before)))
            return report_.NotRestored(from, {UndoProblem::System, error});
        const bool entryNew = now.present && now.identity == record.identity;
        const bool entryOld = before.present && before.identity == record.identity;
        if (entryNew && entryOld) {
            // A two-step rename cut short after the link, by the run or by an undo.
            if (!Remove(*directory, record.to, false, from))
                return;
            report_.Mended(from, Mend::SecondName);
            return report_.Restored(from, to);
        }
        if (entryOld) {
            // Never renamed, or taken back before; a placeholder may be left under the
            // new name by a two-step rename cut short.
            if (now.present && now.placeholder &&
                !Remove(*directory, record.to, now.directory, from))
                return;
            if (now.present && now.placeholder)
                report_.Mended(from, Mend::Placeholder);
            return report_.AlreadyRestored(to);
        }
        if (!entryNew)
            return report_.NotRestored(
                from, {now.present ? UndoProblem::Replaced : UndoProblem::Gone, {}});
        if (before.present) {
            // An undo's own two-step rename cut short leaves its placeholder there.
            if (!before.placeholder)
                return report_.NotRestored(from, {UndoProblem::OldNameTaken, {}});
            if (!Remove(*directory, record.from, before.directory, from))
                return;
            report_.Mended(to, Mend::Placeholder);
        }
        if (!dryRun_) {
            if ((error = directory->Rename(record.to, record.from)))
                return report_.NotRestored(from, {UndoProblem::System, error});
        }
        report_.Restored(from, to);
    }

    bool Remove(RestoreDirectory& directory, std::string_view name, bool isDirectory,
                const std::string& path) {
        if (dryRun_)
            return true;
        if (const SystemError error = directory.Remove(name, isDirectory)) {
            report_.NotRestored(path, {UndoProblem::System, error});
            return false;
        }
        return true;
    }

    const JournalContents& journal_;
    RestoreFileSystem& fileSystem_;
    UndoReport& report_;
    bool dryRun_;
    std::unique_ptr<RestoreDirectory> directory_;
    std::string openPath_;
    SystemError openError_;
};

}  // namespace

bool UndoJournal(const JournalContents& journal, RestoreFileSystem& fileSystem, UndoReport& report,
                 bool dryRun, SystemError& error) {
    if ((error = fileSystem.OpenTop(journal.header.top)))
        return false;
    Undo(journal, fileSystem, report, dryRun).Run();
    return true;
}

}  // namespace kalvix
