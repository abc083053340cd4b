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
#include "FileSystem.h"
#include "RunCanvas.h"
#include "RunReport.h"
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
    std::vector<std::string> commandLine;        // the program's path first, as ReadCommandLine
    std::string startDirectory;                  // the working directory the program started in
    FileSystem* fileSystem = nullptr;            // the system's own when null
    std::optional<std::vector<Volume>> volumes;  // the file system's own when not given
    RunReport* commandLineReport = nullptr;      // hears what a command-line run passes over
};

}  // namespace kalvix

class TForm1 final : public kalvix::WalkHost, public kalvix::CommandLineTarget {
    // Declared first: the controls below are built on them.
    std::unique_ptr<kalvix::FileSystem> ownFileSystem_;
    kalvix::FileSystem& fileSystem_;
    kalvix::Volumes volumes_;

  public:
    // Creates the window hidden, its controls with their stored settings, then runs
    // FormCreate: with a command line, the run happens here.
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

    // True when FormCreate performed a command-line run to its end: the program ends
    // without showing the window.
    bool CommandLineCompleted() const { return commandLineCompleted_; }

    // Shows the window, gives the directory list the focus and runs the message loop
    // until the window is closed.
    void Run();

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

    // kalvix::CommandLineTarget
    kalvix::WalkOptions Options() override;
    void SetOptions(const kalvix::WalkOptions& options) override;
    void SelectDriveOf(const std::string& directory) override;
    void SelectDirectory(const std::string& directory,
                         std::unique_ptr<kalvix::Directory> opened = nullptr) override;
    void ClickStart() override;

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
    std::vector<std::string> commandLine_;
    std::string startDirectory_;
    kalvix::RunReport* commandLineReport_;
    kalvix::WalkReport* runReport_ = nullptr;  // the command line's run is reported, no other
    bool commandLineCompleted_ = false;
    bool runFailed_ = false;
    int handling_ = 0;  // handlers under way: a modal box of one of them may be open
};
