// A walk host and a report that record what the walk does to them, for the walk's tests
// on each platform.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ProcessDirectory.h"

namespace kalvix::testing {

// A host that records what the walk does to it; an option may depend on the entry shown.
class RecordingHost final : public WalkHost {
  public:
    bool noRename = true;
    bool noEnter = true;
    std::function<bool(const std::string& caption)> noEnterFor;
    std::function<void(const std::string& caption)> onCaption;

    std::vector<std::string> captions;
    std::vector<std::string> events;
    bool enabled = true;
    std::string caption = "Start";
    int renameReads = 0;
    int enterReads = 0;

    bool DoNotRenameSubdirectories() override {
        ++renameReads;
        return noRename;
    }
    bool DoNotEnterSubdirectories() override {
        ++enterReads;
        return noEnterFor ? noEnterFor(caption) : noEnter;
    }
    void DisableStartButton() override {
        enabled = false;
        events.push_back("disable");
    }
    void ShowOnStartButton(std::string_view text) override {
        caption = text;
        events.push_back("caption");
        if (text != kStartCaption)
            captions.push_back(caption);
        if (onCaption)
            onCaption(caption);
    }
    void RepaintNow() override { events.push_back("repaint"); }
    void EnableStartButton() override {
        enabled = true;
        events.push_back("enable");
    }

    bool Shown(const std::string& path) const {
        return std::find(captions.begin(), captions.end(), path) != captions.end();
    }
    std::size_t IndexOf(const std::string& path) const {
        return static_cast<std::size_t>(std::find(captions.begin(), captions.end(), path) -
                                        captions.begin());
    }
};

// What the walk passed over, as "PATH: not renamed: N" and "PATH: not listed: N", N the
// system's own error number. The parallel walk reports from several threads at once.
class RecordingReport final : public WalkReport {
  public:
    std::vector<std::string> lines;

    void NotDone(const FileError& error) override {
        const char* what =
            error.operation == Operation::Rename ? ": not renamed: " : ": not listed: ";
        Add(error.path + what + std::to_string(error.error.native));
    }

  private:
    void Add(std::string line) {
        const std::lock_guard lock(mutex_);
        lines.push_back(std::move(line));
    }

    std::mutex mutex_;
};

}  // namespace kalvix::testing
