// What couples the walk to its host, the main window or the headless stand-in of a
// command-line run without a display, and to the report a command-line run writes.
#pragma once

#include <cstddef>
#include <string_view>

#include "FileSystem.h"
#include "RenameJournal.h"

namespace kalvix {

class WalkHost {
  public:
    virtual ~WalkHost() = default;

    virtual bool DoNotRenameSubdirectories() = 0;
    virtual bool DoNotEnterSubdirectories() = 0;
    virtual void DisableStartButton() = 0;
    virtual void ShowOnStartButton(std::string_view text) = 0;
    // Returns once the new caption is on the screen.
    virtual void RepaintNow() = 0;
    virtual void EnableStartButton() = 0;
    // The sequential walk has entered `directory`, which may be entered. The window's
    // directory list relies on the process's current directory being the last directory
    // entered; a host that does not may leave it where it is.
    virtual SystemError EnterDirectory(Directory& directory) { return directory.MakeCurrent(); }
};

// What a run passes over and goes on past: a command-line run reports it, the window's
// own runs keep silent. The parallel walk reports from several threads at once.
class WalkReport {
  public:
    virtual ~WalkReport() = default;

    // An entry keeps its Russian name (Operation::Rename), or a directory was entered but
    // could not be listed whole (Operation::List).
    virtual void NotDone(const FileError& error) = 0;
    // The entry at `from` is at `to` now.
    virtual void Renamed(std::string_view /*from*/, std::string_view /*to*/) {}
    // `entries` more entries were examined, at `where`: an entry's path, or the directory
    // whose listing they were. Called from the walk's threads; it must cost next to nothing.
    virtual void Examined(std::string_view /*where*/, std::size_t /*entries*/) {}
    // The journal that hears of each rename before it is made; none by default.
    virtual RenameJournal* Journal() { return nullptr; }
};

}  // namespace kalvix
