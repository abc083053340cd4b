/*
 * Decides and carries out what a walk does at an entry: whether its Latin name is free, the rename
 * itself, and the opening and closing of directories within a shared budget of descriptors.
 * Without a journal, each rename is checked against TakenNames and made as it comes. With one, the
 * first rename plans and records the whole directory, and later calls follow that plan until one
 * goes otherwise; Diverge then brings TakenNames up to date for the one by one path. TakenNames
 * and its plan index into one listing, so Reset must come before another. DirectoryChain is a
 * stack: Leave undoes the latest successful Enter.
 */
#include "WalkSteps.h"

#include <functional>

#include "InOutError.h"
#include "PathRules.h"

namespace kalvix {

namespace {

std::size_t HashOf(std::string_view folded) {
    return std::hash<std::string_view>()(folded);
}

}  // namespace

// Only the flags are dropped. The buffers keep their memory, and Build and Plan refill them before
// they are read.
void TakenNames::Reset() {
    built_ = false;
    plan_.made = false;
}

// Every entry is a Latin name or is renamed at most once: the set never holds more names
// than the listing has entries.
void TakenNames::Build(const Listing& listing) {
    // A power of two lets a mask replace the division, and twice the entries leaves empty slots,
    // without which a probe for a missing name would never end. A listing of 100 gets 256 slots,
    // as 128 is less than 200.
    std::size_t size = 16;
    while (size < 2 * listing.Size())
        size *= 2;
    // Only as large as this directory needs: a table kept at the size of the largest one
    // would cost its clearing again at every directory.
    slots_.assign(size, Slot{0, 0});
    newNames_.clear();
    newNameEnds_.clear();
    renamed_.assign(listing.Size(), false);
    // Places start at 1 because 0 marks an empty slot.
    for (std::size_t i = 0; i < listing.Size(); ++i)
        if (!HasCyrillic(listing[i].name))
            Insert(HashOf(FoldCaseInto(listing[i].name, folded_)),
                   static_cast<std::uint32_t>(i + 1));
    built_ = true;
}

// Probes onward from the hash's own slot to the first empty one. Equal names are not looked for,
// so two entries that fold alike simply take a slot each.
void TakenNames::Insert(std::size_t hash, std::uint32_t place) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].place != 0)
        i = (i + 1) & mask;
    slots_[i] = {static_cast<std::uint32_t>(hash), place};
}

// The view may lie in folded_, where the next fold overwrites it. For a new name the place counts
// renames: kNewName | 2 is the second, whose text runs from newNameEnds_[0] to newNameEnds_[1].
std::string_view TakenNames::NameAt(std::uint32_t place, const Listing& listing) {
    if ((place & kNewName) == 0)
        return FoldCaseInto(listing[place - 1].name, folded_);
    const std::size_t rename = (place & ~kNewName) - 1;
    const std::size_t start = rename == 0 ? 0 : newNameEnds_[rename - 1];
    return std::string_view(newNames_).substr(start, newNameEnds_[rename] - start);
}

// `folded` must not lie in this object's own folded_, which the comparisons here write to;
// EntryRenamer folds into a buffer of its own.
bool TakenNames::Holds(std::string_view folded, const Listing& listing) {
    if (!built_)
        Build(listing);
    const std::size_t hash = HashOf(folded);
    const std::size_t mask = slots_.size() - 1;
    // The stored hash is compared first, so a name is folded again only when it probably matches.
    for (std::size_t i = hash & mask; slots_[i].place != 0; i = (i + 1) & mask)
        if (slots_[i].hash == static_cast<std::uint32_t>(hash) &&
            NameAt(slots_[i].place, listing) == folded)
            return true;
    if (!HasCyrillic(folded))
        return false;
    // Names with Cyrillic letters are not in the table, so they are searched in the listing. A
    // renamed entry is passed over: its old name is free, and its new one was in the table search
    // above.
    for (std::size_t i = 0; i < listing.Size(); ++i)
        if (!renamed_[i] && HasCyrillic(listing[i].name) &&
            FoldCaseInto(listing[i].name, folded_) == folded)
            return true;
    return false;
}

