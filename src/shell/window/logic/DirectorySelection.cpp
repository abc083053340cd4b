/*
 * Keeps a selected volume and a selected directory in step and turns the directory into list rows.
 * A volume choice goes from SetDrive to DriveChanged, which enters the volume; a path or row
 * choice goes through SetDirectory, which changes the volume first if it must and then calls
 * Enter. Both ways move the process's current directory, which is shared state, and read it back
 * into directory_. The two objects call each other, and the calls end because SetDrive and
 * DriveChanged return early when the root is already theirs.
 */
#include "DirectorySelection.h"

#include <algorithm>

#include "InOutError.h"
#include "PathRules.h"

namespace kalvix {

std::string VolumeSelector::Drive() const {
    return shown_ ? volumes_[*shown_].rootPath : std::string();
}

void VolumeSelector::SetDrive(std::string_view root) {
    if (shown_ && SamePath(volumes_[*shown_].rootPath, root)) {
        if (shownChanged_)
            shownChanged_();
        return;
    }
    const std::optional<std::size_t> index = volumes_.IndexOfRoot(root);
    if (!index)
        return;
    // Set before the list is told, because DriveChanged can throw and the new volume has to stay
    // shown then.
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

DirectorySelection::DirectorySelection(FileSystem& fileSystem, const Volumes& volumes,
                                       PathOrder order)
    : fileSystem_(fileSystem), volumes_(volumes), order_(std::move(order)) {}

void DirectorySelection::Start(const std::string& stored) {
    // A current directory that has been removed leaves nothing to start from but `stored`.
    if (!fileSystem_.CurrentDirectory(directory_))
        BuildRows();
    else
        directory_.clear();
    try {
        SetDirectory(stored);
    } catch (...) {
        // With no current directory to fall back on, the rows are built from `stored`, so the list
        // has its path rows even though the error goes on to the caller.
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
    // The list is linked by now, so this calls back into DriveChanged, which finds the root it
    // already has and enters nothing.
    drive.SetDrive(volumes_.RootOf(directory_));
}

void DirectorySelection::SetDirectory(const std::string& value) {
    if (value.empty() || SamePath(value, directory_) || !IsAbsolutePath(value))
        return;
    if (drive_) {
        const std::string root = volumes_.RootOf(value);
        if (!SamePath(root, volumes_.RootOf(directory_))) {
            // While this is set, DriveChanged updates directory_ but leaves the rows to Enter
            // below. It must be reset on an exception too, or later volume choices would no longer
            // rebuild the rows.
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
    if (!fileSystem_.FindDirectory(value))
        Enter(value);
    else
        Enter(CurrentDirectory(value));
}

void DirectorySelection::OpenRow(std::size_t index) {
    if (index < rows_.size())
        SetDirectory(std::string(rows_[index].path));
}

void DirectorySelection::DriveChanged(const std::string& root) {
    if (SamePath(root, volumes_.RootOf(directory_)))
        return;
    // The volume's own current directory where the system keeps one, else its root.
    if (const SystemError error = MakeCurrent(fileSystem_, VolumeEntry(root)))
        throw EInOutError(error.code, root);
    directory_ = CurrentDirectory(root);
    if (!changingDrive_)
        BuildRows();
}

void DirectorySelection::Enter(const std::string& directory) {
    // Goes back to the selected directory first, in case the process has moved elsewhere, so that
    // a failure of the next step leaves it there.
    if (!fileSystem_.FindDirectory(directory_))
        MakeCurrent(fileSystem_, directory_);
    if (const SystemError error = MakeCurrent(fileSystem_, directory))
        throw EInOutError(error.code, directory);
    directory_ = CurrentDirectory(directory);
    BuildRows();
    // The directory read back may lie on another volume than the one shown, for instance after
    // following a link; the selector then moves there, and DriveChanged returns at once.
    if (drive_)
        drive_->SetDrive(volumes_.RootOf(directory_));
}

std::string DirectorySelection::CurrentDirectory(const std::string& failedPath) {
    std::string current;
    if (const SystemError error = fileSystem_.CurrentDirectory(current))
        throw EInOutError(error.code, failedPath);
    return current;
}

void DirectorySelection::BuildRows() {
    rows_.clear();
    const std::optional<std::size_t> volume = volumes_.VolumeOf(directory_);
    const std::string root = volume ? volumes_[*volume].rootPath : std::string(kFirstRoot);
    rows_.push_back(
        {root, volume ? VolumeRowText(volumes_[*volume]) : root, 0, RowKind::VolumeRoot});

    // The path rows from the volume's root down to the selected directory.
    std::size_t depth = 0;
    // With root /mnt/data and directory /mnt/data/a/b, the scan starts at 9 and adds "a" at depth
    // 1 and "b" at depth 2; subdirectories then get depth 3.
    std::size_t start = root.size();
    while (start < directory_.size()) {
        if (IsPathSeparator(directory_[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < directory_.size() && !IsPathSeparator(directory_[end]))
            ++end;
        ++depth;
        rows_.push_back({directory_.substr(0, end), directory_.substr(start, end - start), depth,
                         RowKind::OpenFolder});
        start = end;
    }
    selectedRow_ = rows_.size() - 1;

    // The subdirectory rows, hidden ones and the directory's own "." and ".." left out.
    const std::size_t firstSubdirectory = rows_.size();
    // A listing of its own, so that no descriptor of the directory stays open.
    Listing listing;
    if (const Opened opened = fileSystem_.Open(directory_); opened.directory)
        opened.directory->List(listing);
    for (std::size_t i = 0; i < listing.Size(); ++i) {
        const DirectoryEntry entry = listing[i];
        if (!entry.CountsAsDirectory() || entry.hidden || entry.name.empty() || entry.name == "." ||
            entry.name == "..")
            continue;
        rows_.push_back({ChildPath(directory_, entry.name), std::string(entry.name), depth + 1,
                         RowKind::Folder});
    }
    std::sort(rows_.begin() + static_cast<std::ptrdiff_t>(firstSubdirectory), rows_.end(),
              [this](const DirectoryRow& a, const DirectoryRow& b) {
                  // Paths that order_ treats as equal fall back to a plain string comparison, so
                  // their sequence does not depend on the listing.
                  if (order_(a.path, b.path))
                      return true;
                  return !order_(b.path, a.path) && a.path < b.path;
              });
    if (rowsChanged_)
        rowsChanged_();
}

}  // namespace kalvix
