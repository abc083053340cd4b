// The walk: renames the entries of a directory tree whose names hold Russian letters.
#pragma once

#include <memory>
#include <string_view>

#include "FileSystem.h"
#include "WalkHost.h"

namespace kalvix {

inline constexpr std::string_view kStartCaption = "Start";

// Walks `top`, the directory at `path` (as the walk is to write it, with or without
// trailing separators), as the host's options allow, and shows each entry on the host's
// Start button. Throws EInOutError when a directory cannot be entered, or cannot be listed
// for want of descriptors or memory; the button is then left as it was.
void ProcessDirectory(std::unique_ptr<Directory> top, std::string_view path, WalkHost& host,
                      FileSystem& fileSystem, WalkReport* report = nullptr);

// The same walk over the directory at `path`, opened first.
void ProcessDirectory(std::string_view path, WalkHost& host, FileSystem& fileSystem,
                      WalkReport* report = nullptr);

// Opens the directory at `path`, with or without trailing separators, as the walk's top;
// throws EInOutError when it cannot be.
std::unique_ptr<Directory> OpenTop(std::string_view path, FileSystem& fileSystem);

}  // namespace kalvix
