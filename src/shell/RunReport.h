// The lines a command-line run writes to standard error as it goes: what it passed over,
// and the error that ended it.
#pragma once

#include <exception>
#include <mutex>
#include <ostream>
#include <string>

#include "ProcessDirectory.h"

namespace kalvix {

// Safe to call from several threads at once.
class RunReport final : public WalkReport {
  public:
    // `renames`, when given, hears each rename as an "OLD -> NEW" line.
    RunReport(std::string title, std::ostream& out, std::ostream* renames = nullptr)
        : title_(std::move(title)), out_(out), renames_(renames) {}

    void NotDone(const FileError& error) override;
    void Renamed(std::string_view from, std::string_view to) override;
    // The error that ended the run.
    void Failed(const std::exception& error);

    // True when some name kept its Russian letters or some directory was not listed.
    bool PassedOver() const;

  private:
    void Write(std::ostream& out, std::string line, bool passedOver);

    std::string title_;
    std::ostream& out_;
    std::ostream* renames_;
    // The walk's threads report at once: each line goes out whole, one at a time.
    mutable std::mutex mutex_;
    bool passedOver_ = false;
};

}  // namespace kalvix
