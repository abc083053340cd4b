#include "DirectorySelection.h"

#include <algorithm>

#include "InOutError.h"

namespace kalvix {

std::string VolumeSelector::Drive() const {
    return shown_ ? volumes_[*shown_].rootPath : std::string();
}

void VolumeSelector::SetDrive(std::string_view root) {
    if (shown_ && volumes_[*shown_].rootPath == root) {
        if (shownChanged_)
            shownChanged_();
        return;
    }
    const std::optional<std::size_t> index = volumes_.IndexOfRoot(root);
    if (!index)
        return;
    shown_ = index;
    if (shownChanged_)
        shownChanged_();
    if (list_)
        list_->DriveChanged(volumes_[*index].rootPath);
}

void VolumeSelector::ChooseRow(std::size_t index) {
    if (index < volumes_.Size())
        SetDrive(volumes_[index].rootPath);
}

DirectorySelection::DirectorySelection(DirectoryAccess& access, const Volumes& volumes,
                                       PathOrder order)
    : access_(access), volumes_(volumes), order_(std::move(order)) {}

void DirectorySelection::Start(const std::string& stored) {
    // A current directory that has been removed leaves nothing to start from but `stored`.
    if (access_.CurrentDirectory(directory_) == 0)
        BuildRows();
    else
        directory_.clear();
    try {
        SetDirectory(stored);
    } catch (...) {
        if (directory_.empty()) {
            directory_ = stored;
            BuildRows();
        }
        throw;
    }
}

void DirectorySelection::Link(VolumeSelector& drive) {
    drive_ = &drive;
    drive.list_ = this;
    drive.SetDrive(volumes_.RootOf(directory_));
}

void DirectorySelection::SetDirectory(const std::string& value) {
    if (value.empty() || value == directory_ || value.front() != kPathSeparator)
        return;
    if (drive_) {
        const std::string root = volumes_.RootOf(value);
        if (root != volumes_.RootOf(directory_)) {
            changingDrive_ = true;
            try {
                drive_->SetDrive(root);
            } catch (...) {
                changingDrive_ = false;
                throw;
            }
            changingDrive_ = false;
        }
    }
    if (access_.IsDirectory(value))
        Enter(value);
    else
        Enter(CurrentDirectory(value));
}

void DirectorySelection::OpenRow(std::size_t index) {
    if (index < rows_.size())
        SetDirectory(std::string(rows_[index].path));
}

void DirectorySelection::DriveChanged(const std::string& root) {
    if (root == volumes_.RootOf(directory_))
        return;
    if (const int code = access_.MakeCurrent(root))
        throw EInOutError(code, root);
    // Linux keeps no current directory a volume: choosing one enters its root.
    directory_ = CurrentDirectory(root);
    if (!changingDrive_)
        BuildRows();
}

void DirectorySelection::Enter(const std::string& directory) {
    if (access_.IsDirectory(directory_))
        access_.MakeCurrent(directory_);
    if (const int code = access_.MakeCurrent(directory))
        throw EInOutError(code, directory);
    directory_ = CurrentDirectory(directory);
    BuildRows();
    if (drive_)
        drive_->SetDrive(volumes_.RootOf(directory_));
}

std::string DirectorySelection::CurrentDirectory(const std::string& failedPath) {
    std::string current;
    if (const int code = access_.CurrentDirectory(current))
        throw EInOutError(code, failedPath);
    return current;
}

void DirectorySelection::BuildRows() {
    rows_.clear();
    const std::optional<std::size_t> volume = volumes_.VolumeOf(directory_);
    const std::string root = volume ? volumes_[*volume].rootPath : std::string("/");
    rows_.push_back(
        {root, volume ? VolumeRowText(volumes_[*volume]) : root, 0, RowKind::VolumeRoot});

    // The path rows from the volume's root down to the selected directory.
    std::size_t depth = 0;
    std::size_t start = root.size();
    while (start < directory_.size()) {
        if (directory_[start] == kPathSeparator) {
            ++start;
            continue;
        }
        const std::size_t end = std::min(directory_.find(kPathSeparator, start), directory_.size());
        ++depth;
        rows_.push_back({directory_.substr(0, end), directory_.substr(start, end - start), depth,
                         RowKind::OpenFolder});
        start = end;
    }
    selectedRow_ = rows_.size() - 1;

    // The subdirectory rows, hidden ones left out.
    const std::size_t firstSubdirectory = rows_.size();
    const std::string prefix =
        directory_.ends_with(kPathSeparator) ? directory_ : directory_ + kPathSeparator;
    // A listing of its own, so that no descriptor of the directory stays open.
    Listing listing;
    access_.List(directory_, listing);
    for (std::size_t i = 0; i < listing.Size(); ++i) {
        const DirectoryEntry entry = listing[i];
        if (!entry.CountsAsDirectory() || entry.name.empty() || entry.name.front() == '.')
            continue;
        rows_.push_back({prefix + std::string(entry.name), std::string(entry.name), depth + 1,
                         RowKind::Folder});
    }
    std::sort(rows_.begin() + static_cast<std::ptrdiff_t>(firstSubdirectory), rows_.end(),
              [this](const DirectoryRow& a, const DirectoryRow& b) {
                  if (order_(a.path, b.path))
                      return true;
                  return !order_(b.path, a.path) && a.path < b.path;
              });
    if (rowsChanged_)
        rowsChanged_();
}

}  // namespace kalvix
