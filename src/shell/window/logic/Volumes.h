// The volumes the drive selector lists, and which of them holds a path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"

namespace kalvix {

// The text of a volume's row: its name with its root path, "Data (/mnt/data)", or the
// root path alone when the name says nothing more.
std::string VolumeRowText(const Volume& volume);

// The volumes of the system, taken once, in order of their root paths.
class Volumes {
  public:
    Volumes() = default;
    // Sorts by root path and keeps the first of volumes that share a root.
    explicit Volumes(std::vector<Volume> volumes);

    const std::vector<Volume>& List() const { return volumes_; }
    std::size_t Size() const { return volumes_.size(); }
    const Volume& operator[](std::size_t index) const { return volumes_[index]; }

    // The volume whose root path is `root`, as the system compares paths.
    std::optional<std::size_t> IndexOfRoot(std::string_view root) const;
    // The volume whose root is the longest leading part of `path`.
    std::optional<std::size_t> VolumeOf(std::string_view path) const;
    // The root path of VolumeOf(path); the first root ("/", "C:\") for a path that no
    // listed volume holds.
    std::string RootOf(std::string_view path) const;

  private:
    std::vector<Volume> volumes_;
};

}  // namespace kalvix
