// Runs the real executable on real trees, with no display, and checks the trees afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempTree.h"

namespace kalvix {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;
using Entries = std::set<std::string>;

using Result = testing::ProcessResult;

// Runs `command` in `directory` without a display, so that it runs headless.
Result RunCommand(const std::vector<std::string>& command, const std::string& directory) {
    return testing::RunProcess(command, directory,
                               {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
}

// The working directory defaults to "/", so a test that gives the program a relative directory
// must pass the tree's root here too.
Result Kalvix(const std::vector<std::string>& args, const std::string& directory = "/") {
    std::vector<std::string> command{KALVIX_EXECUTABLE};
    command.insert(command.end(), args.begin(), args.end());
    return RunCommand(command, directory);
}

// Two levels of directories, with a file at each level, so that the four outcomes below all differ
// from one another.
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

// Each set lists the paths left after a run, directories included. Here both options are off: only
// the file at the top is renamed, "Ель.txt" to "El.txt", and the soft sign gives no letter.
const Entries kFilesHere{"El.txt", "Папка", "Папка/Файл.txt", "Папка/Дно", "Папка/Дно/Ёж"};
const Entries kEverything{"El.txt", "Papka", "Papka/Faiyl.txt", "Papka/Dno", "Papka/Dno/YOzh"};
// Directories are entered but keep their names, while the files in them are renamed.
const Entries kFilesThroughout{"El.txt", "Папка", "Папка/Faiyl.txt", "Папка/Дно", "Папка/Дно/YOzh"};
// The top directory is renamed but not entered, so "Файл.txt" keeps its name under "Papka".
const Entries kAllHere{"El.txt", "Papka", "Papka/Файл.txt", "Papka/Дно", "Papka/Дно/Ёж"};

// The order of the two options makes no difference when both are on or both are off. Unknown words
// are accepted, not reported: "x -x" ends as "-r o" does, and "-ro x" as "r -o" does.
TEST(CommandLineRun, WorkedExamples) {
    const OptionRun runs[] = {
        {"-r", "-o", kFilesHere}, {"r", "o", kEverything},       {"-r", "o", kFilesThroughout},
        {"r", "-o", kAllHere},    {"-o", "-r", kFilesHere},      {"o", "r", kEverything},
        {"-R", "-O", kFilesHere}, {"x", "-x", kFilesThroughout}, {"-ro", "x", kAllHere},
    };
    // A run renames the tree in place, so every pair of options needs a new one.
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
    // "Мат.txt" and "Дом" stay because their new names are taken, yet "Дом" is still entered and
    // its file becomes "Kot.txt". "Ъ" and "ЪЬ" have no letters to give, so they keep their names.
    // A directory whose new name starts with a dot is renamed but not entered: "Ь.d" becomes ".d"
    // and its "Файл" stays. The links are renamed as entries themselves; following "Петля" would
    // loop, and following "Наружу" would leave the tree.
    EXPECT_EQ(tree.Entries(), (Entries{"Мат.txt", "Mat.txt", "Дом", "Дом/Kot.txt", "Dom", "Ъ", "ЪЬ",
                                       ".Papka", ".Papka/Файл", ".d", ".d/Файл", "TSel",
                                       "TSel/Faiyl", "Ssilka", "Petlya", "Naruzhu"}));
    EXPECT_EQ(tree.Read("Мат.txt"), "cyrillic");
    EXPECT_EQ(tree.Read("Mat.txt"), "latin");
    // File() was given no content for this entry, and it reads back as its own name.
    EXPECT_EQ(tree.Read("Dom"), "Dom");
    EXPECT_EQ(tree.Read("Дом/Kot.txt"), "cat");
    EXPECT_EQ(tree.Read("TSel/Faiyl"), "target");
    // The link's text is left alone, so it still says "Цель" although that directory is now
    // "TSel".
    EXPECT_EQ(fs::read_symlink(tree.Path("Ssilka")), "Цель");
}

TEST(CommandLineRun, ArgumentsAsTheShellSplitsThem) {
    TempTree tree;
    tree.File("Мой каталог/Дом/Кот");
    // A relative directory, an empty item that is skipped, and a fourth argument never read.
    const Result result = Kalvix({"", "r", "o", "Мой каталог", "/nonexistent"}, tree.Root());
    EXPECT_EQ(result.status, 0) << result.err;
    // The directory given as the argument keeps its own name; only what lies under it is renamed.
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
    // No case may rename anything, so one tree serves all three. The message repeats the argument
    // as given, relative or absolute.
    for (const auto& c : cases) {
        const Result result = Kalvix({"r", "o", c.argument}, tree.Root());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.line);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(tree.Entries(), (Entries{"Файл"}));
}

TEST(CommandLineRun, UsageHelpAndVersion) {
    // Empty items do not count: the last case has four arguments but only two options and no
    // directory, so it is a usage error like the others.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"-r"}, {"-r", "-o"}, {"", "-r", "-o", ""}}) {
        const Result result = Kalvix(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("Usage: kalvix ")) << result.err;
    }
    // Help that was asked for goes to standard output with status 0; the same text after a usage
    // error goes to standard error with status 2.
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
    // The other user must be able to pass through the root to reach the executable and the tree.
    fs::permissions(sandbox.Root(), fs::perms::all);
    const std::string executable = sandbox.Path("kalvix");
    fs::copy_file(KALVIX_EXECUTABLE, executable);
    fs::permissions(executable, fs::perms::owner_all | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    sandbox.File("tree/Закрыто/Файл", "inside");
    sandbox.File("tree/Закрыто/Дно/Файл");
    // Renaming an entry needs write permission on the directory that holds it, so "tree" must be
    // open to everyone for "Закрыто" to get its new name.
    for (const char* dir : {"tree", "tree/Закрыто", "tree/Закрыто/Дно"})
        fs::permissions(sandbox.Path(dir), fs::perms::all);
    // Owned by root, open to root alone.
    fs::permissions(sandbox.Path("tree/Закрыто"), fs::perms::owner_all);

    const Result result = RunCommand({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                      "--clear-groups", executable, "r", "o", sandbox.Path("tree")},
                                     "/");
    // Unlike a failed rename, which leaves the status 0, a directory that cannot be entered makes
    // it 1.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kalvix: " + sandbox.Path("tree/Zakrito") + ": File access denied.\n");
    // Its own rename came before the attempt to enter it, and stays.
    EXPECT_EQ(sandbox.Entries(), (Entries{"kalvix", "tree", "tree/Zakrito", "tree/Zakrito/Файл",
                                          "tree/Zakrito/Дно", "tree/Zakrito/Дно/Файл"}));
    EXPECT_EQ(sandbox.Read("tree/Zakrito/Файл"), "inside");
}

}  // namespace
}  // namespace kalvix
