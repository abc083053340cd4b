// The drive selector: a drop-down list of the mounted volumes, taken once at creation.
#pragma once

#include <QComboBox>
#include <string>

#include "DirectorySelection.h"

class TJvDriveCombo final : public QComboBox {
    Q_OBJECT

  public:
    TJvDriveCombo(const kalvix::Volumes& volumes, QWidget* parent);

    // The root path of the volume shown.
    std::string Drive() const { return selector_.Drive(); }
    // Shows the volume at `root`; throws EInOutError when it cannot be entered.
    void SetDrive(const std::string& root) { selector_.SetDrive(root); }

    kalvix::VolumeSelector& Selector() { return selector_; }

  protected:
    // Flat in the list's grey, framed like the list: the style's gradient button is not
    // the selector's. With the focus the drive's name is highlighted in a dotted frame.
    void paintEvent(QPaintEvent* event) override;

  private:
    void ShowSelectedRow();

    kalvix::VolumeSelector selector_;
};
