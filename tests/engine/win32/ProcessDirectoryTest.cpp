// The walk on Windows' file system, on trees made through the Win32 API: under Wine that
// goes through its drive mapping to real Linux directories, as the program's runs do.
#include "ProcessDirectory.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "InOutError.h"
#include "ParallelWalk.h"
#include "RecordingWalk.h"
#include "SystemErrors.h"
#include "TempTree.h"
#include "Wide.h"
#include "Win32FileSystem.h"

namespace kalvix {
namespace {

using testing::TempTree;

using testing::RecordingHost;
using testing::RecordingReport;

std::string CurrentDirectory() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    return Utf8FromWide(std::wstring_view(buffer, length));
}

class Win32Walk : public ::testing::Test {
  protected:
    void Run(const std::string& path) { ProcessDirectory(path, host_, fileSystem_, &report_); }

    TempTree tree_;
    Win32FileSystem fileSystem_;
    RecordingHost host_;
    RecordingReport report_;
};

TEST_F(Win32Walk, RenamesThroughoutTheTreeWithBothOptionsOff) {
    tree_.File("Прочьти.txt");
    tree_.File("Папка/Дом日本.txt");
    tree_.File("Папка/Ещё/Ёж.doc");
    tree_.File("Latin/Щука");
    host_.noRename = host_.noEnter = false;
    Run(tree_.Root());
    EXPECT_EQ(tree_.Entries(),
              (std::set<std::string>{"Prochti.txt", "Papka", "Papka/Dom日本.txt", "Papka/Escyo",
                                     "Papka/Escyo/YOzh.doc", "Latin", "Latin/SCuka"}));
    EXPECT_EQ(tree_.Read("Papka/Escyo/YOzh.doc"), "Папка/Ещё/Ёж.doc");
    // Captions are written with Windows' separator, a renamed directory's entries under
    // its new name, its own under the old one; "." and ".." are shown, never entered.
    EXPECT_TRUE(host_.Shown(tree_.Path("Папка")));
    EXPECT_TRUE(host_.Shown(tree_.Path("Papka/Дом日本.txt")));
    EXPECT_TRUE(host_.Shown(tree_.Path("Papka/..")));
    EXPECT_TRUE(host_.enabled);
    EXPECT_TRUE(report_.lines.empty());
}

TEST_F(Win32Walk, DefaultsRenameOnlyTheFilesOfTheDirectoryItself) {
    tree_.File("Файл.txt");
    tree_.File("Папка/Файл.txt");
    Run(tree_.Root() + "\\");  // a trailing separator changes nothing
    EXPECT_EQ(tree_.Entries(), (std::set<std::string>{"Faiyl.txt", "Папка", "Папка/Файл.txt"}));
    EXPECT_TRUE(host_.Shown(tree_.Path("Папка")));
    EXPECT_FALSE(host_.Shown(tree_.Path("Папка/Файл.txt")));
}

// MoveFileW refuses a name taken in any letter case; the engine says so before asking.
TEST_F(Win32Walk, ANameTakenInAnyLetterCaseKeepsItsRussianName) {
    tree_.File("Мат.txt");
    tree_.File("MAT.TXT");
    tree_.File("Ъ");
    Run(tree_.Root());
    EXPECT_EQ(tree_.Entries(), (std::set<std::string>{"Мат.txt", "MAT.TXT", "Ъ"}));
    EXPECT_EQ(report_.lines, std::vector<std::string>{tree_.Path("Мат.txt") + ": not renamed: " +
                                                      std::to_string(NameTakenError().native)});
}

TEST_F(Win32Walk, HiddenEntriesAreRenamedAndDotDirectoriesNeverEntered) {
    tree_.File("Скрытый.txt");
    SetFileAttributesW(WideFromUtf8(tree_.Path("Скрытый.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN);
    tree_.File(".Папка/Файл");
    tree_.File("Ь.d/Файл");
    host_.noRename = host_.noEnter = false;
    Run(tree_.Root());
    EXPECT_EQ(tree_.Entries(),
              (std::set<std::string>{"Skritiiy.txt", ".Papka", ".Papka/Файл", ".d", ".d/Файл"}));
}

TEST_F(Win32Walk, ARunEndsWhereADirectoryCannotBeEntered) {
    EXPECT_THROW(
        {
            try {
                Run(tree_.Path("Нет"));
            } catch (const EInOutError& error) {
                EXPECT_EQ(error.Code(), ERROR_FILE_NOT_FOUND);
                EXPECT_EQ(error.Path(), tree_.Path("Нет"));
                throw;
            }
        },
        EInOutError);
    tree_.File("Файл");
    try {
        Run(tree_.Path("Файл"));
        ADD_FAILURE() << "a file was walked";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), ERROR_DIRECTORY);
    }
    EXPECT_FALSE(host_.enabled);
    EXPECT_EQ(tree_.Entries(), (std::set<std::string>{"Файл"}));
}

TEST_F(Win32Walk, ADriveRootIsWalkedAsTheDriveAndLeftCurrent) {
    // Both options on: nothing but the root's own files could be renamed, and a fresh
    // prefix's C:\ holds none with Russian letters.
    Run("C:\\");
    ASSERT_FALSE(host_.captions.empty());
    for (const std::string& caption : host_.captions) {
        EXPECT_TRUE(caption.starts_with("C:\\")) << caption;
        EXPECT_EQ(caption.find('\\', 3), std::string::npos) << caption;
    }
    EXPECT_TRUE(host_.Shown("C:\\windows"));
    EXPECT_EQ(CurrentDirectory(), "C:\\");
}

TEST_F(Win32Walk, TheCurrentDirectoryIsTheLastOneEntered) {
    tree_.Dir("A/A1");
    tree_.Dir("B");
    host_.noEnter = false;
    Run(tree_.Root());
    // The file system's own order decides which of A and B comes last.
    EXPECT_TRUE(CurrentDirectory() == tree_.Path("B") || CurrentDirectory() == tree_.Path("A"))
        << CurrentDirectory();
}

// Between the listing and the entry the directory is moved aside and a link to a directory
// outside the tree takes its name: the walk goes on without entering either.
TEST_F(Win32Walk, ADirectorySwappedForALinkAfterItsListingIsNotEntered) {
    TempTree outside;
    outside.File("Чужой.txt");
    tree_.File("Папка/Свой.txt");
    tree_.File("Файл.txt");
    host_.noRename = host_.noEnter = false;
    bool swapped = false;
    fileSystem_.beforeOpeningSubdirectory = [&](std::string_view name) {
        if (name != "Papka")
            return;
        ASSERT_TRUE(MoveFileW(WideFromUtf8(tree_.Path("Papka")).c_str(),
                              WideFromUtf8(tree_.Path("Aside")).c_str()));
        tree_.Link("Papka", outside.Root());
        swapped = true;
    };
    Run(tree_.Root());
    ASSERT_TRUE(swapped);
    EXPECT_NE(GetFileAttributesW(WideFromUtf8(tree_.Path("Papka")).c_str()) &
                  FILE_ATTRIBUTE_REPARSE_POINT,
              0u);
    EXPECT_EQ(outside.Entries(), std::set<std::string>{"Чужой.txt"});
    EXPECT_TRUE(tree_.Entries().contains("Aside/Свой.txt"));
    EXPECT_TRUE(tree_.Entries().contains("Faiyl.txt"));
    EXPECT_FALSE(host_.Shown(tree_.Path("Papka/Чужой.txt")));
    EXPECT_TRUE(report_.lines.empty());
}

// Each level's name is long: the tree's paths pass MAX_PATH many times over, and the
// current directory stays where a path got too long for it.
TEST_F(Win32Walk, ATreeFarDeeperThanMaxPathIsRenamedToItsEnd) {
    const std::string level = "Каталог-с-длинным-именем";
    std::string relative;
    for (int i = 0; i < 30; ++i)
        relative += level + std::to_string(i) + "/";
    ASSERT_GT(tree_.Path(relative).size(), 3 * MAX_PATH);
    tree_.File(relative + "Файл.txt", "leaf");
    host_.noRename = host_.noEnter = false;
    Run(tree_.Root());
    std::string renamed;
    for (int i = 0; i < 30; ++i)
        renamed += "Katalog-s-dlinnim-imenem" + std::to_string(i) + "/";
    EXPECT_EQ(tree_.Read(renamed + "Faiyl.txt"), "leaf");
    EXPECT_TRUE(report_.lines.empty());
}

// The parallel walk on Windows' file system: the sequential walk's result, on threads
// where the tree allows it.
TEST(Win32ParallelWalk, RenamesExactlyAsTheSequentialWalk) {
    const struct {
        std::size_t jobs;
        bool noEnter;
        WalkMode mode;
    } cases[] = {
        {4, false, WalkMode::Parallel},
        {1, false, WalkMode::Sequential},
        {4, true, WalkMode::Sequential},  // nothing to enter: no threads
    };
    for (const auto& c : cases) {
        TempTree sequentialTree, parallelTree;
        for (const TempTree* tree : {&sequentialTree, &parallelTree}) {
            for (int i = 0; i < 20; ++i) {
                const std::string directory =
                    "Папка" + std::to_string(i % 7) + "/Дом" + std::to_string(i % 3) + "/";
                tree->File(directory + "Файл" + std::to_string(i) + ".txt");
                tree->File(directory + "Мат" + std::to_string(i) + ".txt");
                tree->File(directory + "MAT" + std::to_string(i) + ".TXT");  // taken
            }
        }
        RecordingHost sequentialHost, parallelHost;
        sequentialHost.noRename = parallelHost.noRename = false;
        sequentialHost.noEnter = parallelHost.noEnter = c.noEnter;
        RecordingReport sequentialReport, parallelReport;
        Win32FileSystem sequentialSystem, parallelSystem;
        ProcessDirectory(sequentialTree.Root(), sequentialHost, sequentialSystem,
                         &sequentialReport);
        EXPECT_EQ(ProcessDirectoryInParallel(parallelTree.Root(), parallelHost, parallelSystem,
                                             &parallelReport, c.jobs),
                  c.mode)
            << c.jobs;
        EXPECT_EQ(parallelTree.Entries(), sequentialTree.Entries()) << c.jobs;
        EXPECT_TRUE(parallelTree.Entries().contains("Papka4/Dom1/Faiyl4.txt") || c.noEnter);
        const auto relative = [](std::vector<std::string> lines, const TempTree& tree) {
            for (std::string& line : lines)
                line = line.substr(tree.Root().size());
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        EXPECT_EQ(relative(parallelReport.lines, parallelTree),
                  relative(sequentialReport.lines, sequentialTree));
        EXPECT_EQ(parallelReport.lines.empty(), c.noEnter);
        EXPECT_TRUE(parallelHost.enabled);
    }
}

// A directory the parallel walk kept open while its parent renamed it: the parent still
// holds it under its new name only, and it is then renamed in and entered as any other.
TEST(Win32Directory, AKeptDirectoryRenamedByItsParentIsHeldAndUsedUnderItsNewName) {
    TempTree tree, outside;
    tree.File("Папка/Файл.txt");
    tree.Dir("Папка/Дом");
    tree.Dir("Другая");
    tree.Link("Ссылка", outside.Root());
    Win32FileSystem fileSystem;
    Opened top = fileSystem.Open(tree.Root());
    ASSERT_TRUE(top.directory);
    EXPECT_FALSE(top.directory->Remote());
    Opened kept = top.directory->OpenSubdirectory("Папка");
    ASSERT_TRUE(kept.directory);
    ASSERT_FALSE(top.directory->Rename("Папка", "Papka", EntryKind::Directory));
    const struct {
        const char* name;
        bool holds;
    } cases[] = {{"Папка", false}, {"Другая", false}, {"Ссылка", false}, {"Papka", true}};
    for (const auto& c : cases)
        EXPECT_EQ(top.directory->StillHolds(c.name, *kept.directory), c.holds) << c.name;
    EXPECT_FALSE(kept.directory->Rename("Файл.txt", "Faiyl.txt", EntryKind::File));
    Opened inner = kept.directory->OpenSubdirectory("Дом");
    ASSERT_TRUE(inner.directory) << inner.error.code;
    EXPECT_FALSE(kept.directory->Rename("Дом", "Dom", EntryKind::Directory));
    EXPECT_TRUE(kept.directory->StillHolds("Dom", *inner.directory));
    EXPECT_EQ(tree.Entries(),
              (std::set<std::string>{"Papka", "Papka/Faiyl.txt", "Papka/Dom", "Другая", "Ссылка"}));
}

TEST(Win32FileSystemQueries, CurrentDirectoryDirectoriesAndDrives) {
    TempTree tree;
    tree.File("Файл");
    tree.Dir("Папка");
    Win32FileSystem fileSystem;
    EXPECT_FALSE(MakeCurrent(fileSystem, tree.Path("Папка")));
    std::string current;
    EXPECT_FALSE(fileSystem.CurrentDirectory(current));
    EXPECT_EQ(current, tree.Path("Папка"));
    EXPECT_FALSE(fileSystem.FindDirectory(tree.Path("Папка")));
    EXPECT_EQ(fileSystem.FindDirectory(tree.Path("Файл")).code, ERROR_DIRECTORY);
    EXPECT_EQ(fileSystem.FindDirectory(tree.Path("Нет")).code, ERROR_FILE_NOT_FOUND);
    const std::vector<Volume> volumes = fileSystem.Volumes();
    const auto has = [&](const char* root) {
        return std::any_of(volumes.begin(), volumes.end(),
                           [&](const Volume& v) { return v.rootPath == root; });
    };
    EXPECT_TRUE(has("C:\\"));
    EXPECT_TRUE(has("Z:\\"));  // Wine's drive for the Linux root
    EXPECT_FALSE(SystemErrorText(NameTakenError()).empty());
    EXPECT_NE(SystemErrorText(NameTakenError()).back(), '.');
}

}  // namespace
}  // namespace kalvix