// The set must be built first, by Holds or Prepare: Build sizes renamed_ and the slots used here,
// and would wipe whatever was added before it.
void TakenNames::Renamed(std::size_t index, std::string_view folded) {
    renamed_[index] = true;
    newNames_.append(folded);
    newNameEnds_.push_back(newNames_.size());
    // The size is read after the push, which makes it 1 + the index of this rename, as NameAt
    // expects.
    Insert(HashOf(folded), kNewName | static_cast<std::uint32_t>(newNameEnds_.size()));
}

std::string EntryPath(std::string_view path, std::string_view name) {
    std::string entry;
    entry.reserve(path.size() + 1 + name.size());
    entry.append(path);
    entry.push_back(kPathSeparator);
    entry.append(name);
    return entry;
}

std::string_view EntryRenamer::Rename(Directory& directory, std::string_view path,
                                      const Listing& listing, std::size_t index, TakenNames& taken,
                                      bool noRename) {
    // Without a journal the plan stays null, and each entry is decided by the steps after this
    // block.
    TakenNames::Plan* plan = journal_ != nullptr ? &taken.JournalPlan() : nullptr;
    if (plan != nullptr) {
        if (!plan->made)
            Plan(directory, path, listing, *plan, noRename);
        if (!plan->diverged && plan->outcomes[index] != TakenNames::Plan::Outcome::Alone)
            return RenameAsPlanned(directory, path, listing, index, taken, *plan);
        // An entry marked Alone has no record yet, so reaching it ends the plan for the rest of
        // the directory too.
        if (!plan->diverged)
            Diverge(listing, taken, *plan);
    }
    const std::string_view name = listing[index].name;
    const std::string_view newName = TransliterateInto(name, kNativeEncoding, newName_);
    if (!IsUsableName(newName))
        return {};
    // `folded` stays good until taken.Renamed below, since TakenNames folds into its own buffer.
    const std::string_view folded = FoldCaseInto(newName, folded_);
    SystemError error = taken.Holds(folded, listing) ? NameTakenError() : SystemError{};
    bool recorded = false;
    EntryIdentity identity;
    if (!error && plan != nullptr) {
        // RenamingAll has already recorded this very rename, so its identity is reused and no
        // second record is written. Any other rename is identified and recorded now, before it is
        // made.
        if (plan->outcomes[index] == TakenNames::Plan::Outcome::Rename &&
            plan->NewName(index) == newName) {
            identity = plan->identities[index];
        } else if (!(error = directory.IdentifyEntry(name, identity))) {
            journal_->Renaming(path, name, newName, identity);
        }
        recorded = !error;
    }
    if (!error)
        error = directory.Rename(name, newName, listing[index].kind);
    if (error) {
        // Only a rename that stands in the journal is taken back there; one stopped by a taken
        // name or a failed identification was never recorded here.
        if (recorded)
            journal_->Refused(path, name, newName, identity);
        if (report_ != nullptr)
            report_->NotDone({Operation::Rename, EntryPath(path, name), error});
        return {};
    }
    // Later entries of the directory must find this name taken.
    taken.Renamed(index, folded);
    if (report_ != nullptr)
        ReportRenamed(path, name, newName);
    return newName;
}

// Follows the plan without asking `taken`, since Plan has already settled the clashes between
// names. `taken` hears nothing of these renames until Diverge.
std::string_view EntryRenamer::RenameAsPlanned(Directory& directory, std::string_view path,
                                               const Listing& listing, std::size_t index,
                                               TakenNames& taken, TakenNames::Plan& plan) {
    using Outcome = TakenNames::Plan::Outcome;
    const std::string_view name = listing[index].name;
    const Outcome outcome = plan.outcomes[index];
    if (outcome == Outcome::None)
        return {};
    const std::string_view newName = plan.NewName(index);
    const SystemError error = outcome == Outcome::Rename
                                  ? directory.Rename(name, newName, listing[index].kind)
                                  : NameTakenError();
    if (error) {
        // The plan counted on this rename. If two entries have the same Latin name and the first
        // fails, the second was planned as Taken though the name may now be free, so the rest must
        // be decided anew.
        if (outcome == Outcome::Rename) {
            journal_->Refused(path, name, newName, plan.identities[index]);
            Diverge(listing, taken, plan);
        }
        if (report_ != nullptr)
            report_->NotDone({Operation::Rename, EntryPath(path, name), error});
        return {};
    }
    // Diverge passes on just the entries marked here.
    plan.done[index] = true;
    if (report_ != nullptr)
        ReportRenamed(path, name, newName);
    return newName;
}

