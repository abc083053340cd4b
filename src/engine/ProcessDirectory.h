// The walk: renames the entries of a directory tree whose names hold Russian letters.
#pragma once

#include <cstddef>
#include <string_view>

#include "FileSystem.h"
#include "WalkHost.h"

namespace kalvix {

inline constexpr std::string_view kStartCaption = "Start";

// What a run passes over and goes on past: a command-line run reports it, the window's
// own runs keep silent.
class WalkReport {
  public:
    virtual ~WalkReport() = default;

    // The entry at `path` keeps its Russian name: its rename failed.
    virtual void NotRenamed(std::string_view path, const SystemError& error) = 0;
    // The directory at `path` was entered but could not be listed whole.
    virtual void NotListed(std::string_view path, const SystemError& error) = 0;
    // The entry at `from` is at `to` now.
    virtual void Renamed(std::string_view /*from*/, std::string_view /*to*/) {}
    // `entries` more entries were examined, at `where`: an entry's path, or the directory
    // whose listing they were. Called from the walk's threads; it must cost next to nothing.
    virtual void Examined(std::string_view /*where*/, std::size_t /*entries*/) {}
};

// Walks `path`, an absolute directory path with or without one trailing separator, as
// the host's options allow, and shows each entry on the host's Start button. Throws
// EInOutError when a directory cannot be entered, or cannot be listed for want of
// descriptors or memory; the button is then left as it was.
void ProcessDirectory(std::string_view path, WalkHost& host, FileSystem& fileSystem,
                      WalkReport* report = nullptr);

}  // namespace kalvix
