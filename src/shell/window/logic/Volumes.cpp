/*
 * Holds the sorted volume list and finds the volume for a root or a path by linear search.
 * Building the list compares roots as exact strings, while IndexOfRoot goes through SamePath.
 */
#include "Volumes.h"

#include <algorithm>

#include "PathRules.h"

namespace kalvix {

std::string VolumeRowText(const Volume& volume) {
    if (volume.name.empty() || volume.name == volume.rootPath)
        return volume.rootPath;
    return volume.name + " (" + volume.rootPath + ")";
}

Volumes::Volumes(std::vector<Volume> volumes) : volumes_(std::move(volumes)) {
    std::erase_if(volumes_, [](const Volume& v) { return v.rootPath.empty(); });
    // Sorting puts equal roots side by side, as std::unique needs, and being stable it keeps the
    // first given in front: /mnt, /, /mnt becomes / and the earlier /mnt.
    std::stable_sort(volumes_.begin(), volumes_.end(),
                     [](const Volume& a, const Volume& b) { return a.rootPath < b.rootPath; });
    const auto last =
        std::unique(volumes_.begin(), volumes_.end(),
                    [](const Volume& a, const Volume& b) { return a.rootPath == b.rootPath; });
    volumes_.erase(last, volumes_.end());
}

std::optional<std::size_t> Volumes::IndexOfRoot(std::string_view root) const {
    for (std::size_t i = 0; i < volumes_.size(); ++i)
        if (SamePath(volumes_[i].rootPath, root))
            return i;
    return std::nullopt;
}

std::optional<std::size_t> Volumes::VolumeOf(std::string_view path) const {
    std::optional<std::size_t> best;
    // The longer root wins where volumes nest: with / and /mnt/data listed, /mnt/data/x yields the
    // second, 9 characters against 1.
    for (std::size_t i = 0; i < volumes_.size(); ++i)
        if (RootHoldsPath(volumes_[i].rootPath, path) &&
            (!best || volumes_[i].rootPath.size() > volumes_[*best].rootPath.size()))
            best = i;
    return best;
}

std::string Volumes::RootOf(std::string_view path) const {
    const std::optional<std::size_t> index = VolumeOf(path);
    return index ? volumes_[*index].rootPath : std::string(kFirstRoot);
}

}  // namespace kalvix
