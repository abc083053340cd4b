// The file system of Linux and other POSIX systems.
#pragma once

#include <cstddef>
#include <optional>

#include "FileSystem.h"

namespace kalvix {

// Every directory is held by a descriptor: a subdirectory is opened relative to its
// parent's without following a link, and listed and renamed in through its own, so that
// a path that changes meanwhile, or grows past PATH_MAX, never leads elsewhere.
class PosixFileSystem final : public FileSystem {
  public:
    // The budget is what RLIMIT_NOFILE leaves, less a reserve for the rest of the program.
    PosixFileSystem() = default;
    // At most `descriptors` open directories hold a descriptor at once.
    explicit PosixFileSystem(std::size_t descriptors) : fixed_(descriptors) {}

    Opened Open(const std::string& path) override;
    SystemError CurrentDirectory(std::string& out) override;
    SystemError FindDirectory(const std::string& path) override;
    std::vector<Volume> Volumes() override;
    std::size_t DescriptorBudget() override;
    bool WalksOnThreads() override { return true; }

  private:
    std::optional<std::size_t> fixed_;
};

// Renames `from` to `to` in the directory at `directoryFd` as the walk does: never
// replacing an entry, by the checked two steps where the file system refuses the flag.
SystemError RenameWithoutReplacing(int directoryFd, std::string_view from, std::string_view to);

}  // namespace kalvix
