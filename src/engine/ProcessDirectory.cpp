#include "ProcessDirectory.h"

#include <memory>
#include <string>
#include <vector>

#include "InOutError.h"
#include "PathRules.h"
#include "WalkSteps.h"

namespace kalvix {
namespace {

// A level of the descent: the directory, its listing and how far the walk has got in it.
// The levels are a stack of their own, not the program's: a tree may go deeper than any
// call stack.
struct Level {
    std::unique_ptr<OpenDirectory> directory;
    std::size_t base = 0;  // the length of the directory's path in path_
    std::size_t next = 0;  // the entry to examine next
    Listing listing;
    TakenNames taken;
};

class Walk {
  public:
    Walk(WalkHost& host, FileSystem& fileSystem, WalkReport* report)
        : host_(host), fileSystem_(fileSystem), report_(report) {}

    // Inner directories go first: each holds on to the one it is in.
    ~Walk() {
        while (depth_ > 0)
            levels_[--depth_]->directory.reset();
    }

    void Run(std::string_view path) {
        path_.assign(path);
        if (!path_.empty() && IsPathSeparator(path_.back()))
            path_.pop_back();
        // A root's path is empty or "C:" here, so that its entries are it, the separator
        // and a name.
        const std::string top = DirectoryPath(path_);
        Opened opened = fileSystem_.Open(top);
        SystemError error = opened.error;
        if (opened.directory)
            error = opened.directory->MakeCurrent();
        if (error)
            throw EInOutError(error.code, top);
        Descend(std::move(opened.directory));
        // Depth first and in pre-order: a subdirectory is walked whole as soon as its entry
        // is reached, while its parent's listing waits. On a throw path_ names the directory
        // that failed.
        while (depth_ > 0) {
            Level& level = *levels_[depth_ - 1];
            if (level.next == level.listing.Size()) {
                path_.resize(level.base);
                level.directory.reset();
                --depth_;
            } else {
                Examine(level, level.next++);
            }
        }
    }

  private:
    // Makes `directory`, which is current and at path_ (no trailing separator; empty for
    // the root), the innermost level, and lists it whole before anything in it is renamed,
    // so that no entry renamed there is listed a second time under its new name.
    void Descend(std::unique_ptr<OpenDirectory> directory) {
        if (levels_.size() == depth_)
            levels_.push_back(std::make_unique<Level>());
        Level& level = *levels_[depth_++];
        level.directory = std::move(directory);
        level.base = path_.size();
        level.next = 0;
        level.taken.Reset();
        if (const SystemError error = level.directory->List(level.listing)) {
            const std::string here = DirectoryPath(path_);
            if (error.shortage)
                throw EInOutError(error.code, here);
            if (report_ != nullptr)
                report_->NotListed(here, error);
        }
    }

    void Examine(Level& level, std::size_t index) {
        const DirectoryEntry entry = level.listing[index];
        path_.resize(level.base);
        path_.push_back(kPathSeparator);
        path_.append(entry.name);
        host_.ShowOnStartButton(path_);
        host_.RepaintNow();
        if (report_ != nullptr)
            report_->Examined(path_, 1);
        const bool noRename = host_.DoNotRenameSubdirectories();
        const bool noEnter = host_.DoNotEnterSubdirectories();
        std::string_view name = entry.name;
        if (MayRename(entry, noRename) && RenameEntry(level, index))
            name = std::string_view(path_).substr(level.base + 1);
        if (MayEnter(entry, name, noEnter))
            Enter(level, name);
    }

    // Renames the entry `index` of the level's listing, at path_, to its Latin name; on
    // success path_ holds the new name.
    bool RenameEntry(Level& level, std::size_t index) {
        SystemError error;
        const std::string_view newName =
            renamer_.Rename(*level.directory, level.listing, index, level.taken, error);
        if (error && report_ != nullptr)
            report_->NotRenamed(path_, error);
        if (newName.empty())
            return false;
        if (report_ != nullptr)
            renamedFrom_ = path_;
        path_.resize(level.base + 1);
        path_.append(newName);
        if (report_ != nullptr)
            report_->Renamed(renamedFrom_, path_);
        return true;
    }

    // Enters the subdirectory `name` of the level's directory, at path_, unless it is a
    // link by now.
    void Enter(Level& level, std::string_view name) {
        Opened child = level.directory->OpenSubdirectory(name);
        if (!child.directory) {
            if (child.error)
                throw EInOutError(child.error.code, path_);
            return;
        }
        if (const SystemError error = child.directory->MakeCurrent())
            throw EInOutError(error.code, path_);
        Descend(std::move(child.directory));
    }

    WalkHost& host_;
    FileSystem& fileSystem_;
    WalkReport* report_;
    std::string path_;
    EntryRenamer renamer_;
    std::string renamedFrom_;
    std::vector<std::unique_ptr<Level>> levels_;  // kept for reuse by the next at each depth
    std::size_t depth_ = 0;                       // how many of them are walked now
};

}  // namespace

void ProcessDirectory(std::string_view path, WalkHost& host, FileSystem& fileSystem,
                      WalkReport* report) {
    host.DisableStartButton();
    Walk(host, fileSystem, report).Run(path);
    host.EnableStartButton();
    host.ShowOnStartButton(kStartCaption);
}

}  // namespace kalvix
