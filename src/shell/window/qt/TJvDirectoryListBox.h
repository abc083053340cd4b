// The directory list: the path rows down to `Directory` and its subdirectories; a row is
// opened as soon as the highlight moves to it.
#pragma once

#include <QListWidget>
#include <string>

#include "DirectorySelection.h"

class TJvDriveCombo;

class TJvDirectoryListBox final : public QListWidget {
    Q_OBJECT

  public:
    TJvDirectoryListBox(kalvix::FileSystem& fileSystem, const kalvix::Volumes& volumes,
                        QWidget* parent);

    // Starts from the current directory and enters `stored`; throws EInOutError.
    void Start(const std::string& stored) { selection_.Start(stored); }
    // Links the drive selector in both directions (the DriveCombo property).
    void Link(TJvDriveCombo& driveCombo);

    const std::string& Directory() const { return selection_.Directory(); }
    // Throws EInOutError when the directory cannot be entered.
    void SetDirectory(const std::string& directory) { selection_.SetDirectory(directory); }

    const kalvix::DirectorySelection& Selection() const { return selection_; }

    static constexpr int kPathRole = Qt::UserRole;
    static constexpr int kDepthRole = Qt::UserRole + 1;

  private:
    void ShowRows();
    // Opening waits until the event that moved the highlight has been handled: the
    // view must not go on working on rows that are gone.
    void OpenLater(int row);

    kalvix::DirectorySelection selection_;
};
