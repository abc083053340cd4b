#include "WalkSteps.h"

namespace kalvix {

void TakenNames::Reset() {
    built_ = false;
    folded_ = {};
    renamed_.clear();
}

bool TakenNames::Holds(const std::string& folded, const Listing& listing) {
    if (!built_) {
        folded_.reserve(listing.Size());
        for (std::size_t i = 0; i < listing.Size(); ++i)
            if (!HasCyrillic(listing[i].name))
                folded_.insert(FoldCase(listing[i].name));
        renamed_.assign(listing.Size(), false);
        built_ = true;
    }
    if (folded_.contains(folded))
        return true;
    if (!HasCyrillic(folded))
        return false;
    for (std::size_t i = 0; i < listing.Size(); ++i)
        if (!renamed_[i] && HasCyrillic(listing[i].name) && FoldCase(listing[i].name) == folded)
            return true;
    return false;
}

void TakenNames::Renamed(std::size_t index, std::string folded) {
    renamed_[index] = true;
    folded_.insert(std::move(folded));
}

// A transliteration that is empty, "." or ".." names no entry of its own.
bool EntryRenamer::IsUsableName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

}  // namespace kalvix
