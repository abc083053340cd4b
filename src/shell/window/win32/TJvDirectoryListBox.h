// The directory list: the path rows down to `Directory` and its subdirectories, drawn by
// the program with the shell's icons and names; a row is opened as soon as the highlight
// moves to it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Application.h"
#include "DirectorySelection.h"
#include "ShellIcons.h"

class TJvDriveCombo;

class TJvDirectoryListBox {
  public:
    TJvDirectoryListBox(kalvix::FileSystem& fileSystem, const kalvix::Volumes& volumes);

    void Create(HWND parent);
    HWND Handle() const { return handle_; }

    // Starts from the current directory and enters `stored`; throws EInOutError.
    void Start(const std::string& stored) { selection_.Start(stored); }
    // Links the drive selector in both directions (the DriveCombo property).
    void Link(TJvDriveCombo& driveCombo);

    const std::string& Directory() const { return selection_.Directory(); }
    // Throws EInOutError when the directory cannot be entered.
    void SetDirectory(const std::string& directory) { selection_.SetDirectory(directory); }
    const kalvix::DirectorySelection& Selection() const { return selection_; }

    // The parent passes these on.
    void DrawItem(const DRAWITEMSTRUCT& item) const;
    // The highlight moved, or the highlighted row was asked for (Enter, a double-click):
    // posts its opening to the parent, which hands it back to Open.
    void OpenHighlightedLater() const;
    // Opens `row` of the rows of `generation`; rows built anew since then are not opened.
    void Open(WPARAM generation, LPARAM row);
    void Layout(const kalvix::Scale& scale, HFONT font);

    // What the rows show, for screen readers.
    std::size_t RowCount() const { return shown_.size(); }
    std::wstring RowName(std::size_t row) const {
        return row < shown_.size() ? shown_[row].name : std::wstring();
    }

  private:
    void ShowRows();
    void SetHorizontalExtent();

    kalvix::DirectorySelection selection_;
    std::vector<kalvix::ShellItem> shown_;  // what each row draws
    WPARAM generation_ = 0;                 // counts the builds of the rows
    HWND handle_ = nullptr;
    HFONT font_ = nullptr;
    int iconSize_ = 16;
    int indent_ = 8;
    int gap_ = 4;
};
