// The undo's way to the tree on Linux and other POSIX systems: every directory by a
// descriptor, each name below the top opened without following a link.
#pragma once

#include "Undo.h"

namespace kalvix {

class PosixRestoreFileSystem final : public RestoreFileSystem {
  public:
    std::unique_ptr<RestoreDirectory> OpenTop(const std::string& path, SystemError& error) override;
};

}  // namespace kalvix
