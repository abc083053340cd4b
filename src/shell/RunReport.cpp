#include "RunReport.h"

#include <cerrno>

#include "ErrorReport.h"
#include "SystemErrors.h"

namespace kalvix {

void RunReport::NotRenamed(std::string_view path, const SystemError& error) {
    Write(out_, PassedOverLine(title_, path, "not renamed", SystemErrorText(error)),
          RunOutcome::PassedOver);
}

void RunReport::NotListed(std::string_view path, const SystemError& error) {
    Write(out_, PassedOverLine(title_, path, "not listed", SystemErrorText(error)),
          RunOutcome::PassedOver);
}

void RunReport::Renamed(std::string_view from, std::string_view to) {
    if (renames_ != nullptr)
        Write(*renames_, PathForLine(from) + " -> " + PathForLine(to), RunOutcome::Complete);
}

void RunReport::Failed(const std::exception& error) {
    Write(out_, ErrorLine(title_, error), RunOutcome::InOutError);
}

void RunReport::Met(RunOutcome outcome) {
    const std::lock_guard lock(mutex_);
    outcome_ = Merged(outcome_, outcome);
}

RunOutcome RunReport::Outcome() const {
    const std::lock_guard lock(mutex_);
    return outcome_;
}

int RunReport::WriteError() const {
    const std::lock_guard lock(mutex_);
    return writeError_;
}

// A line goes out whole, in one piece, so that it never mixes with another writer's.
void RunReport::Write(std::ostream& out, std::string line, RunOutcome met) {
    line.push_back('\n');
    const std::lock_guard lock(mutex_);
    outcome_ = Merged(outcome_, met);
    errno = 0;
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
    if (!out && writeError_ == 0) {
        writeError_ = errno != 0 ? errno : EIO;
        outcome_ = Merged(outcome_, RunOutcome::InOutError);
    }
}

}  // namespace kalvix
