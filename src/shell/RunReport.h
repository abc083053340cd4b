// The lines a command-line run writes to standard error as it goes: what it passed over,
// and the error that ended it.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "ProcessDirectory.h"
#include "ProgressLine.h"
#include "RunOutcome.h"

namespace kalvix {

// Safe to call from several threads at once.
class RunReport final : public WalkReport {
  public:
    // `renames`, when given, hears each rename as an "OLD -> NEW" line.
    RunReport(std::string title, std::ostream& out, std::ostream* renames = nullptr)
        : title_(std::move(title)), out_(out), renames_(renames) {}

    void NotDone(const FileError& error) override;
    void Renamed(std::string_view from, std::string_view to) override;
    void Examined(std::string_view where, std::size_t entries) override;
    // The error that ended the run.
    void Failed(const std::exception& error);
    // The journal the walk records its renames in; none when null.
    void SetJournal(RenameJournal* journal) { journal_ = journal; }
    RenameJournal* Journal() override { return journal_; }

    // Merges what the run met besides its lines.
    void Met(RunOutcome outcome);
    // PassedOver when some name kept its Russian letters or some directory was not listed,
    // InOutError once the run has failed.
    RunOutcome Outcome() const;
    // The errno of the first line that could not be written, which ends the run as an
    // input/output error; 0 when every line went out.
    int WriteError() const;

    // Counts the run in `progress` from now on.
    void CountIn(ProgressCounter* progress);
    // Draws the progress as a status line on the lines' stream, `width` columns wide; a
    // line written after it clears it first.
    void DrawProgress(std::size_t width);
    // Clears the status line, and writes the progress's summary line.
    void EndProgress();

  private:
    void Write(std::ostream& out, std::string line, RunOutcome met);

    std::string title_;
    std::ostream& out_;
    std::ostream* renames_;
    RenameJournal* journal_ = nullptr;
    // The walk's threads report at once: each line goes out whole, one at a time.
    mutable std::mutex mutex_;
    RunOutcome outcome_ = RunOutcome::Complete;
    int writeError_ = 0;
    ProgressCounter* progress_ = nullptr;
    bool statusShown_ = false;
};

// The --progress line of a run: counted while `wanted`, redrawn ten times a second at the
// width `terminalWidth` gives when standard error is a terminal (null when it is not).
class ProgressSession {
  public:
    ProgressSession(RunReport& report, bool wanted, std::function<std::size_t()> terminalWidth)
        : report_(report) {
        if (!wanted)
            return;
        counter_.emplace();
        report_.CountIn(&*counter_);
        if (terminalWidth)
            ticker_.emplace(
                [this, width = std::move(terminalWidth)] { report_.DrawProgress(width()); });
    }
    // The ticker holds `this`: the session stays where it was made.
    ProgressSession(const ProgressSession&) = delete;
    ProgressSession& operator=(const ProgressSession&) = delete;

    // The summary, once, before anything else is shown.
    void End() {
        ticker_.reset();
        if (counter_)
            report_.EndProgress();
        report_.CountIn(nullptr);
        counter_.reset();
    }

  private:
    RunReport& report_;
    std::optional<ProgressCounter> counter_;
    std::optional<ProgressTicker> ticker_;
};

}  // namespace kalvix
