// The program's entry on Windows: the command line as the system hands it over, split by
// the program's own rule; a command-line run, made without the window, which opens only to
// show how the run failed; or the window.
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "CommandLineJournal.h"
#include "DryRunFileSystem.h"
#include "ErrorReport.h"
#include "FailedRun.h"
#include "HandleStream.h"
#include "HeadlessHost.h"
#include "Messages.h"
#include "ProgressLine.h"
#include "RunReport.h"
#include "SystemErrors.h"
#include "UndoRun.h"
#include "Unit1.h"
#include "Usage.h"
#include "Wide.h"
#include "Win32Errors.h"
#include "Win32FileSystem.h"
#include "Win32Restore.h"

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

// The window, until it is closed; `failure` is the command-line run that failed before it,
// which the window shows as it was left. The program then ends with success, as after
// interactive use: the error has been shown and written.
int RunWindow(const kalvix::FailedRun* failure) {
    // The shell's icons and names of drives and folders ask for it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    {
        kalvix::WindowSetup setup;
        if (failure != nullptr)
            setup.failedRun = *failure;
        TForm1 form(std::move(setup));
        form.Run();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return kalvix::kExitSuccess;
}

bool IsUsable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A program of the GUI subsystem started from a console has no standard output or error
// there: it writes to the console it was started from, unless they were redirected.
void AttachParentConsole() {
    const DWORD streams[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    bool missing = false;
    for (const DWORD stream : streams)
        missing = missing || !IsUsable(GetStdHandle(stream));
    if (!missing)
        return;
    // Access denied: the process has a console already (Wine hands a console's own to it).
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
        return;
    for (const DWORD stream : streams) {
        if (IsUsable(GetStdHandle(stream)))
            continue;
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE)
            SetStdHandle(stream, console);
    }
}

// Writes --help's or --version's text to standard output; with none (a start from the
// Run box), it shows in a box. A text that does not arrive whole is an error.
kalvix::RunOutcome Print(kalvix::HandleStream& out, kalvix::HandleStream& errors,
                         const std::string& text, const std::string& title) {
    if (!out.IsOpen()) {
        MessageBoxW(nullptr, kalvix::WideFromUtf8(text).c_str(),
                    kalvix::WideFromUtf8(title).c_str(), MB_OK | MB_ICONINFORMATION);
        return kalvix::RunOutcome::Complete;
    }
    out << text << std::flush;
    if (out)
        return kalvix::RunOutcome::Complete;
    errors << kalvix::Filled(kalvix::Tr("{0}: write error: {1}"),
                             {title, kalvix::SystemErrorText(kalvix::LastSystemError())})
           << '\n';
    return kalvix::RunOutcome::InOutError;
}

// The columns of the console on standard error; 80 when it does not say.
std::size_t ConsoleWidth(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info))
        return 80;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    return width > 0 ? static_cast<std::size_t>(width) : 80;
}

