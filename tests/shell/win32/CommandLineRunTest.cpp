// Runs of the real kalvix.exe, started as Windows starts a program: one command line,
// wide. A run that ends in an error box gets its box closed here, once its caption and
// text have been read, and then the window that opens after it; none is left open to
// hang the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "Journal.h"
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

// Which file the entry at `path` is: the volume's serial number and the file index, the
// entry itself where it is a reparse point.
std::pair<DWORD, std::uint64_t> FileIdentity(const std::string& path) {
    const HANDLE file =
        CreateFileW(WideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known =
        file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    EXPECT_TRUE(known) << path;
    return {information.dwVolumeSerialNumber,
            std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

// Every entry of the tree by its path: which file it is, and a file's content.
std::map<std::string, std::pair<std::pair<DWORD, std::uint64_t>, std::string>> Snapshot(
    const TempTree& tree, const std::string& below) {
    std::map<std::string, std::pair<std::pair<DWORD, std::uint64_t>, std::string>> entries;
    for (const std::string& entry : tree.Entries()) {
        if (!entry.starts_with(below + "/"))
            continue;
        const std::string path = tree.Path(entry);
        const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
        const bool file = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        entries[entry] = {FileIdentity(path), file ? tree.Read(entry) : std::string()};
    }
    return entries;
}

// A journaled run, on one thread and on eight, then --undo: every entry back under its own
// name, the same file with the same content; the journal is UTF-8 text, its paths below the
// top joined by "/". A name that was taken stays passed over, and is not in the journal.
TEST(CommandLineRun, AJournaledRunIsTakenBackExactly) {
    for (const char* jobs : {"1", "8"}) {
        TempTree tree;
        tree.File("t/Мат.txt", "taken");
        tree.File("t/mat.TXT", "there before");
        tree.File("t/.Скрытый", "dot");
        tree.File("t/Папка/Дом.txt", "дом");
        tree.File("t/Папка/Ещё/Кот", "кот");
        tree.File("t/Папка/Ещё/日本 Ёж", "ёж");
        tree.Dir("t/Пустая");
        const auto before = Snapshot(tree, "t");
        const std::string journal = tree.Path("журнал.txt");
        const Outcome run = RunKalvix("--no-window --jobs " + std::string(jobs) + " --journal " +
                                      Quoted(journal) + " r o " + Quoted(tree.Path("t")));
        EXPECT_EQ(run.exitCode, 3u) << jobs << run.errors;
        EXPECT_TRUE(run.errors.starts_with("kalvix: " + tree.Path("t/Мат.txt") +
                                           Said(": not renamed", ": не переименовано")))
            << run.errors;
        const std::set<std::string> renamed = tree.Entries();
        EXPECT_TRUE(renamed.contains("t/Papka/Escyo/Kot")) << jobs;
        const std::string text = tree.Read("журнал.txt");
        EXPECT_TRUE(text.starts_with("kalvix-journal 1\nprogram\t")) << text;
        EXPECT_NE(text.find("\ntop\t" + EscapeJournalText(tree.Path("t")) + "\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\tPapka/Escyo\tКот\tKot\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("Мат"), std::string::npos) << text;

        const Outcome undo = RunKalvix("--no-window --undo " + Quoted(journal));
        EXPECT_EQ(undo.exitCode, 0u) << jobs << undo.errors;
        EXPECT_EQ(undo.errors, "");
        EXPECT_EQ(undo.output, "");
        EXPECT_EQ(Snapshot(tree, "t"), before) << jobs;
        // Again: everything is under its old name already (named by the directory it was
        // renamed in, as the journal holds it).
        const Outcome again = RunKalvix("--no-window --verbose --undo " + Quoted(journal));
        EXPECT_EQ(again.exitCode, 0u) << again.errors;
        EXPECT_NE(
            again.output.find(tree.Path("t/Papka/Escyo/Кот") +
                              Said(": under its old name already", ": уже под старым именем")),
            std::string::npos)
            << again.output;
        EXPECT_EQ(Snapshot(tree, "t"), before) << jobs;
    }
}

// Starts kalvix.exe with `arguments` and ends it by TerminateProcess after `delay`, as a
// power cut or a kill would; true when it was still running then.
bool RunKalvixKilled(const std::string& arguments, std::chrono::microseconds delay) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::string command(1, '"');
    command.append(Executable()).append("\" --no-window ").append(arguments);
    std::wstring line = WideFromUtf8(command);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start " << Executable() << ": " << GetLastError();
        return false;
    }
    std::this_thread::sleep_for(delay);
    const bool killed = TerminateProcess(process.hProcess, 99) != FALSE;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return killed && exitCode == 99;
}

// A journaled run ended at any instant, on one thread or eight, leaves a journal from
// which --undo restores exactly the tree before; an undo ended in turn is finished by
// running it again. The instants spread over a whole run's time.
TEST(CommandLineRun, AJournaledRunEndedAtAnyInstantIsUndone) {
    const auto makeTree = [](const TempTree& tree) {
        for (int d = 0; d < 4; ++d)
            for (int f = 0; f < 30; ++f)
                tree.File("t/Папка " + std::to_string(d) + "/Вложенная/Файл " + std::to_string(f),
                          std::to_string(d * 100 + f));
    };
    std::chrono::microseconds whole{};
    {
        TempTree tree;
        makeTree(tree);
        const auto start = std::chrono::steady_clock::now();
        const Outcome run = RunKalvix("--no-window --journal " + Quoted(tree.Path("j.txt")) +
                                      " r o " + Quoted(tree.Path("t")));
        whole = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        ASSERT_EQ(run.exitCode, 0u) << run.errors;
    }
    constexpr int kRounds = 20;
    // Under load the renames take a smaller or larger share of the run than when it was
    // timed: further rounds, at the same instants again, until a few ended among renames.
    constexpr int kMostRounds = 3 * kRounds;
    int killedRuns = 0;
    int partial = 0;  // runs ended with some renames made and recorded
    for (int round = 0; round < kMostRounds && (round < kRounds || partial < 3); ++round) {
        TempTree tree;
        makeTree(tree);
        const auto before = Snapshot(tree, "t");
        const std::string journal = tree.Path("j.txt");
        const std::string jobs = round % 2 == 0 ? "1" : "8";
        const auto at = whole * (round % kRounds + 1) / (kRounds + 1);
        killedRuns += RunKalvixKilled(
            "--jobs " + jobs + " --journal " + Quoted(journal) + " r o " + Quoted(tree.Path("t")),
            at);
        if (GetFileAttributesW(WideFromUtf8(journal).c_str()) == INVALID_FILE_ATTRIBUTES) {
            // Ended before it made its journal: before it renamed anything, too.
            EXPECT_EQ(Snapshot(tree, "t"), before) << "round " << round;
            continue;
        }
        const auto records = ReadJournal(tree.Read("j.txt")).records.size();
        partial += records > 0 && Snapshot(tree, "t") != before;
        // Some rounds the undo too is ended partway, and run again.
        if (round % 4 == 1)
            RunKalvixKilled("--undo " + Quoted(journal), at / 2);
        const Outcome undo = RunKalvix("--no-window --undo " + Quoted(journal));
        EXPECT_EQ(undo.exitCode, 0u) << "round " << round << ": " << undo.errors;
        EXPECT_EQ(Snapshot(tree, "t"), before) << "round " << round << ", jobs " << jobs;
    }
    // The instants reach into the runs, a few while they renamed, not only past their ends.
    EXPECT_GE(killedRuns, kRounds / 2);
    EXPECT_GE(partial, 3) << killedRuns << " runs ended";
}

// A journal in the tree it records is renamed with it, as on Linux, while it is written;
// the undo read from its new name gives it its old one back.
TEST(CommandLineRun, AJournalInTheTreeIsRenamedWithIt) {
    TempTree tree;
    tree.File("t/Папка/Дом", "дом");
    const Outcome run = RunKalvix("--no-window --journal " + Quoted(tree.Path("t/Папка/журнал")) +
                                  " r o " + Quoted(tree.Path("t")));
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    EXPECT_EQ(tree.Entries(),
              (std::set<std::string>{"t", "t/Papka", "t/Papka/Dom", "t/Papka/zhurnal"}));
    const Outcome undo = RunKalvix("--no-window --undo " + Quoted(tree.Path("t/Papka/zhurnal")));
    EXPECT_EQ(undo.exitCode, 0u) << undo.errors;
    EXPECT_EQ(tree.Entries(),
              (std::set<std::string>{"t", "t/Папка", "t/Папка/Дом", "t/Папка/журнал"}));
}

// A journaled run that fails shows its box and then the window; the journal it leaves,
// complete before the window opens, is one the undo reads.
TEST(CommandLineRun, AFailedJournaledRunLeavesAJournal) {
    TempTree tree;
    const std::string journal = tree.Path("j.txt");
    const Outcome run =
        RunKalvix("--journal " + Quoted(journal) + " r o " + Quoted(tree.Path("Нет")));
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    EXPECT_EQ(run.errors, "kalvix: " + tree.Path("Нет") + ": File not found.\n");
    EXPECT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(run.windowShown);
    const JournalContents written = ReadJournal(tree.Read("j.txt"));
    EXPECT_EQ(written.problem, JournalProblem::None);
    EXPECT_EQ(written.header.top, tree.Path("Нет"));
    EXPECT_TRUE(written.records.empty());
    const Outcome undo = RunKalvix("--no-window --undo " + Quoted(journal));
    EXPECT_EQ(undo.exitCode, 0u) << undo.errors;
    EXPECT_EQ(undo.errors, "");
}

// --undo --dry-run says what it would do and does nothing; --verbose says it as it does it.
// The run names its directory and journal relative to the working directory, and the
// journal holds the directory's full path, for an undo from anywhere.
TEST(CommandLineRun, AnUndoDryRunChangesNothing) {
    TempTree tree;
    tree.File("t/Папка/Дом.txt");
    const std::string journal = tree.Path("j.txt");
    ASSERT_EQ(RunKalvix("--journal j.txt r o t", tree.Root()).exitCode, 0u);
    EXPECT_EQ(ReadJournal(tree.Read("j.txt")).header.top, tree.Path("t"));
    const std::set<std::string> renamed = tree.Entries();
    const std::string expected = tree.Path("t/Papka/Dom.txt") + " -> " +
                                 tree.Path("t/Papka/Дом.txt") + "\n" + tree.Path("t/Papka") +
                                 " -> " + tree.Path("t/Папка") + "\n";
    const Outcome dryRun = RunKalvix("--undo " + Quoted(journal) + " --dry-run");
    EXPECT_EQ(dryRun.exitCode, 0u) << dryRun.errors;
    EXPECT_EQ(dryRun.output, expected);
    EXPECT_EQ(dryRun.errors, "");
    EXPECT_EQ(tree.Entries(), renamed);
    const Outcome verbose = RunKalvix("--verbose --undo " + Quoted(journal));
    EXPECT_EQ(verbose.exitCode, 0u) << verbose.errors;
    EXPECT_EQ(verbose.output, expected);
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"j.txt", "t", "t/Папка", "t/Папка/Дом.txt"}));
    EXPECT_TRUE(verbose.boxes.empty());
}

