#include "ParallelWalk.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BindMounts.h"
#include "InOutError.h"
#include "PosixFileSystem.h"
#include "RecordingWalk.h"
#include "TempTree.h"

namespace kalvix {
namespace {

namespace fs = std::filesystem;
using testing::RecordingHost;
using testing::RecordingReport;
using testing::TempTree;

// Names that collide once in Latin (Мат and Мать, Кот and KOT), begin with a dot before or
// after their rename, or keep their letters.
const std::vector<std::string> kWords = {
    "Мат",   "Мать", "Mat", "МАТ", "Кот",   "KOT",  "Папка", "Ь.d",  ".Скрытая", "Ёж", "Щука",
    "Latin", "Дом",  "Dom", "Ъ",   "Съешь", "ящик", "ЯЩИК",  "файл", "Файл",     "Ь",  "Ёлка",
};

// The way up from the directory `relative` to the root, as a link's target begins.
std::string UpTo(const std::string& relative) {
    std::string up;
    if (!relative.empty())
        for (std::size_t at = 0; at != std::string::npos; at = relative.find('/', at + 1))
            up += "../";
    return up.empty() ? "./" : up;
}

// Builds the same tree for the same seed: directories, files that hold their own first
// path, and links to directories and files inside the tree, and out of it.
void BuildTree(const TempTree& tree, unsigned seed, int entries) {
    std::mt19937 random(seed);
    std::vector<std::string> dirs = {""};
    const auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    for (int n = 0; n < entries; ++n) {
        const std::string parent = pick(dirs);
        const std::string name = pick(kWords) + (random() % 3 == 0 ? "" : std::to_string(n % 7));
        const std::string relative = parent.empty() ? name : parent + "/" + name;
        if (fs::exists(fs::symlink_status(tree.Path(relative))))
            continue;
        switch (random() % 10) {
            case 0:
            case 1:
            case 2:
                tree.Dir(relative);
                dirs.push_back(relative);
                break;
            case 3:
                // Relative, so that both trees hold the same links.
                tree.Link(relative, random() % 2 ? UpTo(parent) + pick(dirs) : "/tmp");
                break;
            default:
                tree.File(relative);
        }
    }
}

// Every entry below the root: a file's content, a link's target or "dir".
std::map<std::string, std::string> Snapshot(const TempTree& tree) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(tree.Root())) {
        const std::string relative = entry.path().lexically_relative(tree.Root()).string();
        if (entry.is_symlink())
            entries[relative] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[relative] = "dir";
        else
            entries[relative] = tree.Read(relative);
    }
    return entries;
}

// The report's lines with the tree's root taken out, so that two trees compare.
std::multiset<std::string> Lines(const RecordingReport& report, const TempTree& tree) {
    std::multiset<std::string> lines;
    for (const std::string& line : report.lines)
        lines.insert(line.substr(tree.Root().size()));
    return lines;
}

struct Case {
    unsigned seed;
    std::size_t jobs;
    std::size_t descriptors;  // 0 for the budget of the limit
    bool noRename;
};

class ParallelWalk : public ::testing::TestWithParam<Case> {};

TEST_P(ParallelWalk, RenamesExactlyAsTheSequentialWalk) {
    const Case& c = GetParam();
    TempTree sequentialTree, parallelTree;
    BuildTree(sequentialTree, c.seed, 600);
    BuildTree(parallelTree, c.seed, 600);
    const auto before = Snapshot(parallelTree);
    ASSERT_EQ(Snapshot(sequentialTree).size(), before.size());

    RecordingHost sequentialHost, parallelHost;
    for (RecordingHost* host : {&sequentialHost, &parallelHost}) {
        host->noRename = c.noRename;
        host->noEnter = false;
    }
    RecordingReport sequentialReport, parallelReport;
    PosixFileSystem sequentialSystem;
    ProcessDirectory(sequentialTree.Root(), sequentialHost, sequentialSystem, &sequentialReport);
    PosixFileSystem parallelSystem =
        c.descriptors ? PosixFileSystem(c.descriptors) : PosixFileSystem();
    EXPECT_EQ(ProcessDirectoryInParallel(parallelTree.Root(), parallelHost, parallelSystem,
                                         &parallelReport, c.jobs),
              WalkMode::Parallel);

    const auto after = Snapshot(parallelTree);
    EXPECT_EQ(after, Snapshot(sequentialTree));
    EXPECT_NE(after, before) << "nothing was renamed";
    EXPECT_EQ(Lines(parallelReport, parallelTree), Lines(sequentialReport, sequentialTree));
    EXPECT_FALSE(parallelReport.lines.empty()) << "the trees hold no collision";
    EXPECT_TRUE(parallelHost.enabled);
    EXPECT_EQ(parallelHost.caption, "Start");
}

