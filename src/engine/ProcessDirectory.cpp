#include "ProcessDirectory.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "InOutError.h"
#include "NameCase.h"
#include "Transliteration.h"

namespace kalvix {
namespace {

// A transliteration that is empty, "." or ".." names no entry of its own.
bool IsUsableName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

// The names of one directory with letter case ignored: a Latin name that differs from
// an entry only in case is taken, as it is on Windows, so that a disk written here never
// holds two names that Windows sees as one. Built when the directory's first rename is due.
//
// Only a name without Russian letters can be a Latin name in another case: the upper case
// of a Russian letter is a Russian capital, which no Latin name holds, so those names are
// left out. A few rare Cyrillic letters fold to Russian capitals (ᲀ to В); a Latin name
// with them is compared with every name the slow way.
class TakenNames {
  public:
    void Reset() {
        built_ = false;
        folded_.clear();
        renamed_.clear();
    }

    // True when the name whose folded form is `folded` is taken in `listing`'s directory.
    bool Holds(const std::string& folded, const Listing& listing) {
        if (!built_) {
            for (std::size_t i = 0; i < listing.Size(); ++i)
                if (!HasCyrillic(listing[i].name))
                    folded_.insert(FoldCase(listing[i].name));
            renamed_.assign(listing.Size(), false);
            built_ = true;
        }
        if (folded_.contains(folded))
            return true;
        if (!HasCyrillic(folded))
            return false;
        for (std::size_t i = 0; i < listing.Size(); ++i)
            if (!renamed_[i] && HasCyrillic(listing[i].name) && FoldCase(listing[i].name) == folded)
                return true;
        return false;
    }

    // The entry at `index` of the listing now has the name whose folded form is `folded`.
    void Renamed(std::size_t index, std::string folded) {
        renamed_[index] = true;
        folded_.insert(std::move(folded));
    }

  private:
    bool built_ = false;
    std::unordered_set<std::string> folded_;
    std::vector<bool> renamed_;
};

// What one level of the descent keeps, reused by the next directory at that depth.
struct Level {
    Listing listing;
    TakenNames taken;
};

class Walk {
  public:
    Walk(WalkHost& host, FileSystem& fileSystem, WalkReport* report)
        : host_(host), fileSystem_(fileSystem), report_(report) {}

    void Run(std::string_view path) {
        path_.assign(path);
        if (!path_.empty() && path_.back() == kPathSeparator)
            path_.pop_back();
        // The root's path is empty here, so that its entries are the separator and a name.
        const std::string top = path_.empty() ? std::string(1, kPathSeparator) : path_;
        Opened opened = fileSystem_.Open(top);
        SystemError error = opened.error;
        if (opened.directory)
            error = opened.directory->MakeCurrent();
        if (error)
            throw EInOutError(error.code, top);
        WalkDirectory(*opened.directory, 0);
    }

  private:
    // Walks the directory at path_ (no trailing separator; empty for the root), which is
    // current. path_ is the same again on return, and on a throw it names the failing
    // directory.
    void WalkDirectory(OpenDirectory& directory, std::size_t depth) {
        const std::size_t base = path_.size();
        // Each level reads its listing whole before renaming anything in it, so that
        // no entry renamed here is listed a second time under its new name.
        Level& level = LevelAt(depth);
        if (const SystemError error = directory.List(level.listing)) {
            const std::string here = base > 0 ? path_ : std::string(1, kPathSeparator);
            if (error.shortage)
                throw EInOutError(error.code, here);
            if (report_ != nullptr)
                report_->NotListed(here, error);
        }
        level.taken.Reset();
        for (std::size_t i = 0; i < level.listing.Size(); ++i) {
            const DirectoryEntry entry = level.listing[i];
            path_.resize(base);
            path_.push_back(kPathSeparator);
            path_.append(entry.name);
            host_.ShowOnStartButton(path_);
            host_.RepaintNow();
            const bool noRename = host_.DoNotRenameSubdirectories();
            const bool noEnter = host_.DoNotEnterSubdirectories();
            std::string_view name = entry.name;
            if (!(entry.CountsAsDirectory() && noRename) && HasCyrillic(name) &&
                RenameEntry(directory, level, i, base))
                name = std::string_view(path_).substr(base + 1);
            if (!noEnter && entry.kind == EntryKind::Directory && !name.empty() &&
                name.front() != '.')
                Enter(directory, name, depth);
        }
        path_.resize(base);
    }

    // Renames the entry `index` of the level's listing, at path_, to its Latin name; on
    // success path_ holds the new name.
    bool RenameEntry(OpenDirectory& directory, Level& level, std::size_t index, std::size_t base) {
        const std::string_view name = level.listing[index].name;
        const std::string_view newName = TransliterateInto(name, kNativeEncoding, newName_);
        if (!IsUsableName(newName))
            return false;
        std::string folded = FoldCase(newName);
        const SystemError error = level.taken.Holds(folded, level.listing)
                                      ? NameTakenError()
                                      : directory.Rename(name, newName);
        if (error) {
            if (report_ != nullptr)
                report_->NotRenamed(path_, error);
            return false;
        }
        level.taken.Renamed(index, std::move(folded));
        path_.resize(base + 1);
        path_.append(newName);
        return true;
    }

    // Walks the subdirectory `name` of `directory`, at path_, unless it is a link by now.
    void Enter(OpenDirectory& directory, std::string_view name, std::size_t depth) {
        Opened child = directory.OpenSubdirectory(name);
        if (!child.directory) {
            if (child.error)
                throw EInOutError(child.error.code, path_);
            return;
        }
        if (const SystemError error = child.directory->MakeCurrent())
            throw EInOutError(error.code, path_);
        WalkDirectory(*child.directory, depth + 1);
    }

    Level& LevelAt(std::size_t depth) {
        while (levels_.size() <= depth)
            levels_.push_back(std::make_unique<Level>());
        return *levels_[depth];
    }

    WalkHost& host_;
    FileSystem& fileSystem_;
    WalkReport* report_;
    std::string path_;
    std::string newName_;
    std::vector<std::unique_ptr<Level>> levels_;  // one a level, kept for reuse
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
