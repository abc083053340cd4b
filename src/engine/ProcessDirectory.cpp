#include "ProcessDirectory.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "InOutError.h"
#include "PathRules.h"
#include "WalkSteps.h"

namespace kalvix {
namespace {

// A level of the descent: the directory's listing and how far the walk has got in it. The
// levels are a stack of their own, not the program's: a tree may go deeper than any call
// stack.
struct Level {
    std::size_t base = 0;  // the length of the directory's path in path_
    std::size_t next = 0;  // the entry to examine next
    Listing listing;
    TakenNames taken;
};

class Walk {
  public:
    Walk(WalkHost& host, FileSystem& fileSystem, WalkReport* report)
        : host_(host),
          report_(report),
          budget_(std::max<std::size_t>(fileSystem.DescriptorBudget(), 1) -
                  1),  // the top holds one
          chain_(budget_),
          renamer_(report) {}

    void Run(Directory& top, std::string_view path) {
        path_.assign(WithoutTrailingSeparators(path));
        if (report_ != nullptr && report_->Journal() != nullptr)
            report_->Journal()->Begin(path_);
        chain_.Start(top, false);
        Descend();
        // Depth first and in pre-order: a subdirectory is walked whole as soon as its entry
        // is reached, while its parent's listing waits. On a throw path_ names the directory
        // that failed.
        while (depth_ > 0) {
            Level& level = *levels_[depth_ - 1];
            if (level.next == level.listing.Size()) {
                path_.resize(level.base);
                --depth_;
                if (const SystemError error = chain_.Leave())
                    EnteringFailed(error, DirectoryPath(path_));
            } else {
                Examine(level, level.next++);
            }
        }
    }

  private:
    // Enters the chain's innermost directory, at path_ (no trailing separator; empty for
    // the root), as the innermost level, and lists it whole before anything in it is
    // renamed, so that no entry renamed there is listed a second time under its new name.
    void Descend() {
        Directory& directory = chain_.Innermost();
        SystemError error = directory.CheckEnterable();
        if (!error)
            error = host_.EnterDirectory(directory);
        if (error)
            EnteringFailed(error, DirectoryPath(path_));
        if (levels_.size() == depth_)
            levels_.push_back(std::make_unique<Level>());
        Level& level = *levels_[depth_++];
        level.base = path_.size();
        level.next = 0;
        level.taken.Reset();
        level.listing.Clear();
        if (const SystemError listed = directory.List(level.listing))
            ListingFailed(listed, path_, report_);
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
        if (MayRename(entry, noRename)) {
            const std::string_view newName =
                renamer_.Rename(chain_.Innermost(), std::string_view(path_).substr(0, level.base),
                                level.listing, index, level.taken, noRename);
            if (!newName.empty()) {
                path_.resize(level.base + 1);
                path_.append(newName);
                name = std::string_view(path_).substr(level.base + 1);
            }
        }
        if (!MayEnter(entry, name, noEnter))
            return;
        // Not entered when it is a link by now.
        SystemError error;
        if (chain_.Enter(name, error))
            Descend();
        else if (error)
            EnteringFailed(error, path_);
    }

    WalkHost& host_;
    WalkReport* report_;
    Budget budget_;
    DirectoryChain chain_;  // the directories of the levels, one each
    std::string path_;
    EntryRenamer renamer_;
    std::vector<std::unique_ptr<Level>> levels_;  // kept for reuse by the next at each depth
    std::size_t depth_ = 0;                       // how many of them are walked now
};

}  // namespace

std::unique_ptr<Directory> OpenTop(std::string_view path, FileSystem& fileSystem) {
    // A root's path is empty or "C:" once without its separator; it is opened as "/" or "C:\".
    const std::string top = DirectoryPath(WithoutTrailingSeparators(path));
    Opened opened = fileSystem.Open(top);
    if (!opened.directory)
        EnteringFailed(opened.error, top);
    return std::move(opened.directory);
}

void ProcessDirectory(std::unique_ptr<Directory> top, std::string_view path, WalkHost& host,
                      FileSystem& fileSystem, WalkReport* report) {
    host.DisableStartButton();
    Walk(host, fileSystem, report).Run(*top, path);
    host.EnableStartButton();
    host.ShowOnStartButton(kStartCaption);
}

void ProcessDirectory(std::string_view path, WalkHost& host, FileSystem& fileSystem,
                      WalkReport* report) {
    host.DisableStartButton();
    const std::unique_ptr<Directory> top = OpenTop(path, fileSystem);
    Walk(host, fileSystem, report).Run(*top, path);
    host.EnableStartButton();
    host.ShowOnStartButton(kStartCaption);
}

}  // namespace kalvix
