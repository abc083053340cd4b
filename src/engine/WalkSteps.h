// What the walk does at one entry, shared by the sequential walk and the parallel one so
// that both make the same decisions.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "FileSystem.h"
#include "NameCase.h"
#include "SystemErrors.h"
#include "Transliteration.h"

namespace kalvix {

// The names of one directory with letter case ignored: a Latin name that differs from
// an entry only in case is taken, as it is on Windows, so that a disk written here never
// holds two names that Windows sees as one. Built when the directory's first rename is due.
//
// Only a name without Russian letters can be a Latin name in another case: the upper case
// of a Russian letter is a Russian capital, which no Latin name holds, so those names are
// left out. A few rare Cyrillic letters fold to Russian capitals (ᲀ to В); a Latin name
// with them is compared with every name the slow way.
class TakenNames {
  public:
    // A new set, not a cleared one: clearing costs the buckets of the largest directory
    // this one ever held, again for every directory after it.
    void Reset();
    // True when the name whose folded form is `folded` is taken in `listing`'s directory.
    bool Holds(const std::string& folded, const Listing& listing);
    // The entry at `index` of the listing now has the name whose folded form is `folded`.
    void Renamed(std::size_t index, std::string folded);

  private:
    bool built_ = false;
    std::unordered_set<std::string> folded_;
    std::vector<bool> renamed_;
};

// True when the entry is to be renamed, if its Latin name is free.
inline bool MayRename(const DirectoryEntry& entry, bool noRename) {
    return !(entry.CountsAsDirectory() && noRename) && HasCyrillic(entry.name);
}

// True when the entry, now called `name`, is to be entered.
inline bool MayEnter(const DirectoryEntry& entry, std::string_view name, bool noEnter) {
    return !noEnter && entry.kind == EntryKind::Directory && !name.empty() && name.front() != '.';
}

// True when the walk may enter the entry under one name or the other: a rename only ever
// makes a name begin with "." (Ь.d becomes .d), never the reverse.
inline bool MayEverEnter(const DirectoryEntry& entry) {
    return MayEnter(entry, entry.name, false);
}

// Renames entries of a listing to their Latin names, never over a name that is taken.
class EntryRenamer {
  public:
    // Renames the entry `index` of `listing`, in `directory` (an OpenDirectory or a
    // DetachedDirectory), unless its Latin name is empty, "." or ".." or taken. Returns the
    // new name, valid until the next call, or an empty view when the name stays; `error`
    // then says why, or nothing when the name had no Latin name of its own.
    template <class Directory>
    std::string_view Rename(Directory& directory, const Listing& listing, std::size_t index,
                            TakenNames& taken, SystemError& error) {
        const std::string_view name = listing[index].name;
        const std::string_view newName = TransliterateInto(name, kNativeEncoding, newName_);
        error = {};
        if (!IsUsableName(newName))
            return {};
        std::string folded = FoldCase(newName);
        error = taken.Holds(folded, listing) ? NameTakenError() : directory.Rename(name, newName);
        if (error)
            return {};
        taken.Renamed(index, std::move(folded));
        return newName;
    }

  private:
    static bool IsUsableName(std::string_view name);

    std::string newName_;
};

}  // namespace kalvix