// Prepare comes before the loop because Renamed needs a built set. The names added are those
// already given on disk, not those merely planned.
void EntryRenamer::Diverge(const Listing& listing, TakenNames& taken, TakenNames::Plan& plan) {
    plan.diverged = true;
    taken.Prepare(listing);
    for (std::size_t i = 0; i < listing.Size(); ++i)
        if (plan.done[i])
            taken.Renamed(i, FoldCaseInto(plan.NewName(i), folded_));
}

// Plays through the directory in listing order as if every rename will succeed, then gathers the
// identities and records all the planned renames in one call.
void EntryRenamer::Plan(Directory& directory, std::string_view path, const Listing& listing,
                        TakenNames::Plan& plan, bool noRename) {
    using Outcome = TakenNames::Plan::Outcome;
    plan.made = true;
    plan.diverged = false;
    plan.outcomes.assign(listing.Size(), Outcome::None);
    plan.done.assign(listing.Size(), false);
    plan.identities.resize(listing.Size());
    plan.ends.clear();
    plan.names.clear();
    // A set apart from the caller's `taken`, because it holds names that are planned and may never
    // come to be.
    planTaken_.Reset();
    plannedAt_.clear();
    for (std::size_t i = 0; i < listing.Size(); ++i) {
        const DirectoryEntry entry = listing[i];
        if (MayRename(entry, noRename)) {
            const std::string_view newName =
                TransliterateInto(entry.name, kNativeEncoding, newName_);
            if (IsUsableName(newName)) {
                const std::string_view folded = FoldCaseInto(newName, folded_);
                if (planTaken_.Holds(folded, listing)) {
                    // Either an entry has the name or an earlier one in the listing was planned to
                    // get it.
                    plan.outcomes[i] = Outcome::Taken;
                } else {
                    planTaken_.Renamed(i, folded);
                    plan.outcomes[i] = Outcome::Rename;
                    plan.names.append(newName);
                    plannedAt_.push_back(i);
                }
            }
        }
        // Every entry adds an end, even with no planned name, so that NewName can take its start
        // from the entry before. Planned names "", "ab" and "c" give the ends 0, 2 and 3, and
        // NewName(2) is the text from 2 to 3.
        plan.ends.push_back(static_cast<std::uint32_t>(plan.names.size()));
    }
    // A second loop, because plan.names has stopped growing by now: an append could move the text
    // from under the views that NewName returns.
    planned_.clear();
    for (const std::size_t i : plannedAt_) {
        const DirectoryEntry entry = listing[i];
        EntryIdentity identity;
        // A file's inode is the listing's, on the directory's device: no call. A directory
        // is asked, as it may be a mount point or a volume of its own.
        if (entry.inode != 0 && !entry.CountsAsDirectory())
            identity = {directory.Identity().device, entry.inode};
        else if (directory.IdentifyEntry(entry.name, identity)) {
            // Not recorded now: its rename records itself when it comes, or fails as this did.
            plan.outcomes[i] = Outcome::Alone;
            // The planned name stays in plan.names, as cutting it out would shift the bounds of
            // those after it.
            continue;
        }
        plan.identities[i] = identity;
        planned_.push_back({entry.name, plan.NewName(i), identity});
    }
    if (!planned_.empty())
        journal_->RenamingAll(path, planned_);
}

// The paths are made in buffers kept from rename to rename: a run makes two for every one.
void EntryRenamer::ReportRenamed(std::string_view path, std::string_view name,
                                 std::string_view newName) {
    // Needs a report; both callers check for one.
    for (auto [buffer, entry] : {std::pair{&fromPath_, name}, std::pair{&toPath_, newName}}) {
        buffer->assign(path);
        buffer->push_back(kPathSeparator);
        buffer->append(entry);
    }
    report_->Renamed(fromPath_, toPath_);
}

// A transliteration that is empty, "." or ".." names no entry of its own.
bool EntryRenamer::IsUsableName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

void ListingFailed(const SystemError& error, std::string_view path, WalkReport* report) {
    // The walk writes the root as an empty path, which DirectoryPath turns into a name that can be
    // shown.
    if (error.shortage)
        throw EInOutError({Operation::List, DirectoryPath(path), error});
    if (report != nullptr)
        report->NotDone({Operation::List, DirectoryPath(path), error});
}

