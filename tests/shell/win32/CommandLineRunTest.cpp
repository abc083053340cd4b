// Runs of the real kalvix.exe, started as Windows starts a program: one command line,
// wide. A run that ends in an error box gets its box closed here, once its caption and
// text have been read, and then the window that opens after it; none is left open to
// hang the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "TempTree.h"
#include "Wide.h"

namespace kalvix {
namespace {

using testing::TempTree;

// The executable by the path Wine gives the Linux root, Z:, or the one KALVIX_EXECUTABLE
// names where a test runs a copy.
std::string Executable() {
    const char* copy = std::getenv("KALVIX_EXECUTABLE");
    std::string path = copy != nullptr ? copy : std::string("Z:") + KALVIX_EXECUTABLE;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// The program speaks Russian under a Russian user interface language, as the test's
// Russian locale gives it under Wine, and English otherwise.
bool RussianInterface() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
}

std::string Said(const std::string& english, const std::string& russian) {
    return RussianInterface() ? russian : english;
}

struct Box {
    std::string caption;
    std::string text;
    // The Start button of the program's window, hidden or not, while the box was open.
    std::string startCaption;
    bool startEnabled = false;
};

struct Outcome {
    DWORD exitCode = 0;
    std::string output;  // standard output
    std::string errors;  // standard error
    std::vector<Box> boxes;
    bool windowShown = false;
    std::size_t boxesBeforeWindow = 0;
};

std::string WindowText(HWND window) {
    wchar_t buffer[1024];
    const int length = GetWindowTextW(window, buffer, 1024);
    return Utf8FromWide(std::wstring_view(buffer, static_cast<std::size_t>(length)));
}

// The message boxes of process `pid`: read, then closed with their OK button; and its
// main window, closed once it shows.
class BoxCloser {
  public:
    explicit BoxCloser(DWORD pid) : pid_(pid), thread_([this] { Watch(); }) {}
    ~BoxCloser() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    void Report(Outcome& outcome) {
        Stop();
        outcome.boxes = boxes_;
        outcome.windowShown = windowShown_;
        outcome.boxesBeforeWindow = boxesBeforeWindow_;
    }

