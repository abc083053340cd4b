// The file system of Windows, through the wide-character API, with names in UTF-8.
#pragma once

#include "FileSystem.h"

namespace kalvix {

// A directory is held by its path, as Windows enters, lists and renames by path. Reparse
// points (junctions, symbolic links) are never entered.
class Win32FileSystem final : public FileSystem {
  public:
    Opened Open(const std::string& path) override;
    SystemError CurrentDirectory(std::string& out) override;
    SystemError FindDirectory(const std::string& path) override;
    // Every logical drive, "C:\" and so on, with its label where it has a medium.
    std::vector<Volume> Volumes() override;
    // A directory holds no handle while it is not used.
    std::size_t DescriptorBudget() override { return std::size_t{1} << 20; }
};

}  // namespace kalvix
