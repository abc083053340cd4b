// The file system of Windows, through the wide-character API, with names in UTF-8.
#pragma once

#include <functional>
#include <string_view>

#include "FileSystem.h"

namespace kalvix {

// A directory is held by its handle: each subdirectory is opened relative to its parent's
// handle, listed through its own and its entries renamed through it, so that no path is
// looked up again once the top directory is open. Reparse points (junctions, symbolic
// links) are never entered and are renamed themselves, never what they point at.
class Win32FileSystem final : public FileSystem {
  public:
    Opened Open(const std::string& path) override;
    SystemError CurrentDirectory(std::string& out) override;
    SystemError FindDirectory(const std::string& path) override;
    // Every logical drive, "C:\" and so on, with its label where it has a medium.
    std::vector<Volume> Volumes() override;
    // Handles are no scarce resource: each open directory keeps its own, and the budget is
    // far beyond what a walk holds.
    std::size_t DescriptorBudget() override { return std::size_t{1} << 20; }
    bool WalksOnThreads() override { return true; }

    // For tests: called with a subdirectory's name just before the walk opens it, which
    // is after its parent's listing.
    std::function<void(std::string_view name)> beforeOpeningSubdirectory;
};

}  // namespace kalvix