// An entry that took an old name meanwhile is never replaced: it is named, the undo goes
// on with the rest, and exits 3.
TEST(CommandLineRun, AnUndoNeverReplaces) {
    TempTree tree;
    tree.File("t/Ёж.txt", "ёж");
    tree.File("t/Кот.txt", "кот");
    const std::string journal = tree.Path("j.txt");
    ASSERT_EQ(RunKalvix("--journal " + Quoted(journal) + " r o " + Quoted(tree.Path("t"))).exitCode,
              0u);
    tree.File("t/Ёж.txt", "made since");
    const Outcome undo = RunKalvix("--no-window --undo " + Quoted(journal));
    EXPECT_EQ(undo.exitCode, 3u);
    EXPECT_TRUE(undo.errors.starts_with("kalvix: " + tree.Path("t/YOzh.txt") +
                                        Said(": not restored: ", ": не восстановлено: ")))
        << undo.errors;
    EXPECT_EQ(std::count(undo.errors.begin(), undo.errors.end(), '\n'), 1) << undo.errors;
    EXPECT_TRUE(undo.boxes.empty());
    EXPECT_EQ(tree.Entries(),
              (std::set<std::string>{"j.txt", "t", "t/YOzh.txt", "t/Ёж.txt", "t/Кот.txt"}));
    EXPECT_EQ(tree.Read("t/Ёж.txt"), "made since");
    EXPECT_EQ(tree.Read("t/YOzh.txt"), "ёж");
}

