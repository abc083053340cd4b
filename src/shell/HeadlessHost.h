// Holds the options, the selected directory and the Start button of a command-line
// run when there is no display to put the window on.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "FailedRun.h"
#include "FileSystem.h"
#include "ProcessDirectory.h"
#include "WalkHost.h"

namespace kalvix {

class HeadlessHost final : public WalkHost, public CommandLineTarget {
  public:
    // `report` hears what the run passes over; none when null. The run walks on `jobs`
    // threads, on DefaultJobs() for 0.
    explicit HeadlessHost(FileSystem& fileSystem, WalkReport* report = nullptr,
                          std::size_t jobs = 1);

    // WalkHost
    bool DoNotRenameSubdirectories() override { return options_.doNotRenameSubdirectories; }
    bool DoNotEnterSubdirectories() override { return options_.doNotEnterSubdirectories; }
    void DisableStartButton() override { startEnabled_ = false; }
    void ShowOnStartButton(std::string_view text) override { startCaption_.assign(text); }
    void RepaintNow() override {}
    bool ShowsEntries() const override { return false; }
    void EnableStartButton() override { startEnabled_ = true; }
    // Nothing after the run looks at the current directory.
    SystemError EnterDirectory(kalvix::Directory&) override { return {}; }

    // CommandLineTarget
    WalkOptions Options() override { return options_; }
    void SetOptions(const WalkOptions& options) override { options_ = options; }
    void SelectDriveOf(const std::string& directory) override;
    void SelectDirectory(const std::string& directory,
                         std::unique_ptr<kalvix::Directory> opened) override;
    void ClickStart() override;
    bool InStartDirectory() const override { return true; }

    const std::string& Directory() const { return directory_; }
    bool StartEnabled() const { return startEnabled_; }
    const std::string& StartCaption() const { return startCaption_; }

    // What the window takes over of this run once `error` has ended it: the options, the
    // directory if it was selected (read against `startDirectory` when relative), and
    // whether the walk had begun.
    FailedRun Failed(std::exception_ptr error, const std::string& startDirectory) const;

  private:
    FileSystem& fileSystem_;
    WalkReport* report_;
    std::size_t jobs_;
    WalkOptions options_;
    std::string directory_;
    bool selected_ = false;
    bool started_ = false;
    std::unique_ptr<kalvix::Directory> opened_;  // the selected directory, for the run
    bool startEnabled_ = true;
    std::string startCaption_;
};

}  // namespace kalvix