INSTANTIATE_TEST_SUITE_P(Trees, ParallelWalk,
                         ::testing::Values(Case{1, 2, 0, false}, Case{2, 8, 0, false},
                                           Case{3, 4, 0, true}, Case{4, 8, 1, false},
                                           Case{5, 3, 3, false}, Case{6, 8, 12, true}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             const Case& c = param.param;
                             return "seed" + std::to_string(c.seed) + "_jobs" +
                                    std::to_string(c.jobs) + "_descriptors" +
                                    std::to_string(c.descriptors) +
                                    (c.noRename ? "_files_only" : "");
                         });

// What the walk cannot do on threads, the sequential walk does, and so with its result.
TEST(ParallelWalkFallsBack, ForOneJobAWalkThatEntersNothingAndAFailingTop) {
    struct Run {
        std::size_t jobs;
        bool noEnter;
    };
    for (const Run run : {Run{1, false}, Run{8, true}}) {
        TempTree tree;
        tree.File("Папка/Файл");
        RecordingHost host;
        host.noRename = false;
        host.noEnter = run.noEnter;
        PosixFileSystem fileSystem;
        EXPECT_EQ(ProcessDirectoryInParallel(tree.Root(), host, fileSystem, nullptr, run.jobs),
                  WalkMode::Sequential);
        EXPECT_TRUE(tree.Entries().contains(run.noEnter ? "Papka/Файл" : "Papka/Faiyl"));
        EXPECT_FALSE(host.captions.empty()) << "the sequential walk shows its entries";
    }
    TempTree tree;
    RecordingHost host;
    host.noEnter = false;
    PosixFileSystem fileSystem;
    try {
        ProcessDirectoryInParallel(tree.Path("missing"), host, fileSystem, nullptr, 8);
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), 2);
        EXPECT_EQ(error.Path(), tree.Path("missing"));
    }
}

// A directory met twice would be walked twice by the sequential walk, one pass after the
// other; the threads would race over it. The tree itself mounted inside it is never entered.
TEST(ParallelWalkMounts, ADirectoryMetTwiceIsWalkedSequentiallyTheTreeInsideItselfNever) {
    if (geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    struct Tree {
        bool twice;
        WalkMode mode;
    };
    for (const Tree wanted : {Tree{true, WalkMode::Sequential}, Tree{false, WalkMode::Parallel}}) {
        TempTree tree;
        tree.File("Один/Файл");
        tree.Dir("Два");
        tree.Dir("self");
        testing::BindMounts mounts;
        mounts.Bind(tree.Root(), tree.Path("self"));
        if (wanted.twice)
            mounts.Bind(tree.Path("Один"), tree.Path("Два"));
        RecordingHost host;
        host.noRename = true;
        host.noEnter = false;
        PosixFileSystem fileSystem;
        EXPECT_EQ(ProcessDirectoryInParallel(tree.Root(), host, fileSystem, nullptr, 8),
                  wanted.mode);
        EXPECT_TRUE(fs::exists(tree.Path("Один/Faiyl")));
        EXPECT_TRUE(fs::exists(tree.Path("self/Один/Faiyl")));  // the same directory
        EXPECT_FALSE(fs::exists(tree.Path("self/self/Один")));
    }
}

// A directory of the tree mounted inside itself: the scan meets it again and leaves the
// walk to the sequential one, which never enters it a second time.
TEST(ParallelWalkMounts, ADirectoryMountedInsideItselfEndsTheScan) {
    if (geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    TempTree tree;
    tree.File("Один/Файл");
    tree.Dir("Один/внутри");
    testing::BindMounts mounts;
    mounts.Bind(tree.Path("Один"), tree.Path("Один/внутри"));
    RecordingHost host;
    host.noRename = true;
    host.noEnter = false;
    PosixFileSystem fileSystem;
    EXPECT_EQ(ProcessDirectoryInParallel(tree.Root(), host, fileSystem, nullptr, 8),
              WalkMode::Sequential);
    EXPECT_TRUE(fs::exists(tree.Path("Один/Faiyl")));
    EXPECT_TRUE(host.Shown(tree.Path("Один/внутри")));
    EXPECT_FALSE(host.Shown(tree.Path("Один/внутри/Faiyl")));
}

}  // namespace
}  // namespace kalvix