// What an undo cannot use is refused before anything changes, exit 1; a journal that exists
// already, or one asked of a dry run, is a usage error before anything is renamed, exit 2.
TEST(CommandLineRun, AJournalThatCannotBeUsedIsRefused) {
    TempTree tree;
    tree.File("t/Ёж.txt");
    tree.File("damaged.txt",
              "kalvix-journal 1\nprogram\t1\nstarted\tnow\ntop\tC:\\\\\nrename\tx\n");
    tree.File("other.txt", "kalvix-journal 7\n");
    tree.File("exists.txt", "kept");
    const struct {
        std::string arguments;
        DWORD exitCode;
        std::string errors;
    } cases[] = {
        {"--undo " + Quoted(tree.Path("damaged.txt")), 1,
         "kalvix: " + tree.Path("damaged.txt") +
             Said(": line 5 is damaged; nothing restored\n",
                  ": строка 5 повреждена; ничего не восстановлено\n")},
        {"--undo " + Quoted(tree.Path("other.txt")), 1,
         "kalvix: " + tree.Path("other.txt") +
             Said(": journal format version 7, this program reads version 1; nothing restored\n",
                  ": журнал формата версии 7, а эта программа читает версию 1; ничего не "
                  "восстановлено\n")},
        {"--undo " + Quoted(tree.Path("none.txt")), 1, "kalvix: " + tree.Path("none.txt") + ": "},
        {"--journal " + Quoted(tree.Path("exists.txt")) + " r o " + Quoted(tree.Path("t")), 2,
         Said("kalvix: '--journal' wants a new file: '" + tree.Path("exists.txt") + "' exists\n",
              "kalvix: для '--journal' нужен новый файл, а '" + tree.Path("exists.txt") +
                  "' уже существует\n")},
        {"--journal " + Quoted(tree.Path("new.txt")) + " --dry-run r o " + Quoted(tree.Path("t")),
         2,
         Said("kalvix: option '--journal' cannot go with '--dry-run'\n",
              "kalvix: параметр '--journal' нельзя указывать вместе с '--dry-run'\n")},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunKalvix("--no-window " + c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments;
        EXPECT_TRUE(outcome.errors.starts_with(c.errors)) << c.arguments << ": " << outcome.errors;
        EXPECT_TRUE(outcome.boxes.empty()) << c.arguments;
    }
    EXPECT_EQ(tree.Entries(),
              (std::set<std::string>{"t", "t/Ёж.txt", "damaged.txt", "other.txt", "exists.txt"}));
    EXPECT_EQ(tree.Read("exists.txt"), "kept");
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
