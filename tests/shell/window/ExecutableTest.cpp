// The real executable's choice between the window and the headless run, by the display
// it finds. It must never abort, whatever DISPLAY holds.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TempTree.h"

extern char** environ;

namespace kalvix {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// The environment with the display variables replaced by `display` (a missing value
// leaves the variable out).
using DisplayEnvironment = std::map<std::string, std::optional<std::string>>;

Result RunKalvix(const std::vector<std::string>& args, const DisplayEnvironment& display) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!display.contains(name))
            environment.push_back(entry);
    }
    for (const auto& [name, value] : display)
        if (value)
            environment.push_back(name + "=" + *value);
    std::vector<char*> envp, argv;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> command{KALVIX_EXECUTABLE};
    command.insert(command.end(), args.begin(), args.end());
    for (auto& a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0)
        throw std::runtime_error("cannot start the executable");
    Result result;
    pollfd fds[] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[] = {&result.out, &result.err};
    for (int open = 2; open > 0 && poll(fds, 2, -1) > 0;) {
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

// A display number where no X server listens.
const std::string kDeadDisplay = ":" + std::to_string(900 + getpid() % 50);

const DisplayEnvironment kNoDisplay{{"DISPLAY", std::nullopt},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"QT_QPA_PLATFORM", std::nullopt}};
const DisplayEnvironment kDeadX{{"DISPLAY", kDeadDisplay},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"QT_QPA_PLATFORM", std::nullopt}};
const DisplayEnvironment kDeadXForced{
    {"DISPLAY", kDeadDisplay}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}};
const DisplayEnvironment kDeadWayland{{"DISPLAY", std::nullopt},
                                      {"WAYLAND_DISPLAY", "kalvix-test-no-compositor"},
                                      {"QT_QPA_PLATFORM", std::nullopt}};
const DisplayEnvironment kOffscreen{
    {"DISPLAY", kDeadDisplay}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "offscreen"}};

TEST(Executable, AnInteractiveStartWithoutAUsableDisplayFailsWithOneLine) {
    for (const DisplayEnvironment* display : {&kNoDisplay, &kDeadX, &kDeadXForced, &kDeadWayland}) {
        const Result result = RunKalvix({}, *display);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "kalvix: cannot open the window: no display\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST(Executable, ACommandLineRunWithoutAUsableDisplayRunsHeadless) {
    for (const DisplayEnvironment* display : {&kNoDisplay, &kDeadX, &kDeadXForced, &kDeadWayland}) {
        TempTree tree;
        tree.File("Ель");
        const Result ok = RunKalvix({"r", "o", tree.Root()}, *display);
        EXPECT_EQ(ok.status, 0) << ok.err;
        EXPECT_EQ(ok.out + ok.err, "");
        EXPECT_TRUE(fs::exists(tree.Path("El")));
        // The error line of a headless run shows that no window was tried.
        const Result failed = RunKalvix({"r", "o", tree.Path("Нет")}, *display);
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err, "kalvix: " + tree.Path("Нет") + ": File not found.\n");
    }
}

TEST(Executable, ACommandLineRunThroughTheWindowEndsWithoutShowingItAndPrintsNothing) {
    TempTree tree;
    tree.File("Ель");
    tree.File("Лес/Сосна");
    const Result result = RunKalvix({"-r", "o", tree.Root()}, kOffscreen);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"El", "Лес", "Лес/Sosna"}));
}

TEST(Executable, HelpVersionAndUsageNeedNoDisplay) {
    EXPECT_EQ(RunKalvix({"--help"}, kDeadX).status, 0);
    EXPECT_EQ(RunKalvix({"--version"}, kDeadX).status, 0);
    EXPECT_EQ(RunKalvix({"-r", "-o"}, kOffscreen).status, 2);
}

}  // namespace
}  // namespace kalvix
