// The undo's way to the tree on Windows: every directory by a handle, each name below the
// top opened relative to its directory's handle without following a reparse point.
#pragma once

#include "Undo.h"

namespace kalvix {

class Win32RestoreFileSystem final : public RestoreFileSystem {
  public:
    std::unique_ptr<RestoreDirectory> OpenTop(const std::string& path, SystemError& error) override;
};

}  // namespace kalvix
