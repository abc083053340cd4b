// A file system that renames nothing: a walk over it makes every decision a real one
// would, and each rename it asks for is remembered instead of made, so that a directory
// "renamed" is entered under its new name as it would be.
#pragma once

#include "FileSystem.h"

namespace kalvix {

class DryRunFileSystem final : public FileSystem {
  public:
    explicit DryRunFileSystem(FileSystem& real) : real_(real) {}

    Opened Open(const std::string& path) override;
    SystemError CurrentDirectory(std::string& out) override { return real_.CurrentDirectory(out); }
    SystemError FindDirectory(const std::string& path) override {
        return real_.FindDirectory(path);
    }
    std::vector<Volume> Volumes() override { return real_.Volumes(); }
    std::size_t DescriptorBudget() override { return real_.DescriptorBudget(); }
    // One thread, so that its lines come in the walk's order.
    bool WalksOnThreads() override { return false; }

  private:
    FileSystem& real_;
};

}  // namespace kalvix
