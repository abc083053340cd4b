// What the walk does at one entry, shared by the sequential walk and the parallel one so
// that both make the same decisions.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "FileSystem.h"
#include "NameCase.h"
#include "SystemErrors.h"
#include "Transliteration.h"
#include "WalkHost.h"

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

    // Builds the set for `listing` now, if it is not built.
    void Prepare(const Listing& listing) {
        if (!built_)
            Build(listing);
    }

    // Of a journaled run: what the walk will do at each entry of the directory, decided and
    // recorded at its first rename, and followed while every rename goes as planned.
    struct Plan {
        enum class Outcome : std::uint8_t {
            None,    // no rename: not one to make, or no Latin name of its own
            Rename,  // to the name planned, recorded
            Taken,   // its Latin name is taken
            Alone,   // to be decided and recorded when it comes
        };
        bool made = false;
        bool diverged = false;  // a rename failed: the rest is decided as it comes
        std::vector<Outcome> outcomes;
        std::vector<std::uint32_t> ends;        // of each entry's planned name in `names`
        std::vector<bool> done;                 // renamed as planned
        std::vector<EntryIdentity> identities;  // of the entries recorded
        std::string names;

        std::string_view NewName(std::size_t index) const {
            const std::uint32_t begin = index == 0 ? 0 : ends[index - 1];
            return std::string_view(names).substr(begin, ends[index] - begin);
        }
    };
    Plan& JournalPlan() { return plan_; }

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
    Plan plan_;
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

// `name` in the directory at `path` (no trailing separator; empty for the root), as the
// walk writes an entry's path.
std::string EntryPath(std::string_view path, std::string_view name);

// Renames entries of a listing to their Latin names, never over a name that is taken, and
// tells the report what became of each.
class EntryRenamer {
  public:
    explicit EntryRenamer(WalkReport* report)
        : report_(report), journal_(report != nullptr ? report->Journal() : nullptr) {}

    // Renames the entry `index` of `listing`, in `directory` at `path`, unless its Latin
    // name is empty, "." or ".." or taken; `noRename` is the walk's option, which says what
    // else of the directory it renames.
    //
    // With a journal, the directory's renames are planned at its first and recorded in one
    // write; a rename that goes otherwise than planned (an earlier one failed, and left a
    // name free) is recorded on its own before it is made. Returns the new name, valid until the
    // next call, or an empty view when the name stays. With a journal, the rename is recorded
    // before it is made; throws what the journal throws.
    std::string_view Rename(Directory& directory, std::string_view path, const Listing& listing,
                            std::size_t index, TakenNames& taken, bool noRename);

  private:
    static bool IsUsableName(std::string_view name);
    void Plan(Directory& directory, std::string_view path, const Listing& listing,
              TakenNames::Plan& plan, bool noRename);
    std::string_view RenameAsPlanned(Directory& directory, std::string_view path,
                                     const Listing& listing, std::size_t index, TakenNames& taken,
                                     TakenNames::Plan& plan);
    // Tells the report that `name` in the directory at `path` is `newName` now.
    void ReportRenamed(std::string_view path, std::string_view name, std::string_view newName);
    // Leaves the plan: `taken` learns the renames made so far.
    void Diverge(const Listing& listing, TakenNames& taken, TakenNames::Plan& plan);

    WalkReport* report_;
    RenameJournal* journal_;
    TakenNames planTaken_;
    std::vector<std::size_t> plannedAt_;
    std::vector<PlannedRename> planned_;
    std::string newName_;
    std::string folded_;
    std::string fromPath_;
    std::string toPath_;
};

// A directory at `path` that was entered but could not be listed whole: an input/output
// error when the system is short of descriptors or memory, which says nothing about the
// directory; else the report hears of it and the walk goes on.
void ListingFailed(const SystemError& error, std::string_view path, WalkReport* report);

// Throws the input/output error of a directory at `path` that cannot be entered.
[[noreturn]] void EnteringFailed(const SystemError& error, std::string path);

// The descriptors the walk's directories may hold beyond the first of each thread's
// chain, shared by the threads.
class Budget {
  public:
    explicit Budget(std::size_t free) : free_(static_cast<std::ptrdiff_t>(free)) {}

    bool Take() { return TakeAbove(0); }
    // While nothing is taken.
    void Reset(std::size_t free) {
        free_.store(static_cast<std::ptrdiff_t>(free), std::memory_order_relaxed);
    }
    // Takes one when more than `reserve` are free.
    bool TakeAbove(std::size_t reserve) {
        const auto least = static_cast<std::ptrdiff_t>(reserve);
        std::ptrdiff_t free = free_.load(std::memory_order_relaxed);
        while (free > least)
            if (free_.compare_exchange_weak(free, free - 1, std::memory_order_acq_rel))
                return true;
        return false;
    }
    void Give() { free_.fetch_add(1, std::memory_order_acq_rel); }

  private:
    std::atomic<std::ptrdiff_t> free_;
};

// The directories one thread of a walk holds open, from the first it was given to the
// innermost. A subdirectory holds a descriptor of the budget's when one is free; else the
// directory it is in gives up its own meanwhile (the first never does) and takes it back
// when the subdirectory is closed: through its "..", or, when it was moved away meanwhile,
// by name from the nearest directory of the chain that still holds one.
class DirectoryChain {
  public:
    explicit DirectoryChain(Budget& budget) : budget_(budget) {}
    ~DirectoryChain() { Clear(); }
    DirectoryChain(const DirectoryChain&) = delete;
    DirectoryChain& operator=(const DirectoryChain&) = delete;

    // Begins the chain at `first`, which it borrows; `owned` when it holds a descriptor of
    // the budget's, which goes back with it.
    void Start(Directory& first, bool owned);
    // Opens the subdirectory `name` of the innermost directory, which it then is. False,
    // with the error or none, when it cannot be entered: a link by now, a directory that
    // holds the tree, or one that is open in the chain already.
    bool Enter(std::string_view name, SystemError& error);
    // Opens the subdirectory `name` of the innermost directory with a descriptor of the
    // budget's, to be walked apart; neither directory nor error when none is free.
    Opened OpenApart(std::string_view name, bool& noneFree);
    // Closes the innermost directory; an error when the one it is in cannot be had again.
    SystemError Leave();
    // Closes every directory, innermost first.
    void Clear();

    Directory& Innermost() { return *links_.back().directory; }
    bool Empty() const { return links_.empty(); }
    std::size_t Depth() const { return links_.size(); }

  private:
    struct Link {
        Directory* directory;
        std::unique_ptr<Directory> own;  // all but the first
        std::string name;                // in the directory before it
        DirectoryIdentity identity;
        bool owned;   // holds a descriptor of the budget's
        bool gaveUp;  // its descriptor, to the directory after it
    };

    SystemError FindAgain(std::size_t index);

    Budget& budget_;
    std::vector<Link> links_;
    struct IdentityHash {
        std::size_t operator()(const DirectoryIdentity& identity) const {
            return std::hash<std::uint64_t>()(identity.inode ^ (identity.device << 1));
        }
    };
    // Of the directories open in the chain; a file system that knows none gives none.
    std::unordered_multiset<DirectoryIdentity, IdentityHash> open_;
};

}  // namespace kalvix
