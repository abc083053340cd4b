// The main window: the drive selector, the directory list, the two options and the Start
// button, which is also the progress display of a run.
#pragma once

#include <QWidget>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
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
    std::vector<std::string> commandLine;        // the program's path first, as ReadArguments
    std::string startDirectory;                  // the working directory the program started in
    FileSystem* fileSystem = nullptr;            // the system's own when null
    std::optional<std::vector<Volume>> volumes;  // the file system's own when not given
    // What ended the command-line run that was made before the window: its box is shown
    // where the run's Start button would have raised it.
    std::exception_ptr commandLineFailure;
};

}  // namespace kalvix

class TForm1 final : public QWidget, public kalvix::WalkHost, public kalvix::CommandLineTarget {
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

    // With a command line, sets the options, the drive and the directory it names. Its run
    // is made before the window exists, by the program: the window opens only after a
    // failed one, and shows its error box here.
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

    // kalvix::CommandLineTarget
    kalvix::WalkOptions Options() override;
    void SetOptions(const kalvix::WalkOptions& options) override;
    void SelectDriveOf(const std::string& directory) override;
    void SelectDirectory(const std::string& directory,
                         std::unique_ptr<kalvix::Directory> opened = nullptr) override;
    // Raises the failure of the run that was made before the window.
    void ClickStart() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // At the stored place, scaled as the window is, or inside the screen's available area
    // when the window would not fit there.
    void Place();
    void ShowAbout();
    // Runs an event handler; the default error handler gets what escapes it, and after a
    // failed run the Start button is usable again once the error box is closed.
    template <class Handler>
    void Handle(Handler&& handler);

    // Over every control but the Start button's row while a run lasts.
    kalvix::Snapshot* const stillControls_;
    std::vector<std::string> commandLine_;
    std::string startDirectory_;
    std::exception_ptr commandLineFailure_;
    bool runFailed_ = false;
};
