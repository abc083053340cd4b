// The program's entry on Windows: the command line as the system hands it over, split by
// the program's own rule, and a run on the stand-in host until the window is built.
#include <windows.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "ErrorReport.h"
#include "HandleStream.h"
#include "HeadlessHost.h"
#include "RunReport.h"
#include "Usage.h"
#include "Wide.h"
#include "Win32FileSystem.h"

namespace {

constexpr char kNoWindow[] =
    "The window is not part of this build yet. Start the program with two option "
    "arguments and a directory, such as: kalvix r o D:\\Music";

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return "kalvix.exe";
        if (length < path.size()) {
            path.resize(length);
            return kalvix::Utf8FromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

// The application's error box: the stop icon, one OK button, the title as its caption.
void ShowErrorBox(const std::string& text, const std::string& title) {
    MessageBoxW(nullptr, kalvix::WideFromUtf8(text).c_str(), kalvix::WideFromUtf8(title).c_str(),
                MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using Action = kalvix::Invocation::Action;
    const kalvix::Invocation invocation =
        kalvix::ReadCommandLine(kalvix::SplitCommandLine(kalvix::Utf8FromWide(GetCommandLineW())));
    const std::string title = kalvix::ApplicationTitle(ExecutablePath());
    kalvix::HandleStream errors(GetStdHandle(STD_ERROR_HANDLE));
    switch (invocation.action) {
        case Action::Window:
            errors << title << ": " << kNoWindow << '\n';
            ShowErrorBox(kNoWindow, title);
            return kalvix::kExitRunFailed;
        case Action::UsageError: {
            const std::string text =
                kalvix::UsageErrorText(title, invocation.problem, invocation.offending);
            errors << text;
            ShowErrorBox(text, title);
            return kalvix::kExitUsage;
        }
        default:
            break;
    }
    for (const std::string& argument : invocation.ignored)
        errors << kalvix::IgnoredArgumentLine(title, argument) << '\n';
    kalvix::RunReport report(title, errors);
    kalvix::Win32FileSystem fileSystem;
    const std::string startDirectory = kalvix::StartDirectory(fileSystem);
    kalvix::HeadlessHost host(fileSystem, &report);
    try {
        kalvix::PerformCommandLine(invocation.items, startDirectory, fileSystem, host);
    } catch (const std::exception& error) {
        report.Failed(error);
        ShowErrorBox(kalvix::ErrorBoxText(error), title);
        return kalvix::kExitRunFailed;
    }
    return report.PassedOver() ? kalvix::kExitIncomplete : kalvix::kExitSuccess;
}
