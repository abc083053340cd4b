// The walk of a command-line run on several threads.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "FileSystem.h"
#include "ProcessDirectory.h"
#include "WalkHost.h"

namespace kalvix {

enum class WalkMode { Sequential, Parallel };

// The threads a run over `top` walks with when not told: on a local file system the cores
// this process may run on, at most 8, past which the walk gains no more; on a network or
// FUSE file system (Directory::Remote), whose cost is waiting, not work, 16.
std::size_t DefaultJobs(Directory& top);

// Walks `path` as ProcessDirectory does, on up to `jobs` threads (0 for DefaultJobs), to
// the same end for a
// tree that nothing else changes meanwhile: the same renames, the same winner of two names
// with one Latin name, the same directories entered, and the same input/output error with
// nothing renamed after it in the sequential walk's order. The host's options are read
// once, and no entry is shown on its button.
//
// A read-only scan on the threads opens and lists every directory the walk could enter
// first. When it finds one that cannot be entered, or listed whole, or one met twice, the
// sequential walk runs instead and ends where it would; so it does for one job, for a walk
// that enters no subdirectory, and over a file system whose directories cannot be used on
// several threads. Otherwise the threads rename from the scan's listings, each directory
// whole on one thread, in its listing order; past a few megabytes of them the scan keeps
// no more, and a directory whose listing it let go is listed again for its renames. The
// report hears from every thread, in no fixed order. `top` is the directory at `path`,
// opened once for the whole run.
WalkMode ProcessDirectoryInParallel(std::unique_ptr<Directory> top, std::string_view path,
                                    WalkHost& host, FileSystem& fileSystem, WalkReport* report,
                                    std::size_t jobs);

// The same walk over the directory at `path`, opened first.
WalkMode ProcessDirectoryInParallel(std::string_view path, WalkHost& host, FileSystem& fileSystem,
                                    WalkReport* report, std::size_t jobs);

}  // namespace kalvix
