// What the directory list needs of the system: the process's current directory, and
// the directories it can list.
#pragma once

#include <string>

#include "FileSystem.h"

namespace kalvix {

class DirectoryAccess {
  public:
    virtual ~DirectoryAccess() = default;

    // Makes `directory` current. Returns 0, or the Windows system error code.
    virtual int MakeCurrent(const std::string& directory) = 0;
    // Sets `out` to the current directory as the system reports it. Returns 0 or a code.
    virtual int CurrentDirectory(std::string& out) = 0;
    // True when `path` names an existing directory (through links).
    virtual bool IsDirectory(const std::string& path) = 0;
    // Every entry of `directory`, as the file system lists it.
    virtual void List(const std::string& directory, Listing& out) = 0;
};

// The current directory from the process, entering and listing through `fileSystem`.
class PosixDirectoryAccess final : public DirectoryAccess {
  public:
    explicit PosixDirectoryAccess(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

    int MakeCurrent(const std::string& directory) override;
    int CurrentDirectory(std::string& out) override;
    bool IsDirectory(const std::string& path) override;
    void List(const std::string& directory, Listing& out) override;

  private:
    FileSystem& fileSystem_;
};

}  // namespace kalvix
