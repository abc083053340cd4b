// The main window on Windows: the drive selector, the directory list, the two options and
// the Start button, which is also the progress display of a run.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "FailedRun.h"
#include "FileSystem.h"
#include "RunCanvas.h"
#include "TJvCheckBox.h"
#include "TJvDirectoryListBox.h"
#include "TJvDriveCombo.h"
#include "TJvPanel.h"
#include "TJvSpeedButton.h"
#include "Volumes.h"
#include "WalkHost.h"

namespace kalvix {

// What the window is created from.
struct WindowSetup {
    FileSystem* fileSystem = nullptr;            // the system's own when null
    std::optional<std::vector<Volume>> volumes;  // the file system's own when not given
    // The command-line run that failed before the window: the window opens as it left it,
    // after the box that shows its error.
    std::optional<FailedRun> failedRun;
};

}  // namespace kalvix

class TForm1 final : public kalvix::WalkHost {
    // Declared first: the controls below are built on them.
    std::unique_ptr<kalvix::FileSystem> ownFileSystem_;
    kalvix::FileSystem& fileSystem_;
    kalvix::Volumes volumes_;

  public:
    // Creates the window hidden, its controls with their stored settings, then runs
    // FormCreate.
    explicit TForm1(kalvix::WindowSetup setup = {});
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND Handle() const { return handle_; }

    TJvDirectoryListBox JvDirectoryListBox1;
    TJvDriveCombo JvDriveCombo1;
    TJvPanel JvPanel1;
    TJvSpeedButton JvSpeedButton1;
    TJvCheckBox JvCheckBox1;
    TJvCheckBox JvCheckBox2;

    // Shows the window, gives the directory list the focus and runs the message loop
    // until the window is closed.
    void Run();

    // After a failed command-line run, sets the options, the drive and the directory as the
    // run left them, and the Start button as the run left it; then raises the run's error,
    // which the error box shows. The run is not made again.
    void FormCreate();
    void JvSpeedButton1Click();
    // Key releases of the window and all its controls arrive here first.
    void FormKeyUp(WORD key, UINT shift);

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

    // The message loop's look at a message before it is dispatched (KeyPreview, the
    // dialog keys); true when it has been handled.
    bool PreTranslate(MSG& message);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowAbout();
    // Keeps the window's outer frame inside the work area of its monitor.
    void KeepOnScreen();
    // Places the controls and makes the fonts for the monitor's pixels per inch.
    void Layout(int dpi);
    // From the start of a run in the shown window to its end, the window paints its whole
    // client area itself, from the picture the controls showed at the start, with the Start
    // button's face drawn anew (RunCanvas).
    void FreezeControls();
    void ThawControls();
    void PaintRun(HDC dc);
    // Runs an event handler; the default error handler gets what escapes it, and after a
    // failed run the Start button is usable again once the error box is closed.
    template <class Handler>
    void Handle(Handler&& handler);

    HWND handle_ = nullptr;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    int dpi_ = 96;
    std::optional<kalvix::RunCanvas> runCanvas_;  // during a run in the shown window
    std::optional<kalvix::FailedRun> failedRun_;
    bool runFailed_ = false;
    int handling_ = 0;  // handlers under way: a modal box of one of them may be open
};
