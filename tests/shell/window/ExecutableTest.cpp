// The real executable's choice between the window and the headless run, by the display
// it finds. It must never abort, whatever DISPLAY holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempTree.h"

namespace kalvix {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

using Result = testing::ProcessResult;
using DisplayEnvironment = testing::EnvironmentChanges;

Result RunKalvix(const std::vector<std::string>& args, const DisplayEnvironment& display) {
    std::vector<std::string> command{KALVIX_EXECUTABLE};
    command.insert(command.end(), args.begin(), args.end());
    return testing::RunProcess(command, {}, display);
}

// A display number where no X server listens. Appended rather than "literal" + string,
// on which GCC 12 at -O3 warns falsely (-Wrestrict).
const std::string kDeadDisplay = std::string(":").append(std::to_string(900 + getpid() % 50));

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

TEST(Executable, ACommandLineRunWithADisplayEndsWithoutTheWindowAndPrintsNothing) {
    TempTree tree;
    tree.File("Ель");
    tree.File("Лес/Сосна");
    const Result result = RunKalvix({"-r", "o", tree.Root()}, kOffscreen);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"El", "Лес", "Лес/Sosna"}));
}

TEST(Executable, ACommandLineRunWithADisplayNamesWhatItPassedOver) {
    TempTree tree;
    tree.File("Мат");
    tree.File("Mat");
    const Result result = RunKalvix({"-r", "-o", tree.Root()}, kOffscreen);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "kalvix: " + tree.Path("Мат") + ": not renamed: File exists\n");
    EXPECT_EQ(result.out, "");
}

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The dynamic loader names each library it loads on standard error.
DisplayEnvironment Traced(DisplayEnvironment display) {
    display["LD_DEBUG"] = "files";
    return display;
}

TEST(Executable, ARunLoadsNoQtAndTheWindowModuleOnlyWhenAFailureMustBeShown) {
    const Result linked = testing::RunProcess({"/usr/bin/ldd", KALVIX_EXECUTABLE});
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_FALSE(Holds(linked.out, "libQt")) << linked.out;
    EXPECT_TRUE(Holds(linked.out, "libc.so")) << linked.out;

    TempTree tree;
    tree.File("Ель");
    const Result ok = RunKalvix({"r", "o", tree.Root()}, Traced(kOffscreen));
    EXPECT_EQ(ok.status, 0);
    EXPECT_TRUE(Holds(ok.err, "libc.so")) << "no trace of the loader: " << ok.err;
    EXPECT_FALSE(Holds(ok.err, "libQt")) << ok.err;
    EXPECT_FALSE(Holds(ok.err, "kalvix-window")) << ok.err;
    EXPECT_TRUE(fs::exists(tree.Path("El")));

    // A failure is to be shown in the box, but the display named does not answer: the
    // module is not loaded, and the line is all. (display_probe_test.py shows a display
    // that answers getting the module.)
    const Result failed = RunKalvix({"r", "o", tree.Path("Нет")}, Traced(kDeadX));
    EXPECT_EQ(failed.status, 1);
    EXPECT_FALSE(Holds(failed.err, "kalvix-window.so")) << failed.err;
    EXPECT_FALSE(Holds(failed.err, "libQt")) << failed.err;
    EXPECT_TRUE(Holds(failed.err, "\nkalvix: " + tree.Path("Нет") + ": File not found.\n"));
}

TEST(Executable, WithoutTheWindowModuleOnlyTheWindowIsMissing) {
    TempTree tree;
    tree.File("Ель");
    const std::string alone = tree.Path("bin/kalvix");
    fs::create_directories(tree.Path("bin"));
    fs::copy_file(KALVIX_EXECUTABLE, alone);
    // A platform that needs no display server gets as far as looking for the module.
    const Result window = testing::RunProcess({alone}, {}, kOffscreen);
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(window.err, "kalvix: cannot open the window: the window module is not installed\n");
    const Result ok = testing::RunProcess({alone, "r", "o", tree.Root()}, {}, kDeadX);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(fs::exists(tree.Path("El")));
    const Result failed = testing::RunProcess({alone, "r", "o", tree.Path("Нет")}, {}, kDeadX);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "kalvix: " + tree.Path("Нет") + ": File not found.\n");
}

TEST(Executable, HelpVersionAndUsageNeedNoDisplay) {
    EXPECT_EQ(RunKalvix({"--help"}, kDeadX).status, 0);
    EXPECT_EQ(RunKalvix({"--version"}, kDeadX).status, 0);
    EXPECT_EQ(RunKalvix({"-r", "-o"}, kOffscreen).status, 2);
}

}  // namespace
}  // namespace kalvix
