// What the drive selector and the directory list decide, without any toolkit: the
// selected volume, the selected directory, the rows of the list, and the link between
// the two controls. The widgets only draw this state and pass the user's input to it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "Volumes.h"

namespace kalvix {

class DirectorySelection;

// The drive selector: one row a volume, one of them shown.
class VolumeSelector {
  public:
    explicit VolumeSelector(const Volumes& volumes) : volumes_(volumes) {}

    const Volumes& List() const { return volumes_; }
    std::optional<std::size_t> Shown() const { return shown_; }
    // The root path of the volume shown; empty before one is.
    std::string Drive() const;

    // Shows the volume whose root path is `root` and moves the linked directory list to
    // it. A root that is shown already or names no listed volume changes nothing.
    // Throws EInOutError when the volume cannot be entered; it is shown all the same.
    void SetDrive(std::string_view root);
    // The user's choice of a row.
    void ChooseRow(std::size_t index);

    // Called whenever the shown row is set, so that the control can draw it again.
    void OnShownChanged(std::function<void()> handler) { shownChanged_ = std::move(handler); }

  private:
    friend class DirectorySelection;

    const Volumes& volumes_;
    std::optional<std::size_t> shown_;
    DirectorySelection* list_ = nullptr;
    std::function<void()> shownChanged_;
};

enum class RowKind : unsigned char {
    VolumeRoot,  // the first path row, drawn with the drive's icon
    OpenFolder,  // the other path rows, down to the selected directory
    Folder,      // a subdirectory of the selected directory
};

struct DirectoryRow {
    std::string path;  // the full path the row opens
    std::string text;  // what the row shows
    std::size_t depth;
    RowKind kind;

    bool operator==(const DirectoryRow&) const = default;
};

// Orders two full paths for the subdirectory rows: true when `a` comes before `b`.
using PathOrder = std::function<bool(const std::string& a, const std::string& b)>;

// The directory list and its `Directory`, the selected directory.
class DirectorySelection {
  public:
    DirectorySelection(FileSystem& fileSystem, const Volumes& volumes, PathOrder order);

    // Starts from the process's current directory, then sets `stored`. Throws
    // EInOutError when `stored` cannot be entered.
    void Start(const std::string& stored);

    // Links the drive selector in both directions and shows the volume of `Directory`.
    void Link(VolumeSelector& drive);

    const std::string& Directory() const { return directory_; }
    // Moves the list to `value`, an absolute path. An empty, relative or unchanged value
    // (the same path as the system compares paths) changes nothing; a directory that does not exist
    // gives the current directory instead. Throws EInOutError when the directory (or its volume)
    // cannot be entered; `Directory` and the rows then stay as they were.
    void SetDirectory(const std::string& value);

    const std::vector<DirectoryRow>& Rows() const { return rows_; }
    // The row of the selected directory, the last path row.
    std::size_t SelectedRow() const { return selectedRow_; }
    // Opens a row: sets `Directory` to its path.
    void OpenRow(std::size_t index);

    // Called whenever the rows are built anew.
    void OnRowsChanged(std::function<void()> handler) { rowsChanged_ = std::move(handler); }

  private:
    friend class VolumeSelector;

    // The linked selector has moved to the volume at `root`.
    void DriveChanged(const std::string& root);
    void Enter(const std::string& directory);
    std::string CurrentDirectory(const std::string& failedPath);
    void BuildRows();

    FileSystem& fileSystem_;
    const Volumes& volumes_;
    PathOrder order_;
    VolumeSelector* drive_ = nullptr;
    std::string directory_;
    std::vector<DirectoryRow> rows_;
    std::size_t selectedRow_ = 0;
    bool changingDrive_ = false;  // a volume change on the way to a new directory
    std::function<void()> rowsChanged_;
};

}  // namespace kalvix
