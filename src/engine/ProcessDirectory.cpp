#include "ProcessDirectory.h"

#include <memory>
#include <string>
#include <vector>

#include "InOutError.h"
#include "Transliteration.h"

namespace kalvix {
namespace {

// A transliteration that is empty, "." or ".." names no entry of its own.
bool IsUsableName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

class Walk {
  public:
    Walk(WalkHost& host, FileSystem& fileSystem) : host_(host), fileSystem_(fileSystem) {}

    void Run(std::string_view path) {
        path_.assign(path);
        if (!path_.empty() && path_.back() == kPathSeparator)
            path_.pop_back();
        WalkDirectory(0);
    }

  private:
    // Walks the directory at path_ (no trailing separator; empty for the root).
    // path_ is the same again on return, and on a throw it names the failing directory.
    void WalkDirectory(std::size_t depth) {
        const std::size_t base = path_.size();
        path_.push_back(kPathSeparator);
        if (const int code = fileSystem_.MakeCurrent(path_)) {
            if (base > 0)
                path_.pop_back();
            throw EInOutError(code, path_);
        }
        // Each level reads its listing whole before renaming anything in it, so that
        // no entry renamed here is listed a second time under its new name.
        Listing& listing = ListingAt(depth);
        fileSystem_.List(path_, listing);
        for (std::size_t i = 0; i < listing.Size(); ++i) {
            const DirectoryEntry entry = listing[i];
            path_.resize(base + 1);
            path_.append(entry.name);
            host_.ShowOnStartButton(path_);
            host_.RepaintNow();
            const bool noRename = host_.DoNotRenameSubdirectories();
            const bool noEnter = host_.DoNotEnterSubdirectories();

            std::string_view name = entry.name;
            if (!(entry.CountsAsDirectory() && noRename) && HasCyrillic(name)) {
                const std::string_view newName =
                    TransliterateInto(name, kNativeEncoding, newNameBuffer_);
                if (IsUsableName(newName)) {
                    target_.assign(path_, 0, base + 1);
                    target_.append(newName);
                    if (fileSystem_.Rename(listing, path_, target_)) {
                        path_.swap(target_);
                        name = std::string_view(path_).substr(base + 1);
                    }
                }
            }
            if (!noEnter && entry.kind == EntryKind::Directory && !name.empty() &&
                name.front() != '.')
                WalkDirectory(depth + 1);
        }
        path_.resize(base);
    }

    Listing& ListingAt(std::size_t depth) {
        while (listings_.size() <= depth)
            listings_.push_back(std::make_unique<Listing>());
        return *listings_[depth];
    }

    WalkHost& host_;
    FileSystem& fileSystem_;
    std::string path_;
    std::string newNameBuffer_;
    std::string target_;
    std::vector<std::unique_ptr<Listing>> listings_;  // one a level, kept for reuse
};

}  // namespace

void ProcessDirectory(std::string_view path, WalkHost& host, FileSystem& fileSystem) {
    host.DisableStartButton();
    Walk(host, fileSystem).Run(path);
    host.EnableStartButton();
    host.ShowOnStartButton(kStartCaption);
}

}  // namespace kalvix