  private:
    void Watch() {
        while (!stop_) {
            HWND box = nullptr;
            while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(box, &owner);
                if (owner != pid_ || !IsWindowVisible(box) || seen_.count(box))
                    continue;
                // A box may show before its text is in place; it is read once it is.
                const HWND text = GetDlgItem(box, 0xFFFF);
                if (text == nullptr || WindowText(text).empty())
                    continue;
                seen_.insert(box);
                Box seen{WindowText(box), WindowText(text), {}, false};
                if (const HWND start = StartButton()) {
                    seen.startCaption = WindowText(start);
                    seen.startEnabled = IsWindowEnabled(start) != FALSE;
                }
                boxes_.push_back(seen);
                // Posted: a box whose program is ending would leave a sent message unanswered.
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            HWND window = nullptr;
            while ((window = FindWindowExW(nullptr, window, L"TForm1", nullptr)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner != pid_ || !IsWindowVisible(window) || !seen_.insert(window).second)
                    continue;
                if (!windowShown_)
                    boxesBeforeWindow_ = boxes_.size();
                windowShown_ = true;
                PostMessageW(window, WM_CLOSE, 0, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    HWND StartButton() const {
        HWND window = nullptr;
        while ((window = FindWindowExW(nullptr, window, L"TForm1", nullptr)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != pid_)
                continue;
            const HWND panel = FindWindowExW(window, nullptr, L"TJvPanel", nullptr);
            return panel ? FindWindowExW(panel, nullptr, L"TJvSpeedButton", nullptr) : nullptr;
        }
        return nullptr;
    }

    DWORD pid_;
    std::vector<Box> boxes_;
    std::set<HWND> seen_;
    bool windowShown_ = false;
    std::size_t boxesBeforeWindow_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Reads a pipe to its end on a thread of its own.
class PipeReader {
  public:
    PipeReader() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        EXPECT_TRUE(CreatePipe(&readEnd_, &writeEnd_, &inherit, 0));
        SetHandleInformation(readEnd_, HANDLE_FLAG_INHERIT, 0);
    }
    ~PipeReader() {
        if (thread_.joinable())
            thread_.join();
        CloseHandle(readEnd_);
    }
    HANDLE WriteEnd() const { return writeEnd_; }
    // Once the child holds the write end: reads until it closes it.
    void Start() {
        CloseHandle(writeEnd_);
        thread_ = std::thread([this] {
            char buffer[4096];
            DWORD read = 0;
            while (ReadFile(readEnd_, buffer, sizeof buffer, &read, nullptr) && read > 0)
                text_.append(buffer, read);
        });
    }
    std::string Text() {
        thread_.join();
        return text_;
    }

  private:
    HANDLE readEnd_ = nullptr;
    HANDLE writeEnd_ = nullptr;
    std::string text_;
    std::thread thread_;
};

// Starts kalvix.exe with `arguments` (the rest of its command line) in `directory`.
Outcome RunKalvix(const std::string& arguments, const std::string& directory = {}) {
    PipeReader output;
    PipeReader errors;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = errors.WriteEnd();
    startup.hStdOutput = output.WriteEnd();
    startup.hStdInput = nullptr;
    // By append: GCC 12 warns falsely of an overlap in "\"" + path + "\" " at -O2.
    std::string command(1, '"');
    command.append(Executable()).append("\" ").append(arguments);
    std::wstring line = WideFromUtf8(command);
    const std::wstring where = WideFromUtf8(directory);
    PROCESS_INFORMATION process{};
    Outcome outcome;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        directory.empty() ? nullptr : where.c_str(), &startup, &process)) {
        ADD_FAILURE() << "cannot start " << Executable() << ": " << GetLastError();
        return outcome;
    }
    output.Start();
    errors.Start();
    BoxCloser closer(process.dwProcessId);
    if (WaitForSingleObject(process.hProcess, 60'000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "kalvix.exe did not end within a minute: " << arguments;
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &outcome.exitCode);
    outcome.output = output.Text();
    outcome.errors = errors.Text();
    closer.Report(outcome);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return outcome;
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

TEST(CommandLineRun, RenamesTheTreeAndSaysNothing) {
    TempTree tree;
    tree.File("Прочьти.txt");
    tree.File("Папка/Дом日本.txt");
    const Outcome outcome = RunKalvix("r o " + Quoted(tree.Root()));
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_FALSE(outcome.windowShown);  // the run went through the hidden window
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Prochti.txt", "Papka", "Papka/Dom日本.txt"}));
}

TEST(CommandLineRun, ArgumentsAsTheSplittingReadsThem) {
    TempTree tree;
    tree.File("Моя папка/Файл.txt");
    tree.File("Моя папка/Каталог/Файл.txt");
    // Quotes keep the blank and are dropped; -r -o renames only the files directly in it;
    // the drive letter in lower case and an argument after the third change nothing.
    std::string directory = tree.Path("Моя папка");
    directory[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(directory[0])));
    const Outcome outcome = RunKalvix("-R -O \"\"" + Quoted(directory) + " extra");
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_EQ(outcome.errors, Said("kalvix: extra argument 'extra' ignored\n",
                                   "kalvix: лишний аргумент 'extra' пропущен\n"));
    EXPECT_EQ(tree.Entries(),
              (std::set<std::string>{"Моя папка", "Моя папка/Faiyl.txt", "Моя папка/Каталог",
                                     "Моя папка/Каталог/Файл.txt"}));
}

TEST(CommandLineRun, ARelativeDirectoryIsReadAgainstTheStartDirectory) {
    TempTree tree;
    tree.File("Папка/Файл.txt");
    tree.File("Файл.txt");
    const Outcome outcome = RunKalvix("r o Папка", tree.Root());
    EXPECT_EQ(outcome.exitCode, 0u) << outcome.errors;
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Папка", "Папка/Faiyl.txt", "Файл.txt"}));
}

TEST(CommandLineRun, ANameTakenIsPassedOverAndTheRunSaysSo) {
    TempTree tree;
    tree.File("Мат.txt");
    tree.File("mat.TXT");
    tree.File("Дом.txt");
    const Outcome outcome = RunKalvix("r o " + Quoted(tree.Root()));
    EXPECT_EQ(outcome.exitCode, 3u);
    EXPECT_TRUE(outcome.errors.starts_with("kalvix: " + tree.Path("Мат.txt") +
                                           Said(": not renamed: ", ": не переименовано: ")))
        << outcome.errors;
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Мат.txt", "mat.TXT", "Dom.txt"}));
}

// The error box: the application's title as caption, the error's text with a full stop;
// after an error of the run the window opens, and once it is closed the program ends with
// success, as a window can be shown. A usage error starts no run and opens no window.
TEST(CommandLineRun, ErrorsGoToTheBoxAndToStandardError) {
    TempTree tree;
    tree.File("Файл");
    // The error texts of the input/output errors are the same in every language.
    const std::string usage = Said(
        "kalvix: missing OPTION2 and DIRECTORY arguments\nTry 'kalvix --help' for more "
        "information.\n",
        "kalvix: не заданы аргументы OPTION2 и DIRECTORY\nПо команде «kalvix --help» можно "
        "получить дополнительную информацию.\n");
    const struct {
        std::string arguments;
        DWORD exitCode;
        std::string text;
        std::string line;
        bool window;
    } cases[] = {
        {"r o " + Quoted(tree.Path("Нет")), 0, "File not found.",
         "kalvix: " + tree.Path("Нет") + ": File not found.\n", true},
        {"r o " + Quoted(tree.Path("Файл")), 0, "I/O error 267.",
         "kalvix: " + tree.Path("Файл") + ": I/O error 267.\n", true},
        {"r o D:Music", 0, "File not found.", "kalvix: D:Music: File not found.\n", true},
        {"r", 2, usage, usage, false},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunKalvix(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(outcome.errors, c.line) << c.arguments;
        ASSERT_EQ(outcome.boxes.size(), 1u) << c.arguments;
        EXPECT_EQ(outcome.boxes[0].caption, "kalvix");
        std::string shown = outcome.boxes[0].text;
        std::erase(shown, '\r');  // should the box give Windows' line ends back
        EXPECT_EQ(shown, c.text) << c.arguments;
        EXPECT_EQ(outcome.windowShown, c.window) << c.arguments;
        if (c.window) {
            EXPECT_EQ(outcome.boxesBeforeWindow, 1u) << c.arguments;
        }
    }
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Файл"}));
}

// After a run that failed in its walk, the box shows over the Start button as the run left
// it, disabled on the directory that failed, and then the window. Закрыто is renamed, then
// cannot be entered: the test holds it open sharing no reading.
TEST(CommandLineRun, AFailedWalkShowsItsBoxOverTheStartButtonOnThePathThatFailed) {
    TempTree tree;
    tree.File("Закрыто/Файл.txt");
    const HANDLE held = CreateFileW(WideFromUtf8(tree.Path("Закрыто")).c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    const Outcome outcome = RunKalvix("r o " + Quoted(tree.Root()));
    CloseHandle(held);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_EQ(outcome.errors, "kalvix: " + tree.Path("Zakrito") + ": I/O error 32.\n");
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text, "I/O error 32.");
    EXPECT_EQ(outcome.boxes[0].startCaption, tree.Path("Zakrito"));
    EXPECT_FALSE(outcome.boxes[0].startEnabled);
    EXPECT_TRUE(outcome.windowShown);
    EXPECT_EQ(outcome.boxesBeforeWindow, 1u);
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Zakrito", "Zakrito/Файл.txt"}));
}

// The Russian run of these tests is the Russian interface: else it would test English twice.
TEST(CommandLineRun, TheLocaleOfTheTestGivesItsInterfaceLanguage) {
    const char* lang = std::getenv("LANG");
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(RussianInterface(), std::string_view(lang).starts_with("ru_"));
}

// The program options' text goes to redirected standard output, with no box.
TEST(CommandLineRun, ProgramOptionsWriteToStandardOutput) {
    const Outcome help = RunKalvix("--help");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_TRUE(help.output.starts_with(
        Said("Usage: kalvix [PROGRAM-OPTION]...", "Использование: kalvix [PROGRAM-OPTION]...")))
        << help.output;
    EXPECT_NE(help.output.find(Said("\n  -h, --help          display this help and exit\n",
                                    "\n  -h, --help          показать эту справку и выйти\n")),
              std::string::npos)
        << help.output;
    for (const char* option : {"--dry-run", "--verbose", "--jobs", "--no-window", "--progress"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    EXPECT_EQ(help.errors, "");
    EXPECT_TRUE(help.boxes.empty());
    const Outcome version = RunKalvix("--version");
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_TRUE(version.output.starts_with("kalvix (Kalvix Renamer) ")) << version.output;
    EXPECT_NE(version.output.find(Said("License MIT", "Лицензия MIT")), std::string::npos);
    EXPECT_TRUE(version.boxes.empty());
}

// Started from a console with no standard output of its own, as a console starts a program
// of the GUI subsystem, the program writes its text to that console.
TEST(CommandLineRun, ProgramOptionsWriteToTheConsoleTheyWereStartedFrom) {
    const HANDLE savedOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE savedErrors = GetStdHandle(STD_ERROR_HANDLE);
    const HANDLE savedInput = GetStdHandle(STD_INPUT_HANDLE);
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // and none: the program finds the console
    std::wstring line = WideFromUtf8("\"" + Executable() + "\" --version");
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60'000), WAIT_OBJECT_0);
    DWORD exitCode = 99;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &info));
    const auto cells =
        static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwCursorPosition.Y + 1);
    std::wstring screen(cells, L' ');
    DWORD read = 0;
    ASSERT_TRUE(ReadConsoleOutputCharacterW(console, screen.data(), cells, COORD{0, 0}, &read));
    CloseHandle(console);
    FreeConsole();
    SetStdHandle(STD_OUTPUT_HANDLE, savedOutput);
    SetStdHandle(STD_ERROR_HANDLE, savedErrors);
    SetStdHandle(STD_INPUT_HANDLE, savedInput);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_NE(screen.find(L"kalvix (Kalvix Renamer) "), std::wstring::npos) << Utf8FromWide(screen);
    // The console shows the Russian text as its characters, whatever its code page.
    EXPECT_NE(screen.find(WideFromUtf8(Said("License MIT: ", "Лицензия MIT: "))),
              std::wstring::npos)
        << Utf8FromWide(screen);
}

// --dry-run prints what it would rename and renames nothing; --verbose prints what it
// renames; --jobs walks on threads to the same end.
TEST(CommandLineRun, DryRunVerboseAndJobs) {
    TempTree tree;
    tree.File("Ёж.txt");
    tree.File("Папка/Файл.txt");
    const std::string expected = tree.Path("Ёж.txt") + " -> " + tree.Path("YOzh.txt") + "\n" +
                                 tree.Path("Папка") + " -> " + tree.Path("Papka") + "\n" +
                                 tree.Path("Papka/Файл.txt") + " -> " +
                                 tree.Path("Papka/Faiyl.txt") + "\n";
    const auto sorted = [](const std::string& text) {
        std::multiset<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.insert(line);
        return lines;
    };
    const Outcome dryRun = RunKalvix("--dry-run r o " + Quoted(tree.Root()));
    EXPECT_EQ(dryRun.exitCode, 0u) << dryRun.errors;
    EXPECT_EQ(sorted(dryRun.output), sorted(expected));
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Ёж.txt", "Папка", "Папка/Файл.txt"}));
    const Outcome verbose = RunKalvix("--verbose --jobs 4 r o " + Quoted(tree.Root()));
    EXPECT_EQ(verbose.exitCode, 0u) << verbose.errors;
    EXPECT_EQ(sorted(verbose.output), sorted(expected));
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"YOzh.txt", "Papka", "Papka/Faiyl.txt"}));
    EXPECT_TRUE(verbose.boxes.empty());
    EXPECT_FALSE(verbose.windowShown);
}

// --no-window: an input/output error ends the run at once with its line and status 1, and
// neither a box nor the window is shown; nor is one for a usage error.
TEST(CommandLineRun, NoWindowEndsAtTheErrorWithItsLine) {
    TempTree tree;
    const auto start = std::chrono::steady_clock::now();
    const Outcome missing = RunKalvix("--no-window r o " + Quoted(tree.Path("Нет")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(missing.exitCode, 1u);
    EXPECT_EQ(missing.errors, "kalvix: " + tree.Path("Нет") + ": File not found.\n");
    EXPECT_TRUE(missing.boxes.empty());
    EXPECT_FALSE(missing.windowShown);
    const Outcome usage = RunKalvix("--no-window r");
    EXPECT_EQ(usage.exitCode, 2u);
    EXPECT_TRUE(usage.errors.starts_with(
        Said("kalvix: missing OPTION2 and DIRECTORY", "kalvix: не заданы аргументы OPTION2")))
        << usage.errors;
    EXPECT_TRUE(usage.boxes.empty());
}

// Until the journal is written on Windows, asking for one is refused before anything is
// renamed, rather than making a run that cannot be taken back.
TEST(CommandLineRun, TheJournalIsRefusedBeforeAnythingIsRenamed) {
    TempTree tree;
    tree.File("Ёж.txt");
    const std::string refused =
        Said("kalvix: --journal and --undo are not available on Windows yet\n",
             "kalvix: --journal и --undo в Windows пока недоступны\n");
    const Outcome journal = RunKalvix("--no-window --journal " + Quoted(tree.Path("j.txt")) +
                                      " r o " + Quoted(tree.Root()));
    EXPECT_EQ(journal.exitCode, 2u);
    EXPECT_EQ(journal.errors, refused);
    const Outcome undo = RunKalvix("--no-window --undo " + Quoted(tree.Path("j.txt")));
    EXPECT_EQ(undo.exitCode, 2u);
    EXPECT_EQ(undo.errors, refused);
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Ёж.txt"}));
}

// As root Wine enters every directory and writes in every one, so these cases run only
// from as_nobody_test.sh, as an unprivileged user, on the directories it stages:
// Закрыто (mode 000) and "Только чтение" (mode 555, holding Файл.txt).
TEST(CommandLineRunAsNobody, DirectoriesWithoutPermissions) {
    const char* staged = std::getenv("KALVIX_STAGED_TREE");
    if (staged == nullptr)
        GTEST_SKIP() << "run by as_nobody_test.sh as an unprivileged user";
    const std::string closed = std::string(staged) + "\\Закрыто";
    const Outcome denied = RunKalvix("r o " + Quoted(closed));
    EXPECT_EQ(denied.exitCode, 0u);  // the window was shown, then closed
    EXPECT_EQ(denied.errors, "kalvix: " + closed + ": File access denied.\n");
    ASSERT_EQ(denied.boxes.size(), 1u);
    EXPECT_EQ(denied.boxes[0].text, "File access denied.");
    EXPECT_TRUE(denied.windowShown);
    EXPECT_EQ(denied.boxesBeforeWindow, 1u);

    const std::string readOnly = std::string(staged) + "\\Только чтение";
    const Outcome passedOver = RunKalvix("r o " + Quoted(readOnly));
    EXPECT_EQ(passedOver.exitCode, 3u);
    EXPECT_TRUE(passedOver.errors.starts_with(
        "kalvix: " + readOnly +
        Said("\\Файл.txt: not renamed: ", "\\Файл.txt: не переименовано: ")))
        << passedOver.errors;
    EXPECT_TRUE(passedOver.boxes.empty());
    EXPECT_NE(GetFileAttributesW(WideFromUtf8(readOnly + "\\Файл.txt").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace kalvix
