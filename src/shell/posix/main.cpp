// The program's entry: an unattended run from the command line, or the window.
#include <QLoggingCategory>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Application.h"
#include "BlockedSignals.h"
#include "CommandLine.h"
#include "Display.h"
#include "DryRunFileSystem.h"
#include "ErrorReport.h"
#include "HeadlessHost.h"
#include "PosixFileSystem.h"
#include "RunReport.h"
#include "Unit1.h"
#include "Usage.h"

namespace {

// Writes `text` to standard output; a text that does not arrive whole is an error.
int Print(const std::string& text, const std::string& title) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return kalvix::kExitSuccess;
    std::cerr << title << ": write error: " << std::strerror(errno) << '\n';
    return kalvix::kExitRunFailed;
}

// A dry run walks the real tree through a file system that renames nothing.
int RunHeadless(const std::vector<std::string>& items, kalvix::RunReport& report, bool dryRun,
                std::size_t jobs) {
    kalvix::PosixFileSystem system;
    kalvix::DryRunFileSystem dryRunSystem(system);
    kalvix::FileSystem& fileSystem = dryRun ? static_cast<kalvix::FileSystem&>(dryRunSystem)
                                            : static_cast<kalvix::FileSystem&>(system);
    const std::string startDirectory = kalvix::StartDirectory(fileSystem);
    kalvix::HeadlessHost host(fileSystem, &report, jobs);
    try {
        kalvix::PerformCommandLine(items, startDirectory, fileSystem, host);
    } catch (const std::exception& error) {
        report.Failed(error);
        return kalvix::kExitRunFailed;
    }
    return report.PassedOver() ? kalvix::kExitIncomplete : kalvix::kExitSuccess;
}

// The window, and through it a command-line run when there is one (`report` given). A run
// that completes ends the program before the window is shown; after an error it opens.
int RunWindow(const std::vector<std::string>& items, kalvix::RunReport* report) {
    // A successful run prints nothing, Qt's notes included; QT_LOGGING_RULES brings them back.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    kalvix::WindowSetup setup;
    setup.commandLine = items;
    {
        // The window makes its own once Qt has opened what it opens, which the descriptor
        // budget is measured after.
        kalvix::PosixFileSystem fileSystem;
        setup.startDirectory = kalvix::StartDirectory(fileSystem);
    }
    setup.commandLineReport = report;
    std::optional<kalvix::Application> application;
    {
        // Qt's own threads start with every signal blocked, so that a signal sent to the
        // process comes to this thread, which holds it off while a rename must finish.
        const kalvix::BlockedSignals forQtThreads;
        application.emplace(items.front().c_str());
    }
    TForm1 form(std::move(setup));
    if (form.CommandLineCompleted())
        return report->PassedOver() ? kalvix::kExitIncomplete : kalvix::kExitSuccess;
    form.show();
    application->exec();
    return kalvix::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    using Action = kalvix::Invocation::Action;
    const kalvix::Invocation invocation = kalvix::ReadArguments(argc, argv);
    const std::string title = kalvix::ApplicationTitle(invocation.items.front());
    switch (invocation.action) {
        case Action::Help:
            return Print(kalvix::UsageText(title), title);
        case Action::Version:
            return Print(kalvix::VersionText(title), title);
        case Action::UsageError:
            std::cerr << kalvix::UsageErrorText(title, invocation.problem, invocation.offending);
            return kalvix::kExitUsage;
        case Action::Window:
            if (!kalvix::PrepareDisplay()) {
                std::cerr << title << ": cannot open the window: no display\n";
                return kalvix::kExitRunFailed;
            }
            return RunWindow(invocation.items, nullptr);
        case Action::Run:
            break;
    }
    for (const std::string& argument : invocation.ignored)
        std::cerr << kalvix::IgnoredArgumentLine(title, argument) << '\n';
    const bool printRenames = invocation.dryRun || invocation.verbose;
    kalvix::RunReport report(title, std::cerr, printRenames ? &std::cout : nullptr);
    // A plan is only printed: it never opens the window, nor an error box.
    const int status =
        invocation.dryRun || !kalvix::PrepareDisplay()
            ? RunHeadless(invocation.items, report, invocation.dryRun, invocation.jobs)
            : RunWindow(invocation.items, &report);
    if (printRenames && !std::cout) {
        std::cerr << title << ": write error\n";
        return kalvix::kExitRunFailed;
    }
    return status;
}
