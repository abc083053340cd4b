// The lines a command-line run writes to standard error as it goes: what it passed over,
// and the error that ended it.
#pragma once

#include <exception>
#include <ostream>
#include <string>

#include "ProcessDirectory.h"

namespace kalvix {

class RunReport final : public WalkReport {
  public:
    RunReport(std::string title, std::ostream& out) : title_(std::move(title)), out_(out) {}

    void NotRenamed(std::string_view path, const SystemError& error) override;
    void NotListed(std::string_view path, const SystemError& error) override;
    // The error that ended the run.
    void Failed(const std::exception& error);

    // True when some name kept its Russian letters or some directory was not listed.
    bool PassedOver() const { return passedOver_; }

  private:
    void Write(std::string line);

    std::string title_;
    std::ostream& out_;
    bool passedOver_ = false;
};

}  // namespace kalvix
