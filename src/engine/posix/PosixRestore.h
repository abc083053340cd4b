// The undo's way to the tree on Linux and other POSIX systems: every directory by a
// descriptor, each name below the top opened without following a link.
#pragma once

#include "Undo.h"

namespace kalvix {

class PosixRestoreFileSystem final : public RestoreFileSystem {
  public:
    ~PosixRestoreFileSystem() override;

    SystemError OpenTop(const std::string& path) override;
    std::unique_ptr<RestoreDirectory> Open(const std::string& relative,
                                           SystemError& error) override;

  private:
    int top_ = -1;
};

}  // namespace kalvix
