// The program's entry: an unattended run from the command line, or the window.
#include <QLoggingCategory>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "Display.h"
#include "ErrorReport.h"
#include "HeadlessHost.h"
#include "PosixFileSystem.h"
#include "Unit1.h"
#include "Usage.h"

namespace {

std::string StartDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

int RunHeadless(const std::vector<std::string>& items, const std::string& title) {
    const std::string startDirectory = StartDirectory();
    kalvix::PosixFileSystem fileSystem;
    kalvix::HeadlessHost host(fileSystem);
    try {
        kalvix::PerformCommandLine(items, startDirectory, host);
    } catch (const std::exception& error) {
        std::cerr << kalvix::ErrorLine(title, error) << '\n';
        return kalvix::kExitRunFailed;
    }
    return kalvix::kExitSuccess;
}

// The window, and through it a command-line run when there is one. A run that completes
// ends the program before the window is shown; after an error the window opens.
int RunWindow(const char* programPath, const std::vector<std::string>& items) {
    // A successful run prints nothing, Qt's notes included; QT_LOGGING_RULES brings them back.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    kalvix::WindowSetup setup;
    setup.commandLine = items;
    setup.startDirectory = StartDirectory();
    kalvix::Application application(programPath);
    TForm1 form(std::move(setup));
    if (form.CommandLineCompleted())
        return kalvix::kExitSuccess;
    form.show();
    application.exec();
    return kalvix::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> items = kalvix::ArgumentsFromArgv(argc, argv);
    const std::string title = kalvix::ApplicationTitle(argc > 0 ? argv[0] : "kalvix");
    if (items.size() == 2 && (items[1] == "--help" || items[1] == "-h")) {
        std::cout << kalvix::UsageText(title);
        return kalvix::kExitSuccess;
    }
    if (items.size() == 2 && items[1] == "--version") {
        std::cout << kalvix::VersionText(title);
        return kalvix::kExitSuccess;
    }
    const char* programPath = argc > 0 ? argv[0] : "kalvix";
    if (items.size() <= 1) {
        if (!kalvix::PrepareDisplay()) {
            std::cerr << title << ": cannot open the window: no display\n";
            return kalvix::kExitRunFailed;
        }
        return RunWindow(programPath, items);
    }
    if (items.size() < 4) {
        std::cerr << kalvix::UsageText(title);
        return kalvix::kExitUsage;
    }
    if (!kalvix::PrepareDisplay())
        return RunHeadless(items, title);
    return RunWindow(programPath, items);
}
