// Takes a journaled run back: the records last to first, each only when the entry under
// its new name is the one renamed, never over an existing entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FileSystem.h"
#include "Journal.h"

namespace kalvix {

// An entry as the undo sees it under one name.
struct EntryState {
    bool present = false;
    EntryIdentity identity;
    // An empty file or directory of this user's, closed to others: what the two-step
    // rename makes under the name it takes, to rename over.
    bool placeholder = false;
    bool directory = false;
};

// A directory of the tree, opened for the undo.
class RestoreDirectory {
  public:
    virtual ~RestoreDirectory() = default;

    // The entry `name`, not following a link; absent without an error when there is none.
    virtual SystemError Look(std::string_view name, EntryState& out) = 0;
    // Renames within this directory as the walk does, never replacing an entry.
    virtual SystemError Rename(std::string_view from, std::string_view to) = 0;
    // Removes the name `name`: a file's (one of its names) or an empty directory's.
    virtual SystemError Remove(std::string_view name, bool directory) = 0;
    // Opens the subdirectory `name`, never through a link; null with the error when it
    // cannot be.
    virtual std::unique_ptr<RestoreDirectory> OpenSubdirectory(std::string_view name,
                                                               SystemError& error) = 0;
};

class RestoreFileSystem {
  public:
    virtual ~RestoreFileSystem() = default;

    // Opens the top, `path` with links followed, for the undo.
    virtual std::unique_ptr<RestoreDirectory> OpenTop(const std::string& path,
                                                      SystemError& error) = 0;
};

enum class UndoProblem {
    System,        // the system refused: `error`
    Gone,          // nothing under the new name, nor the entry under the old one
    Replaced,      // another entry under the new name, and the old name not the entry's
    OldNameTaken,  // the entry under the new name, and another under the old one
};

struct UndoFailure {
    UndoProblem problem;
    SystemError error;
};

enum class Mend {
    SecondName,   // the entry under both names: the new one removed
    Placeholder,  // an empty placeholder under the name the rename took: removed
};

// What the undo does, as it goes; paths are the top's path and the relative path joined.
class UndoReport {
  public:
    virtual ~UndoReport() = default;

    // The entry at `from` (its new name) is at `to`, its old name, again.
    virtual void Restored(std::string_view from, std::string_view to) = 0;
    // The entry at `path` is under its old name already: its rename was never made, or
    // was taken back by an undo before.
    virtual void AlreadyRestored(std::string_view path) = 0;
    virtual void Mended(std::string_view path, Mend mend) = 0;
    // The entry renamed to `path` stays there.
    virtual void NotRestored(std::string_view path, const UndoFailure& failure) = 0;
};

// Takes back the records of `journal`, last first; `dryRun` looks and reports and changes
// nothing. Returns false when the top could not be opened (`error`), having done nothing.
bool UndoJournal(const JournalContents& journal, RestoreFileSystem& fileSystem, UndoReport& report,
                 bool dryRun, SystemError& error);

}  // namespace kalvix
