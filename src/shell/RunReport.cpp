#include "RunReport.h"

#include "ErrorReport.h"
#include "SystemErrors.h"

namespace kalvix {

namespace {

// What a line says was not done, by what failed.
std::string_view NotDoneText(Operation operation) {
    switch (operation) {
        case Operation::Rename:
            return "not renamed";
        case Operation::List:
            return "not listed";
        case Operation::Enter:
            break;
    }
    return "not entered";
}

}  // namespace

void RunReport::NotDone(const FileError& error) {
    Write(out_,
          PassedOverLine(title_, error.path, NotDoneText(error.operation),
                         SystemErrorText(error.error)),
          true);
}

void RunReport::Renamed(std::string_view from, std::string_view to) {
    if (renames_ != nullptr)
        Write(*renames_, PathForLine(from) + " -> " + PathForLine(to), false);
}

void RunReport::Failed(const std::exception& error) {
    Write(out_, ErrorLine(title_, error), false);
}

bool RunReport::PassedOver() const {
    const std::lock_guard lock(mutex_);
    return passedOver_;
}

// A line goes out whole, in one piece, so that it never mixes with another writer's.
void RunReport::Write(std::ostream& out, std::string line, bool passedOver) {
    line.push_back('\n');
    const std::lock_guard lock(mutex_);
    passedOver_ = passedOver_ || passedOver;
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
}

}  // namespace kalvix
