// What the walk does at one entry, shared by the sequential walk and the parallel one so
// that both make the same decisions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "NameCase.h"
#include "RenameJournal.h"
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
//
// The set is a table of hashes that points at the names, which are folded again to be
// compared: a directory's names cost no memory of their own, and building the set
// allocates nothing once the walk has seen a directory as large.
class TakenNames {
  public:
    // Forgets the directory; the next Holds builds the set for the listing it is given.
    void Reset();
    // True when the name whose folded form is `folded` is taken in `listing`'s directory.
    bool Holds(std::string_view folded, const Listing& listing);
    // The entry at `index` of the listing now has the name whose folded form is `folded`.
    void Renamed(std::size_t index, std::string_view folded);

  private:
    // A name of the set: a Latin name of the listing, or the new name of a renamed entry.
    struct Slot {
        std::uint32_t hash;
        std::uint32_t place;  // 0 for none; else 1 + the entry, or kNewName | 1 + the rename
    };
    static constexpr std::uint32_t kNewName = 0x80000000;

    void Build(const Listing& listing);
    void Insert(std::size_t hash, std::uint32_t place);
    std::string_view NameAt(std::uint32_t place, const Listing& listing);

    bool built_ = false;
    std::vector<Slot> slots_;  // open addressing, a power of two, at most half full
    std::string newNames_;     // the folded new names, one after the other
    std::vector<std::size_t> newNameEnds_;
    std::vector<bool> renamed_;
    std::string folded_;  // a listed name, folded to be compared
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

// Renames entries of a listing to their Latin names, never over a name that is taken;
// with a journal, each rename is recorded before it is made.
class EntryRenamer {
  public:
    explicit EntryRenamer(RenameJournal* journal = nullptr) : journal_(journal) {}

    // Renames the entry `index` of `listing`, in `directory` (an OpenDirectory or a
    // DetachedDirectory, at `path` as the walk writes it), unless its Latin name is empty,
    // "." or ".." or taken. Returns the new name, valid until the next call, or an empty
    // view when the name stays; `error` then says why, or nothing when the name had no
    // Latin name of its own. Throws what the journal throws.
    template <class Directory>
    std::string_view Rename(Directory& directory, std::string_view path, const Listing& listing,
                            std::size_t index, TakenNames& taken, SystemError& error) {
        const std::string_view name = listing[index].name;
        const std::string_view newName = TransliterateInto(name, kNativeEncoding, newName_);
        error = {};
        if (!IsUsableName(newName))
            return {};
        const std::string_view folded = FoldCaseInto(newName, folded_);
        if (taken.Holds(folded, listing)) {
            error = NameTakenError();
            return {};
        }
        if (journal_ != nullptr) {
            EntryIdentity identity;
            if ((error = directory.IdentifyEntry(name, identity)))
                return {};
            journal_->Renaming(path, name, newName, identity);
        }
        if ((error = directory.Rename(name, newName)))
            return {};
        taken.Renamed(index, folded);
        return newName;
    }

  private:
    static bool IsUsableName(std::string_view name);

    RenameJournal* journal_;

    std::string newName_;
    std::string folded_;
};

}  // namespace kalvix
