// The main window: the drive selector, the directory list, the two options and the Start
// button, which is also the progress display of a run.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FailedRun.h"
#include "FileSystem.h"
#include "Volumes.h"
#include "WalkHost.h"

class TJvCheckBox;
class TJvDirectoryListBox;
class TJvDriveCombo;
class TJvPanel;
class TJvSpeedButton;

namespace kalvix {

class Snapshot;

// What the window is created from.
struct WindowSetup {
    FileSystem* fileSystem = nullptr;            // the system's own when null
    std::optional<std::vector<Volume>> volumes;  // the file system's own when not given
    // The command-line run that failed before the window: the window opens as it left it,
    // after the box that shows its error.
    std::optional<FailedRun> failedRun;
};

}  // namespace kalvix

class TForm1 final : public QWidget, public kalvix::WalkHost {
    Q_OBJECT

    // Declared first: the controls below are built on them.
    std::unique_ptr<kalvix::FileSystem> ownFileSystem_;
    kalvix::FileSystem& fileSystem_;
    kalvix::Volumes volumes_;

  public:
    // Creates the window hidden, its controls with their stored settings, then runs
    // FormCreate.
    explicit TForm1(kalvix::WindowSetup setup = {});
    ~TForm1() override;

    TJvDirectoryListBox* const JvDirectoryListBox1;
    TJvDriveCombo* const JvDriveCombo1;
    TJvPanel* const JvPanel1;
    TJvSpeedButton* const JvSpeedButton1;
    TJvCheckBox* const JvCheckBox1;
    TJvCheckBox* const JvCheckBox2;

    // After a failed command-line run, sets the options, the drive and the directory as the
    // run left them, and the Start button as the run left it; then raises the run's error,
    // which the error box shows. The run is not made again.
    void FormCreate();
    void JvSpeedButton1Click();
    // Key releases of the window and all its controls arrive here first.
    void FormKeyUp(int key, Qt::KeyboardModifiers shift);

    // kalvix::WalkHost
    bool DoNotRenameSubdirectories() override;
    bool DoNotEnterSubdirectories() override;
    void DisableStartButton() override;
    void ShowOnStartButton(std::string_view text) override;
    void RepaintNow() override;
    void EnableStartButton() override;

    void SetOptions(const kalvix::WalkOptions& options);
    void SelectDriveOf(const std::string& directory);
    void SelectDirectory(const std::string& directory);

  protected:
    // Enter pressed anywhere in the window presses Start; F1 released opens the about box.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    // At the stored place, scaled as the window is, or inside the screen's available area
    // when the window, with its frame, would not fit there.
    void Place();
    void ShowAbout();
    // Runs an event handler; the default error handler gets what escapes it, and after a
    // failed run the Start button is usable again once the error box is closed.
    template <class Handler>
    void Handle(Handler&& handler);

    // Over every control but the Start button's row while a run lasts.
    kalvix::Snapshot* const stillControls_;
    std::optional<kalvix::FailedRun> failedRun_;
    bool runFailed_ = false;
    bool placed_ = false;     // shown, and placed by what was known of its frame then
    QElapsedTimer framed_;    // since the window manager's frame was first known
    bool enterHeld_ = false;  // from the press of Enter that pressed Start to its release
};
