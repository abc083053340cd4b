// Runs the real executable on real trees, with no display, and checks the trees afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TempTree.h"

extern char** environ;

namespace kalvix {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;
using Entries = std::set<std::string>;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `command` (argv[0] first) in `directory` without a display.
Result RunCommand(const std::vector<std::string>& command, const std::string& directory) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY="))
            environment.push_back(entry);
    }
    std::vector<char*> envp, argv;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = command;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + command[0]);
    Result result;
    pollfd fds[] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

Result Kalvix(const std::vector<std::string>& args, const std::string& directory = "/") {
    std::vector<std::string> command{KALVIX_EXECUTABLE};
    command.insert(command.end(), args.begin(), args.end());
    return RunCommand(command, directory);
}

void MakeSample(const TempTree& tree) {
    tree.File("Ель.txt");
    tree.File("Папка/Файл.txt");
    tree.File("Папка/Дно/Ёж");
}

struct OptionRun {
    const char* first;
    const char* second;
    Entries after;
};

const Entries kFilesHere{"El.txt", "Папка", "Папка/Файл.txt", "Папка/Дно", "Папка/Дно/Ёж"};
const Entries kEverything{"El.txt", "Papka", "Papka/Faiyl.txt", "Papka/Dno", "Papka/Dno/YOzh"};
const Entries kFilesThroughout{"El.txt", "Папка", "Папка/Faiyl.txt", "Папка/Дно", "Папка/Дно/YOzh"};
const Entries kAllHere{"El.txt", "Papka", "Papka/Файл.txt", "Papka/Дно", "Papka/Дно/Ёж"};

TEST(CommandLineRun, WorkedExamples) {
    const OptionRun runs[] = {
        {"-r", "-o", kFilesHere}, {"r", "o", kEverything},       {"-r", "o", kFilesThroughout},
        {"r", "-o", kAllHere},    {"-o", "-r", kFilesHere},      {"o", "r", kEverything},
        {"-R", "-O", kFilesHere}, {"x", "-x", kFilesThroughout}, {"-ro", "x", kAllHere},
    };
    for (const OptionRun& run : runs) {
        TempTree tree;
        MakeSample(tree);
        const Result result = Kalvix({run.first, run.second, tree.Root()});
        EXPECT_EQ(result.status, 0) << run.first << " " << run.second << ": " << result.err;
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(tree.Entries(), run.after) << run.first << " " << run.second;
    }
}

TEST(CommandLineRun, NothingIsReplacedLostOrFollowed) {
    TempTree tree;
    tree.File("Мат.txt", "cyrillic");
    tree.File("Mat.txt", "latin");
    tree.File("Дом/Кот.txt", "cat");
    tree.File("Dom");  // a file where the directory's new name would go
    tree.File("Ъ");
    tree.File("ЪЬ");
    tree.File(".Папка/Файл");
    tree.File("Ь.d/Файл");
    tree.File("Цель/Файл", "target");
    tree.Link("Ссылка", "Цель");
    tree.Link("Петля", ".");
    tree.Link("Наружу", "/");
    const Result result = Kalvix({"r", "o", tree.Root()});
    EXPECT_EQ(result.status, 0) << result.err;  // failed renames are no error
    EXPECT_EQ(tree.Entries(), (Entries{"Мат.txt", "Mat.txt", "Дом", "Дом/Kot.txt", "Dom", "Ъ", "ЪЬ",
                                       ".Papka", ".Papka/Файл", ".d", ".d/Файл", "TSel",
                                       "TSel/Faiyl", "Ssilka", "Petlya", "Naruzhu"}));
    EXPECT_EQ(tree.Read("Мат.txt"), "cyrillic");
    EXPECT_EQ(tree.Read("Mat.txt"), "latin");
    EXPECT_EQ(tree.Read("Dom"), "Dom");
    EXPECT_EQ(tree.Read("Дом/Kot.txt"), "cat");
    EXPECT_EQ(tree.Read("TSel/Faiyl"), "target");
    EXPECT_EQ(fs::read_symlink(tree.Path("Ssilka")), "Цель");
}

TEST(CommandLineRun, ArgumentsAsTheShellSplitsThem) {
    TempTree tree;
    tree.File("Мой каталог/Дом/Кот");
    // A relative directory, an empty item that is skipped, and a fourth argument never read.
    const Result result = Kalvix({"", "r", "o", "Мой каталог", "/nonexistent"}, tree.Root());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(tree.Entries(), (Entries{"Мой каталог", "Мой каталог/Dom", "Мой каталог/Dom/Kot"}));
}

TEST(CommandLineRun, DirectoryThatIsNotThereRenamesNothing) {
    TempTree tree;
    tree.File("Файл");
    const struct {
        std::string argument;
        std::string line;
    } cases[] = {
        {"missing", "kalvix: missing: File not found.\n"},
        {tree.Path("Нет/такого"), "kalvix: " + tree.Path("Нет/такого") + ": File not found.\n"},
        {"Файл", "kalvix: Файл: I/O error 267.\n"},
    };
    for (const auto& c : cases) {
        const Result result = Kalvix({"r", "o", c.argument}, tree.Root());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.line);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(tree.Entries(), (Entries{"Файл"}));
}

TEST(CommandLineRun, UsageHelpAndVersion) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"-r"}, {"-r", "-o"}, {"", "-r", "-o", ""}}) {
        const Result result = Kalvix(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("Usage: kalvix ")) << result.err;
    }
    for (const char* help : {"--help", "-h"}) {
        const Result result = Kalvix({help});
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with("Usage: kalvix ")) << result.out;
        EXPECT_EQ(result.err, "");
    }
    const Result version = Kalvix({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kalvix " KALVIX_VERSION "\n");
}

// Root enters every directory, so this runs the program as nobody.
TEST(CommandLineRun, SubdirectoryThatCannotBeEnteredEndsTheRun) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to create a tree that nobody may not enter";
    if (access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv is missing";
    TempTree sandbox;
    fs::permissions(sandbox.Root(), fs::perms::all);
    const std::string executable = sandbox.Path("kalvix");
    fs::copy_file(KALVIX_EXECUTABLE, executable);
    fs::permissions(executable, fs::perms::owner_all | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    sandbox.File("tree/Закрыто/Файл", "inside");
    sandbox.File("tree/Закрыто/Дно/Файл");
    for (const char* dir : {"tree", "tree/Закрыто", "tree/Закрыто/Дно"})
        fs::permissions(sandbox.Path(dir), fs::perms::all);
    // Owned by root, open to root alone.
    fs::permissions(sandbox.Path("tree/Закрыто"), fs::perms::owner_all);

    const Result result = RunCommand({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                      "--clear-groups", executable, "r", "o", sandbox.Path("tree")},
                                     "/");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kalvix: " + sandbox.Path("tree/Zakrito") + ": File access denied.\n");
    // Its own rename came before the attempt to enter it, and stays.
    EXPECT_EQ(sandbox.Entries(), (Entries{"kalvix", "tree", "tree/Zakrito", "tree/Zakrito/Файл",
                                          "tree/Zakrito/Дно", "tree/Zakrito/Дно/Файл"}));
    EXPECT_EQ(sandbox.Read("tree/Zakrito/Файл"), "inside");
}

}  // namespace
}  // namespace kalvix
