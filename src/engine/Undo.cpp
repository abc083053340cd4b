#include "Undo.h"

#include <unordered_map>

#include "PathRules.h"

namespace kalvix {
namespace {

std::string Join(std::string_view top, std::string_view relative, std::string_view name) {
    std::string path(top);
    if (!relative.empty()) {
        if (path.empty() || !IsPathSeparator(path.back()))
            path.push_back(kPathSeparator);
        // The journal joins names with "/"; a line writes the system's separator.
        for (const char c : relative)
            path.push_back(c == '/' ? kPathSeparator : c);
    }
    if (path.empty() || !IsPathSeparator(path.back()))
        path.push_back(kPathSeparator);
    path.append(name);
    return path;
}

// `name` in the directory `relative` (below the top; empty for the top itself).
std::string RelativePath(std::string_view relative, std::string_view name) {
    std::string path(relative);
    if (!path.empty())
        path.push_back('/');
    path.append(name);
    return path;
}

class Undo {
  public:
    Undo(const JournalContents& journal, std::unique_ptr<RestoreDirectory> top, UndoReport& report,
         bool dryRun)
        : journal_(journal), top_(std::move(top)), report_(report), dryRun_(dryRun) {
        for (std::size_t i = 0; i < journal_.records.size(); ++i) {
            const JournalRecord& record = journal_.records[i];
            renamedTo_.emplace(RelativePath(record.directory, record.to), i);
        }
    }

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
            directory_ = Open(record.directory, openError_);
        }
        error = openError_;
        return directory_.get();
    }

    // Opens the directory at `relative` as it was named when its records were written.
    // A directory on the way that the run renamed may be under its old name again: an
    // undo cut short took it back, and its entries are still to do. Which of the two
    // names holds it, its device and inode tell.
    std::unique_ptr<RestoreDirectory> Open(std::string_view relative, SystemError& error) {
        std::unique_ptr<RestoreDirectory> here;
        RestoreDirectory* at = top_.get();
        std::string prefix;
        error = {};
        while (!relative.empty()) {
            const std::size_t slash = relative.find('/');
            const std::string_view name = relative.substr(0, slash);
            relative =
                slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
            if (!prefix.empty())
                prefix.push_back('/');
            prefix.append(name);
            std::string_view open = name;
            if (const auto renamed = renamedTo_.find(prefix); renamed != renamedTo_.end()) {
                const JournalRecord& rename = journal_.records[renamed->second];
                EntryState state;
                if (!at->Look(name, state) &&
                    !(state.present && state.identity == rename.identity) &&
                    !at->Look(rename.from, state) && state.present &&
                    state.identity == rename.identity)
                    open = rename.from;
            }
            std::unique_ptr<RestoreDirectory> next = at->OpenSubdirectory(open, error);
            if (!next)
                return nullptr;
            here = std::move(next);
            at = here.get();
        }
        if (here)
            return here;
        return top_->OpenSubdirectory(".", error);
    }

    void Take(const JournalRecord& record) {
        // Refused when it was made: nothing to take back, and nothing under its new name
        // is a placeholder of its own.
        if (!record.made)
            return;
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
            if ((error = directory->Rename(record.to, record.from, now.directory)))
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
    std::unique_ptr<RestoreDirectory> top_;
    UndoReport& report_;
    bool dryRun_;
    std::unique_ptr<RestoreDirectory> directory_;
    std::string openPath_;
    SystemError openError_;
    // The records by the path, below the top, of the entry they renamed as it was then.
    std::unordered_map<std::string, std::size_t> renamedTo_;
};

}  // namespace

bool UndoJournal(const JournalContents& journal, RestoreFileSystem& fileSystem, UndoReport& report,
                 bool dryRun, SystemError& error) {
    std::unique_ptr<RestoreDirectory> top = fileSystem.OpenTop(journal.header.top, error);
    if (!top)
        return false;
    Undo(journal, std::move(top), report, dryRun).Run();
    return true;
}

}  // namespace kalvix
