// The walk: renames the entries of a directory tree whose names hold Russian letters.
#pragma once

#include <string_view>

#include "FileSystem.h"
#include "WalkHost.h"

namespace kalvix {

inline constexpr std::string_view kStartCaption = "Start";

// Walks `path`, an absolute directory path with or without one trailing separator, as
// the host's options allow, and shows each entry on the host's Start button. Throws
// EInOutError when a directory cannot be entered; the button is then left as it was.
void ProcessDirectory(std::string_view path, WalkHost& host, FileSystem& fileSystem);

}  // namespace kalvix