// The --progress line, redrawn when standard error is a console that takes the terminal's
// sequences.
kalvix::ProgressSession StartProgress(kalvix::RunReport& report, bool wanted,
                                      const kalvix::HandleStream& errors) {
    DWORD mode = 0;
    const HANDLE console = errors.Handle();
    if (!wanted || !errors.IsConsole() || !GetConsoleMode(console, &mode) ||
        !SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return kalvix::ProgressSession(report, wanted, nullptr);
    return kalvix::ProgressSession(report, wanted, [console] { return ConsoleWidth(console); });
}

// The run of a command line, without the window, on the threads --jobs asks for. When it
// ends with an error and a window may be shown, the window opens as the run left it and
// shows the error in its box. Returns the window's status when it opened.
std::optional<int> Run(const kalvix::Invocation& invocation, const std::string& title,
                       kalvix::RunReport& report, kalvix::ProgressSession& progress,
                       std::ostream& errors) {
    const kalvix::ProgramOptions& options = invocation.options;
    kalvix::Win32FileSystem system;
    kalvix::DryRunFileSystem dryRunSystem(system);
    kalvix::FileSystem& fileSystem = options.dryRun ? static_cast<kalvix::FileSystem&>(dryRunSystem)
                                                    : static_cast<kalvix::FileSystem&>(system);
    kalvix::HeadlessHost host(fileSystem, &report, options.jobs);
    std::optional<int> refused;
    const std::unique_ptr<kalvix::JournalWriter> journal =
        kalvix::StartJournal(invocation, title, fileSystem, errors, refused);
    if (refused)
        return refused;
    report.SetJournal(journal.get());
    try {
        kalvix::PerformCommandLine(invocation.items, std::string(), fileSystem, host);
        kalvix::FinishJournal(journal.get(), title, report, errors);
        return std::nullopt;
    } catch (const std::exception& error) {
        // What was recorded reaches the disk before any window: the window renames nothing
        // until its Start button, and its own runs keep no journal.
        kalvix::FinishJournal(journal.get(), title, report, errors);
        // The line keeps the error where a script can read it; the box shows it to a user.
        report.Failed(error);
        if (options.dryRun || options.noWindow)
            return std::nullopt;
        progress.End();
        const kalvix::FailedRun failed =
            host.Failed(std::current_exception(), kalvix::StartDirectory(fileSystem));
        return RunWindow(&failed);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    kalvix::DeclareDpiAwareness();
    kalvix::StartMessages();
    using Action = kalvix::Invocation::Action;
    using kalvix::ExitStatus;
    using kalvix::RunOutcome;
    // The items as the program's own rule splits them, then read as on Linux: the program
    // options before the first option argument.
    const kalvix::Invocation invocation =
        kalvix::ReadArguments(kalvix::SplitCommandLine(kalvix::Utf8FromWide(GetCommandLineW())));
    const std::string title = kalvix::ApplicationTitle(ExecutablePath());
    kalvix::Application::SetTitle(title);
    if (invocation.action == Action::Window)
        return RunWindow(nullptr);
    AttachParentConsole();
    kalvix::HandleStream out(GetStdHandle(STD_OUTPUT_HANDLE));
    kalvix::HandleStream errors(GetStdHandle(STD_ERROR_HANDLE));
    switch (invocation.action) {
        case Action::Help:
            return ExitStatus(Print(out, errors, kalvix::UsageText(title), title));
        case Action::Version:
            return ExitStatus(Print(out, errors, kalvix::VersionText(title), title));
        case Action::UsageError: {
            const std::string text = kalvix::UsageErrorText(title, invocation);
            errors << text << std::flush;
            if (!invocation.options.noWindow)
                ShowErrorBox(text, title);
            return ExitStatus(RunOutcome::UsageError);
        }
        case Action::Undo: {
            const kalvix::ProgramOptions& options = invocation.options;
            kalvix::Win32RestoreFileSystem fileSystem;
            const int status = kalvix::RunUndo({options.undo, options.dryRun, options.verbose},
                                               title, fileSystem, out, errors);
            if (out.flush(); !out) {
                errors << title
                       << ": write error: " << kalvix::SystemErrorText(kalvix::LastSystemError())
                       << '\n';
                return ExitStatus(RunOutcome::InOutError);
            }
            return status;
        }
        default:
            break;
    }
    for (const std::string& argument : invocation.ignored)
        errors << kalvix::IgnoredArgumentLine(title, argument) << '\n';
    const bool printRenames = invocation.options.dryRun || invocation.options.verbose;
    kalvix::RunReport report(title, errors, printRenames ? &out : nullptr);
    kalvix::ProgressSession progress = StartProgress(report, invocation.options.progress, errors);
    const std::optional<int> windowStatus = Run(invocation, title, report, progress, errors);
    progress.End();
    if (report.WriteError() != 0) {
        errors << kalvix::Filled(kalvix::Tr("{0}: write error: {1}"),
                                 {title, std::strerror(report.WriteError())})
               << '\n';
        return ExitStatus(report.Outcome());
    }
    return windowStatus.value_or(ExitStatus(report.Outcome()));
}
