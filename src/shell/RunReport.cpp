#include "RunReport.h"

#include <cerrno>

#include "ErrorReport.h"
#include "Messages.h"
#include "SystemErrors.h"

namespace kalvix {

namespace {

// What a line says was not done, by what failed.
std::string_view NotDoneText(Operation operation) {
    switch (operation) {
        case Operation::Rename:
            // TRANSLATORS: the middle of "kalvix: PATH: not renamed: REASON"; "not listed"
            // and "not entered" likewise, of a directory that could not be read or entered.
            return Tr("not renamed");
        case Operation::List:
            return Tr("not listed");
        case Operation::Enter:
            break;
    }
    return Tr("not entered");
}

}  // namespace

void RunReport::NotDone(const FileError& error) {
    if (progress_ != nullptr && error.operation == Operation::Rename)
        progress_->NotRenamed();
    Write(out_,
          PassedOverLine(title_, error.path, NotDoneText(error.operation),
                         SystemErrorText(error.error)),
          RunOutcome::PassedOver);
}

void RunReport::Renamed(std::string_view from, std::string_view to) {
    if (progress_ != nullptr)
        progress_->Renamed();
    if (renames_ != nullptr)
        Write(*renames_, PathForLine(from) + " -> " + PathForLine(to), RunOutcome::Complete);
}

void RunReport::Examined(std::string_view where, std::size_t entries) {
    if (progress_ != nullptr)
        progress_->Examined(where, entries);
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

void RunReport::CountIn(ProgressCounter* progress) {
    const std::lock_guard lock(mutex_);
    progress_ = progress;
}

// From the end of the line, back to its start, clear: so a shorter line leaves nothing of
// a longer one.
constexpr std::string_view kClearLine = "\r\x1b[K";

void RunReport::DrawProgress(std::size_t width) {
    if (progress_ == nullptr)
        return;
    const std::string where = progress_->Where();
    std::string line(kClearLine);
    line += ProgressStatus(progress_->Counts(), progress_->Elapsed(), where, width);
    const std::lock_guard lock(mutex_);
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
    statusShown_ = true;
}

void RunReport::EndProgress() {
    if (progress_ == nullptr)
        return;
    Write(out_, ProgressSummary(title_, progress_->Counts(), progress_->Elapsed()),
          RunOutcome::Complete);
}

// A line goes out whole, in one piece, so that it never mixes with another writer's; a
// status line on the screen goes first.
void RunReport::Write(std::ostream& out, std::string line, RunOutcome met) {
    line.push_back('\n');
    const std::lock_guard lock(mutex_);
    outcome_ = Merged(outcome_, met);
    if (statusShown_) {
        out_.write(kClearLine.data(), static_cast<std::streamsize>(kClearLine.size()));
        out_.flush();
        statusShown_ = false;
    }
    errno = 0;
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
    if (!out && writeError_ == 0) {
        writeError_ = errno != 0 ? errno : EIO;
        outcome_ = Merged(outcome_, RunOutcome::InOutError);
    }
}

}  // namespace kalvix
