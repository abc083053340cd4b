// The program's entry on Windows: the command line as the system hands it over, split by
// the program's own rule; the window, through which a command-line run goes unseen.
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <string>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "ErrorReport.h"
#include "HandleStream.h"
#include "RunReport.h"
#include "Unit1.h"
#include "Usage.h"
#include "Wide.h"
#include "Win32FileSystem.h"

namespace {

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

// The window, and through it a command-line run when there is one (`report` given). A run
// that completes ends the program before the window is shown; after an error it opens, and
// the program ends with success once it is closed, as after interactive use: the error has
// been shown and written.
int RunWindow(const std::vector<std::string>& items, kalvix::RunReport* report) {
    // The shell's icons and names of drives and folders ask for it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int status = kalvix::kExitSuccess;
    {
        kalvix::WindowSetup setup;
        setup.commandLine = items;
        {
            kalvix::Win32FileSystem fileSystem;
            setup.startDirectory = kalvix::StartDirectory(fileSystem);
        }
        setup.commandLineReport = report;
        TForm1 form(std::move(setup));
        if (form.CommandLineCompleted()) {
            status = kalvix::ExitStatus(report->Outcome());
        } else {
            form.Run();
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return status;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    kalvix::DeclareDpiAwareness();
    using Action = kalvix::Invocation::Action;
    const kalvix::Invocation invocation =
        kalvix::ReadCommandLine(kalvix::SplitCommandLine(kalvix::Utf8FromWide(GetCommandLineW())));
    const std::string title = kalvix::ApplicationTitle(ExecutablePath());
    kalvix::Application::SetTitle(title);
    kalvix::HandleStream errors(GetStdHandle(STD_ERROR_HANDLE));
    switch (invocation.action) {
        case Action::Window:
            return RunWindow(invocation.items, nullptr);
        case Action::UsageError: {
            const std::string text = kalvix::UsageErrorText(title, invocation);
            errors << text;
            ShowErrorBox(text, title);
            return kalvix::ExitStatus(kalvix::RunOutcome::UsageError);
        }
        default:
            break;
    }
    for (const std::string& argument : invocation.ignored)
        errors << kalvix::IgnoredArgumentLine(title, argument) << '\n';
    kalvix::RunReport report(title, errors);
    return RunWindow(invocation.items, &report);
}
