// The program's entry: an unattended run from the command line, or the window.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ErrorReport.h"
#include "HeadlessHost.h"
#include "PosixFileSystem.h"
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
    if (items.size() <= 1) {
        std::cerr << title << ": cannot open the window: no display\n";
        return kalvix::kExitRunFailed;
    }
    if (items.size() < 4) {
        std::cerr << kalvix::UsageText(title);
        return kalvix::kExitUsage;
    }
    return RunHeadless(items, title);
}
