// The drive selector: a drop-down list of every logical drive, taken once at creation,
// each row with the shell's small icon and display name.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Application.h"
#include "DirectorySelection.h"
#include "ShellIcons.h"

class TJvDriveCombo {
  public:
    explicit TJvDriveCombo(const kalvix::Volumes& volumes);

    void Create(HWND parent);
    HWND Handle() const { return handle_; }

    // The root of the drive shown.
    std::string Drive() const { return selector_.Drive(); }
    // Shows the drive at `root`; throws EInOutError when it cannot be entered.
    void SetDrive(const std::string& root) { selector_.SetDrive(root); }
    kalvix::VolumeSelector& Selector() { return selector_; }

    // The parent passes these on.
    void DrawItem(const DRAWITEMSTRUCT& item) const;
    // The user moved to another row: posts the choice to the parent, which hands it
    // back to Choose once the control has finished with the message.
    void SelectionChanged() const;
    void Choose(std::size_t row);
    void Layout(const kalvix::Scale& scale, HFONT font);

    // What the rows show, for screen readers.
    std::size_t RowCount() const { return rows_.size(); }
    std::wstring RowName(std::size_t row) const {
        return row < rows_.size() ? rows_[row].name : std::wstring();
    }

  private:
    void ShowSelectedRow();

    kalvix::VolumeSelector selector_;
    std::vector<kalvix::ShellItem> rows_;
    HWND handle_ = nullptr;
    int iconSize_ = 16;
    int offset_ = 4;
};
