// The file system of Linux and other POSIX systems.
#pragma once

#include <memory>

#include "FileSystem.h"

namespace kalvix {

// Renames go through a descriptor of the directory as it was listed, which spares the
// kernel a lookup of the whole path for each entry.
class PosixFileSystem final : public FileSystem {
  public:
    int MakeCurrent(const std::string& directory) override;
    void List(const std::string& directory, Listing& out) override;
    bool Rename(const Listing& listing, const std::string& from, const std::string& to) override;

  private:
    // Descriptors kept open for listings, at most one a level of a walk's descent; past
    // this many, deeper directories are renamed in by path, so that a deep tree cannot
    // exhaust the process's descriptors. Shared with the listings' handles, which may
    // outlive this object.
    static constexpr int kMaxOpenDirectories = 128;
    std::shared_ptr<int> openDirectories_ = std::make_shared<int>(0);
};

}  // namespace kalvix
