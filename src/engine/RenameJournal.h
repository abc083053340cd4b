// What a walk tells a journal of the run: each rename, before it is made.
#pragma once

#include <span>
#include <string_view>

#include "FileSystem.h"

namespace kalvix {

struct PlannedRename {
    std::string_view from;
    std::string_view to;
    EntryIdentity identity;
};

class RenameJournal {
  public:
    virtual ~RenameJournal() = default;

    // The walk of the directory at `top`, written as the walk writes its paths, begins.
    virtual void Begin(std::string_view top) = 0;
    // The entry `from` of the directory at `directory` (below the top, as the walk writes
    // it) is about to become `to`. Throws EInOutError when the record cannot be written, so
    // that no rename is made that the journal does not hold. Safe from several threads.
    virtual void Renaming(std::string_view directory, std::string_view from, std::string_view to,
                          const EntryIdentity& identity) = 0;
    // The rename recorded was refused: an undo leaves whatever holds its new name alone.
    // A line that cannot be written fails the next record.
    virtual void Refused(std::string_view directory, std::string_view from, std::string_view to,
                         const EntryIdentity& identity) = 0;
    // The same for several renames in one directory, recorded at once.
    virtual void RenamingAll(std::string_view directory,
                             std::span<const PlannedRename> renames) = 0;
};

}  // namespace kalvix
