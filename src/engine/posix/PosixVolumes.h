// The mounted volumes of Linux as the drive selector lists them.
#pragma once

#include <vector>

#include "FileSystem.h"

namespace kalvix {

// The mounted file systems that answer and hold data, with their labels; the kernel's
// own trees (/proc, /sys, /dev and the like) left out.
std::vector<Volume> MountedVolumes();

}  // namespace kalvix