void EnteringFailed(const SystemError& error, std::string path) {
    throw EInOutError({Operation::Enter, std::move(path), error});
}

// `first` must outlive its link, which holds only a pointer. An identity equal to the default
// means none is known, so it is not entered in open_, where unrelated directories would seem the
// same.
void DirectoryChain::Start(Directory& first, bool owned) {
    const DirectoryIdentity identity = first.Identity();
    links_.push_back({&first, nullptr, {}, identity, owned, false});
    if (identity != DirectoryIdentity{})
        open_.insert(identity);
}

bool DirectoryChain::Enter(std::string_view name, SystemError& error) {
    const bool owned = budget_.Take();
    Link& parent = links_.back();
    Opened opened = parent.directory->OpenSubdirectory(name);
    error = opened.error;
    const DirectoryIdentity identity =
        opened.directory ? opened.directory->Identity() : DirectoryIdentity{};
    // A directory of the chain met again inside itself (a bind mount) would lead round
    // and round.
    if (!opened.directory || (identity != DirectoryIdentity{} && open_.contains(identity))) {
        if (owned)
            budget_.Give();
        return false;
    }
    // The first keeps its descriptor, from which the others can always be found again.
    const bool gaveUp = !owned && links_.size() > 1;
    // The descriptor goes only now, as the subdirectory was opened through it. With an empty
    // budget, entering a and then b leaves the first directory and b holding one, while a waits
    // without.
    if (gaveUp)
        parent.directory->GiveUpDescriptor();
    // `parent` refers into links_, so it must not be used after the push below, which may move the
    // links.
    parent.gaveUp = gaveUp;
    Directory* directory = opened.directory.get();
    links_.push_back(
        {directory, std::move(opened.directory), std::string(name), identity, owned, false});
    if (identity != DirectoryIdentity{})
        open_.insert(identity);
    return true;
}

// On success the descriptor taken stays with the opened directory. Whoever walks it must give it
// back, as a chain does when started with `owned` true.
Opened DirectoryChain::OpenApart(std::string_view name, bool& noneFree) {
    noneFree = !budget_.Take();
    if (noneFree)
        return {};
    Opened opened = links_.back().directory->OpenSubdirectory(name);
    if (!opened.directory)
        budget_.Give();
    return opened;
}

SystemError DirectoryChain::Leave() {
    Link& link = links_.back();
    SystemError error;
    if (links_.size() > 1) {
        Link& parent = links_[links_.size() - 2];
        if (parent.gaveUp) {
            // Goes through the "..” of the innermost directory, which must therefore still be
            // open; the link is removed only at the end.
            error = parent.directory->TakeBack(*link.directory, "..");
            parent.gaveUp = false;
            if (error)
                error = FindAgain(links_.size() - 2);
        }
    }
    if (link.owned)
        budget_.Give();
    // Start or Enter inserted this identity, so find succeeds; erasing by iterator removes that
    // one entry.
    if (link.identity != DirectoryIdentity{})
        open_.erase(open_.find(link.identity));
    links_.pop_back();
    return error;
}

// Opens the directory at `index` again, and each one before it that gave up its
// descriptor, name by name from the nearest that holds one; each gives up its own again
// once the next is open.
SystemError DirectoryChain::FindAgain(std::size_t index) {
    // `index` is at least 1, because the first link never gives up its descriptor. If link 0 holds
    // one and links 1 and 2 do not, finding 2 starts at base 1: link 1 is opened from 0, link 2
    // from 1, and then link 1 gives up its own again.
    std::size_t base = index;
    while (base > 0 && links_[base - 1].gaveUp)
        --base;
    // links_[base - 1] holds its descriptor; the first link always does.
    for (std::size_t i = base; i <= index; ++i) {
        if (const SystemError error =
                links_[i].directory->TakeBack(*links_[i - 1].directory, links_[i].name))
            return error;
        // The link at base - 1 is left alone, as it held its descriptor all along.
        if (i - 1 >= base && links_[i - 1].gaveUp)
            links_[i - 1].directory->GiveUpDescriptor();
    }
    return {};
}

// Unlike Leave, this takes no descriptor back for the parents, since they are closed next; so
// nothing here can report an error.
void DirectoryChain::Clear() {
    while (!links_.empty()) {
        if (links_.back().owned)
            budget_.Give();
        links_.pop_back();
    }
    open_.clear();
}

}  // namespace kalvix
