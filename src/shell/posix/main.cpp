// The program's entry: an unattended run from the command line, or the window.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "CommandLine.h"
#include "CommandLineJournal.h"
#include "DisplayProbe.h"
#include "DryRunFileSystem.h"
#include "ErrorReport.h"
#include "FailedRun.h"
#include "HeadlessHost.h"
#include "JournalWriter.h"
#include "Messages.h"
#include "PosixFileSystem.h"
#include "PosixRestore.h"
#include "ProgramVersion.h"
#include "RunReport.h"
#include "UndoRun.h"
#include "Usage.h"
#include "WindowLoader.h"

namespace {

std::string WriteErrorLine(const std::string& title, int error) {
    return kalvix::Filled(kalvix::Tr("{0}: write error: {1}"), {title, std::strerror(error)});
}

// Writes `text` to standard output; a text that does not arrive whole is an error.
kalvix::RunOutcome Print(const std::string& text, const std::string& title) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return kalvix::RunOutcome::Complete;
    std::cerr << WriteErrorLine(title, errno) << '\n';
    return kalvix::RunOutcome::InOutError;
}

bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return true;
    return false;
}

// The window, from its module, once a display has answered; `failure` is the command-line
// run that failed before it, which the window shows as it was left.
int ShowWindow(const std::string& programPath, const std::string& title,
               const kalvix::FailedRun* failure) {
    const kalvix::DisplayProbe display;
    if (!display.Answered()) {
        if (failure == nullptr)
            std::cerr << kalvix::Filled(kalvix::Tr("{0}: cannot open the window: no display"),
                                        {title})
                      << '\n';
        return kalvix::kExitRunFailed;
    }
    const kalvix::LoadedWindow window = kalvix::LoadWindow();
    if (window.entry == nullptr) {
        // A failed run's own line has said what went wrong.
        if (failure == nullptr)
            std::cerr << kalvix::Filled(kalvix::Tr("{0}: cannot open the window: {1}"),
                                        {title, window.problem})
                      << '\n';
        return kalvix::kExitRunFailed;
    }
    kalvix::WindowRequest request;
    request.version = KALVIX_VERSION;
    request.programPath = programPath.c_str();
    kalvix::FailedRunRecord record;
    if (failure != nullptr) {
        record = kalvix::RecordOf(*failure);
        request.failedRun = &record;
    }
    return window.entry(&request);
}

// The columns of the terminal on standard error; 80 when it does not say.
std::size_t TerminalWidth() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

// The --progress line, redrawn when standard error is a terminal.
kalvix::ProgressSession StartProgress(kalvix::RunReport& report, bool wanted) {
    if (isatty(STDERR_FILENO) != 1)
        return kalvix::ProgressSession(report, wanted, nullptr);
    return kalvix::ProgressSession(report, wanted, TerminalWidth);
}

// The run of a command line, made without the window, which opens only to show how it
// failed; then the window's session decides the exit status, which is returned. A dry run
// walks the real tree through a file system that renames nothing, and never opens the window.
std::optional<int> Run(const kalvix::Invocation& invocation, const std::string& title,
                       kalvix::RunReport& report, kalvix::ProgressSession& progress) {
    const kalvix::ProgramOptions& options = invocation.options;
    kalvix::PosixFileSystem system;
    kalvix::DryRunFileSystem dryRunSystem(system);
    kalvix::FileSystem& fileSystem = options.dryRun ? static_cast<kalvix::FileSystem&>(dryRunSystem)
                                                    : static_cast<kalvix::FileSystem&>(system);
    // The run stays in the working directory and opens a relative directory from there.
    kalvix::HeadlessHost host(fileSystem, &report, options.jobs);
    std::optional<int> status;
    const std::unique_ptr<kalvix::JournalWriter> journal =
        kalvix::StartJournal(invocation, title, fileSystem, std::cerr, status);
    if (status)
        return status;
    report.SetJournal(journal.get());
    // What was recorded reaches the disk however the run ends.
    try {
        kalvix::PerformCommandLine(invocation.items, std::string(), fileSystem, host);
        kalvix::FinishJournal(journal.get(), title, report, std::cerr);
    } catch (const std::exception& error) {
        kalvix::FinishJournal(journal.get(), title, report, std::cerr);
        // The line keeps the error where a script can read it; the box shows it to a user.
        report.Failed(error);
        if (!options.dryRun && !options.noWindow && DisplayNamed()) {
            progress.End();
            const kalvix::FailedRun failed =
                host.Failed(std::current_exception(), kalvix::StartDirectory(fileSystem));
            return ShowWindow(invocation.items.front(), title, &failed);
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    using Action = kalvix::Invocation::Action;
    using kalvix::ExitStatus;
    using kalvix::RunOutcome;
    kalvix::StartMessages();
    const kalvix::Invocation invocation = kalvix::ReadArguments(argc, argv);
    const std::string title = kalvix::TitleForLine(invocation.items.front());
    switch (invocation.action) {
        case Action::Help:
            return ExitStatus(Print(kalvix::UsageText(title), title));
        case Action::Version:
            return ExitStatus(Print(kalvix::VersionText(title), title));
        case Action::UsageError:
            std::cerr << kalvix::UsageErrorText(title, invocation);
            return ExitStatus(RunOutcome::UsageError);
        case Action::Window:
            return ShowWindow(invocation.items.front(), title, nullptr);
        case Action::Undo: {
            const kalvix::ProgramOptions& options = invocation.options;
            kalvix::PosixRestoreFileSystem fileSystem;
            const int status = kalvix::RunUndo({options.undo, options.dryRun, options.verbose},
                                               title, fileSystem, std::cout, std::cerr);
            if (std::cout.flush(); !std::cout) {
                std::cerr << WriteErrorLine(title, errno) << '\n';
                return ExitStatus(RunOutcome::InOutError);
            }
            return status;
        }
        case Action::Run:
            break;
    }
    for (const std::string& argument : invocation.ignored)
        std::cerr << kalvix::IgnoredArgumentLine(title, argument) << '\n';
    const bool printRenames = invocation.options.dryRun || invocation.options.verbose;
    kalvix::RunReport report(title, std::cerr, printRenames ? &std::cout : nullptr);
    kalvix::ProgressSession progress = StartProgress(report, invocation.options.progress);
    const std::optional<int> windowStatus = Run(invocation, title, report, progress);
    progress.End();
    if (const int error = report.WriteError()) {
        std::cerr << WriteErrorLine(title, error) << '\n';
        return ExitStatus(report.Outcome());
    }
    return windowStatus.value_or(ExitStatus(report.Outcome()));
}
