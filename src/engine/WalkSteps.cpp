#include "WalkSteps.h"

#include <functional>

namespace kalvix {

namespace {

std::size_t HashOf(std::string_view folded) {
    return std::hash<std::string_view>()(folded);
}

}  // namespace

void TakenNames::Reset() {
    built_ = false;
}

// Every entry is a Latin name or is renamed at most once: the set never holds more names
// than the listing has entries.
void TakenNames::Build(const Listing& listing) {
    std::size_t size = 16;
    while (size < 2 * listing.Size())
        size *= 2;
    // Only as large as this directory needs: a table kept at the size of the largest one
    // would cost its clearing again at every directory.
    slots_.assign(size, Slot{0, 0});
    newNames_.clear();
    newNameEnds_.clear();
    renamed_.assign(listing.Size(), false);
    for (std::size_t i = 0; i < listing.Size(); ++i)
        if (!HasCyrillic(listing[i].name))
            Insert(HashOf(FoldCaseInto(listing[i].name, folded_)),
                   static_cast<std::uint32_t>(i + 1));
    built_ = true;
}

void TakenNames::Insert(std::size_t hash, std::uint32_t place) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].place != 0)
        i = (i + 1) & mask;
    slots_[i] = {static_cast<std::uint32_t>(hash), place};
}

std::string_view TakenNames::NameAt(std::uint32_t place, const Listing& listing) {
    if ((place & kNewName) == 0)
        return FoldCaseInto(listing[place - 1].name, folded_);
    const std::size_t rename = (place & ~kNewName) - 1;
    const std::size_t start = rename == 0 ? 0 : newNameEnds_[rename - 1];
    return std::string_view(newNames_).substr(start, newNameEnds_[rename] - start);
}

bool TakenNames::Holds(std::string_view folded, const Listing& listing) {
    if (!built_)
        Build(listing);
    const std::size_t hash = HashOf(folded);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i].place != 0; i = (i + 1) & mask)
        if (slots_[i].hash == static_cast<std::uint32_t>(hash) &&
            NameAt(slots_[i].place, listing) == folded)
            return true;
    if (!HasCyrillic(folded))
        return false;
    for (std::size_t i = 0; i < listing.Size(); ++i)
        if (!renamed_[i] && HasCyrillic(listing[i].name) &&
            FoldCaseInto(listing[i].name, folded_) == folded)
            return true;
    return false;
}

void TakenNames::Renamed(std::size_t index, std::string_view folded) {
    renamed_[index] = true;
    newNames_.append(folded);
    newNameEnds_.push_back(newNames_.size());
    Insert(HashOf(folded), kNewName | static_cast<std::uint32_t>(newNameEnds_.size()));
}

// A transliteration that is empty, "." or ".." names no entry of its own.
bool EntryRenamer::IsUsableName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

}  // namespace kalvix
