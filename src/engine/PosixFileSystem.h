// The file system of Linux and other POSIX systems.
#pragma once

#include "FileSystem.h"

namespace kalvix {

class PosixFileSystem final : public FileSystem {
  public:
    int MakeCurrent(const std::string& directory) override;
    void List(const std::string& directory, Listing& out) override;
    bool Rename(const std::string& from, const std::string& to) override;
};

}  // namespace kalvix
