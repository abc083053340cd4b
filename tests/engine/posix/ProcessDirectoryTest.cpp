#include "ProcessDirectory.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BindMounts.h"
#include "InOutError.h"
#include "PosixFileSystem.h"
#include "RecordingWalk.h"
#include "TempTree.h"
#include "Transliteration.h"

namespace kalvix {
namespace {

using testing::TempTree;

using testing::RecordingHost;
using testing::RecordingReport;

// The names of `directory` in the file system's own order.
Listing ListingOf(const std::string& directory) {
    Listing listing;
    PosixFileSystem fileSystem;
    Opened opened = fileSystem.Open(directory);
    EXPECT_TRUE(opened.directory) << directory;
    if (opened.directory) {
        EXPECT_FALSE(opened.directory->List(listing));
    }
    return listing;
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class Walk : public ::testing::Test {
  protected:
    void Run(const std::string& path) { ProcessDirectory(path, host, fileSystem, &report); }
    void Run() { Run(tree.Root()); }
    std::string P(const std::string& relative) const { return tree.Path(relative); }

    // The captions of the directory `dir`'s own entries follow the caption by which it was
    // reached at once, as one block, before anything else: the walk is depth-first, pre-order.
    void ExpectWalkedRightAfter(const std::string& shownAs, const std::string& dir) const {
        const std::size_t at = host.IndexOf(shownAs);
        ASSERT_LT(at, host.captions.size()) << shownAs;
        const std::string prefix = dir + "/";
        std::size_t end = at + 1;
        while (end < host.captions.size() && host.captions[end].starts_with(prefix))
            ++end;
        const auto inside =
            std::count_if(host.captions.begin(), host.captions.end(),
                          [&](const std::string& c) { return c.starts_with(prefix); });
        EXPECT_GT(end, at + 1) << dir << " was not walked";
        EXPECT_EQ(static_cast<long>(end - at - 1), inside) << dir << " was not walked in one block";
    }

    TempTree tree;
    RecordingHost host;
    RecordingReport report;
    PosixFileSystem fileSystem;
};

TEST_F(Walk, DefaultsRenameOnlyTheFilesOfTheChosenDirectory) {
    tree.File("Прочьти.txt");
    tree.File("Latin.txt");
    tree.File("Папка/Файл.txt");
    Run();
    EXPECT_EQ(tree.Entries(),
              (std::set<std::string>{"Prochti.txt", "Latin.txt", "Папка", "Папка/Файл.txt"}));
    EXPECT_EQ(tree.Read("Prochti.txt"), "Прочьти.txt");
    // Every listed entry is shown under the name it was listed with, "." and ".." too.
    EXPECT_EQ(
        std::set<std::string>(host.captions.begin(), host.captions.end()),
        (std::set<std::string>{P("."), P(".."), P("Прочьти.txt"), P("Latin.txt"), P("Папка")}));
    EXPECT_EQ(host.captions.size(), 5u);
    EXPECT_TRUE(host.enabled);
    EXPECT_EQ(host.caption, "Start");
}

TEST_F(Walk, ButtonIsDisabledFirstAndEachCaptionIsRepaintedAtOnce) {
    tree.File("a");
    Run();
    ASSERT_GE(host.events.size(), 3u);
    EXPECT_EQ(host.events.front(), "disable");
    // caption, repaint for each of ".", "..", "a"; then enable and "Start".
    const std::vector<std::string> perEntry(host.events.begin() + 1, host.events.end() - 2);
    ASSERT_EQ(perEntry.size(), 6u);
    for (std::size_t i = 0; i < perEntry.size(); i += 2) {
        EXPECT_EQ(perEntry[i], "caption");
        EXPECT_EQ(perEntry[i + 1], "repaint");
    }
    EXPECT_EQ(host.events[host.events.size() - 2], "enable");
    EXPECT_EQ(host.events.back(), "caption");
}

struct OptionCase {
    const char* label;
    bool noRename;
    bool noEnter;
    std::set<std::string> after;
};

class WalkOptions : public Walk, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(WalkOptions, RenameAndDescendAsTheOptionsAllow) {
    tree.File("Ель.txt");
    tree.File("Папка/Файл.txt");
    tree.File("Папка/Дно/Ёж");
    host.noRename = GetParam().noRename;
    host.noEnter = GetParam().noEnter;
    Run();
    EXPECT_EQ(tree.Entries(), GetParam().after);
    // Both options are read once at every entry shown.
    EXPECT_EQ(host.renameReads, static_cast<int>(host.captions.size()));
    EXPECT_EQ(host.enterReads, static_cast<int>(host.captions.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkOptions,
    ::testing::Values(
        OptionCase{"both_on",
                   true,
                   true,
                   {"El.txt", "Папка", "Папка/Файл.txt", "Папка/Дно", "Папка/Дно/Ёж"}},
        OptionCase{"rename_dirs_only",
                   false,
                   true,
                   {"El.txt", "Papka", "Papka/Файл.txt", "Papka/Дно", "Papka/Дно/Ёж"}},
        OptionCase{"descend_only",
                   true,
                   false,
                   {"El.txt", "Папка", "Папка/Faiyl.txt", "Папка/Дно", "Папка/Дно/YOzh"}},
        OptionCase{"both_off",
                   false,
                   false,
                   {"El.txt", "Papka", "Papka/Faiyl.txt", "Papka/Dno", "Papka/Dno/YOzh"}}),
    [](const ::testing::TestParamInfo<OptionCase>& param) {
        return std::string(param.param.label);
    });

TEST_F(Walk, RenamedDirectoryIsWalkedUnderItsNewName) {
    tree.File("Папка/Файл.txt");
    host.noRename = false;
    host.noEnter = false;
    Run();
    // Its own caption shows the old name; the captions of its entries the new one.
    ExpectWalkedRightAfter(P("Папка"), P("Papka"));
    EXPECT_TRUE(host.Shown(P("Papka/Файл.txt")));
    EXPECT_TRUE(host.Shown(P("Papka/.")));
    EXPECT_TRUE(host.Shown(P("Papka/..")));
    EXPECT_FALSE(host.Shown(P("Papka")));
}

TEST_F(Walk, NothingIsReplacedAndNamesWithoutLettersLeftAreKept) {
    tree.File("Мат.txt", "cyrillic");
    tree.File("Mat.txt", "latin");
    tree.File("Ъ");
    tree.File("ЪЬ");
    tree.File("Ь..");  // would become ".."
    tree.Dir("Дом");
    tree.Dir("Dom");
    tree.File("Дом/x", "inner");
    host.noRename = false;
    Run();
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Мат.txt", "Mat.txt", "Ъ", "ЪЬ", "Ь..", "Дом",
                                                     "Dom", "Дом/x"}));
    EXPECT_EQ(tree.Read("Мат.txt"), "cyrillic");
    EXPECT_EQ(tree.Read("Mat.txt"), "latin");
    // The names that kept their letters are reported; those the table empties are not.
    const std::string exists = std::to_string(EEXIST);
    EXPECT_EQ(std::set<std::string>(report.lines.begin(), report.lines.end()),
              (std::set<std::string>{P("Мат.txt") + ": not renamed: " + exists,
                                     P("Дом") + ": not renamed: " + exists}));
    EXPECT_EQ(report.lines.size(), 2u);
}

TEST_F(Walk, ALatinNameThatDiffersOnlyInLetterCaseIsTaken) {
    tree.File("Мат2.txt", "cyrillic");
    tree.File("MAT2.txt", "latin");
    tree.File("Дом-é");
    tree.File("DOM-É");
    tree.File("Кот");
    Run();
    EXPECT_EQ(tree.Entries(),
              (std::set<std::string>{"Мат2.txt", "MAT2.txt", "Дом-é", "DOM-É", "Kot"}));
    EXPECT_EQ(tree.Read("MAT2.txt"), "latin");
    EXPECT_EQ(report.lines.size(), 2u);
}

// Rare Cyrillic small letters whose simple upper case is a Russian capital (ᲀ is В) or
// another capital (ᲇ is Ѣ): a Latin name with one of them is taken by a name that holds
// that capital, as Windows compares them. The directories keep their names (the host's
// default), so that a name with Russian capitals stays beside the Latin one.
TEST_F(Walk, ALatinNameIsTakenByANameItsRareCyrillicLettersFoldTo) {
    struct Fold {
        const char* small;
        const char* capital;
    };
    const Fold folds[] = {{"ᲀ", "В"}, {"ᲁ", "Д"}, {"ᲂ", "О"}, {"ᲃ", "С"}, {"ᲄ", "Т"},
                          {"ᲅ", "Т"}, {"ᲆ", "Ъ"}, {"ᲇ", "Ѣ"}, {"ᲈ", "Ꙋ"}};
    std::set<std::string> kept;
    for (const Fold& fold : folds) {
        // Жᲀ becomes ZHᲀ, which Windows sees as ZHВ, the name of zhВ.
        tree.File(std::string("Ж") + fold.small);
        tree.Dir(std::string("zh") + fold.capital);
        kept.insert({std::string("Ж") + fold.small, std::string("zh") + fold.capital});
    }
    // A Latin name of a listed file with another letter of the same capital (ᲄ and ᲅ are Т).
    tree.File("hᲄ", "latin");
    tree.File("хᲅ");  // Russian х, which becomes h
    kept.insert({"hᲄ", "хᲅ"});
    // A letter is taken by its own capital only.
    tree.File("Шᲀ");
    tree.Dir("shД");
    Run();
    std::set<std::string> wanted = kept;
    wanted.insert({"SHᲀ", "shД"});
    EXPECT_EQ(tree.Entries(), wanted);
    EXPECT_EQ(tree.Read("hᲄ"), "latin");
    const std::string exists = std::to_string(EEXIST);
    std::set<std::string> lines;
    for (const Fold& fold : folds)
        lines.insert(P(std::string("Ж") + fold.small) + ": not renamed: " + exists);
    lines.insert(P("хᲅ") + ": not renamed: " + exists);
    EXPECT_EQ(std::set<std::string>(report.lines.begin(), report.lines.end()), lines);
    EXPECT_EQ(report.lines.size(), lines.size());
}

TEST_F(Walk, OfNamesWithOneLatinNameInTwoCasesTheFirstListedGetsIt) {
    tree.File("Мат");
    tree.File("МАТ");
    tree.File("мат");
    Run();
    const std::set<std::string> after = tree.Entries();
    EXPECT_EQ(after.size(), 3u);
    const std::string winner = host.captions[std::min(
        {host.IndexOf(P("Мат")), host.IndexOf(P("МАТ")), host.IndexOf(P("мат"))})];
    EXPECT_TRUE(after.contains(Transliterate(winner.substr(tree.Root().size() + 1))));
    EXPECT_EQ(report.lines.size(), 2u);
}

TEST_F(Walk, ASubdirectorySwappedForALinkAfterItsListingIsNotEntered) {
    tree.File("Папка/Файл");
    TempTree outside;
    outside.File("Снаружи");
    host.noRename = false;
    host.noEnter = false;
    // Between the listing and the descent another process puts a link in its place.
    host.onCaption = [&](const std::string& caption) {
        if (caption != P("Папка"))
            return;
        std::filesystem::rename(caption, P("moved"));
        tree.Link("Папка", outside.Root());
    };
    Run();
    EXPECT_EQ(outside.Entries(), (std::set<std::string>{"Снаружи"}));
    EXPECT_EQ(std::filesystem::read_symlink(P("Papka")), outside.Root());
    EXPECT_TRUE(host.enabled);
    EXPECT_TRUE(report.lines.empty());
}

// With one descriptor the walk gives up every enclosing directory's descriptor on the way
// down and must find each again, the same one, on the way back.
TEST_F(Walk, PastItsDescriptorBudgetTheWalkFindsEachDirectoryAgain) {
    std::string path;
    for (int level = 0; level < 12; ++level) {
        path += "Папка/";
        for (const char* file : {"Ёж", "Кот", "Пёс"})
            tree.File(path + file);
    }
    host.noRename = false;
    host.noEnter = false;
    PosixFileSystem oneDescriptor(1);
    ProcessDirectory(tree.Root(), host, oneDescriptor, &report);
    std::set<std::string> wanted;
    std::string latin;
    for (int level = 0; level < 12; ++level) {
        latin += "Papka";
        wanted.insert(latin);
        for (const char* file : {"/YOzh", "/Kot", "/Pyos"})
            wanted.insert(latin + file);
        latin += "/";
    }
    EXPECT_EQ(tree.Entries(), wanted);
    EXPECT_TRUE(report.lines.empty());
}

// A directory moved away while it is walked: ".." then leads to its new place, and the
// directory it was in is found again by name from the top.
TEST_F(Walk, ADirectoryMovedAwayDuringItsWalkLeavesItsParentToFinish) {
    for (const char* file : {"A/Ёж", "A/Кот", "A/Пёс", "A/Сом", "A/Ёрш"})
        tree.File(file);
    tree.File("A/B/Файл");
    host.noEnter = false;
    host.onCaption = [&](const std::string& caption) {
        if (caption == P("A/B/Файл"))
            std::filesystem::rename(P("A/B"), P("B-moved"));
    };
    PosixFileSystem oneDescriptor(1);
    ProcessDirectory(tree.Root(), host, oneDescriptor, &report);
    // Whatever A listed after B is renamed all the same.
    for (const char* file : {"A/YOzh", "A/Kot", "A/Pyos", "A/Som", "A/YOrsh"})
        EXPECT_TRUE(std::filesystem::exists(P(file))) << file;
    ASSERT_TRUE(host.Shown(P("A/B/Файл")));
    EXPECT_LT(host.IndexOf(P("A/B/Файл")), host.captions.size() - 1) << "B was listed last in A";
}

TEST_F(Walk, DotDirectoriesAreRenamedButNeverEntered) {
    tree.File(".Папка/Файл");
    tree.File("Ь.d/Файл");
    host.noRename = false;
    host.noEnter = false;
    Run();
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{".Papka", ".Papka/Файл", ".d", ".d/Файл"}));
    EXPECT_FALSE(host.Shown(P(".Papka/Файл")));
    EXPECT_FALSE(host.Shown(P("./.")));
}

TEST_F(Walk, LinksAreRenamedThemselvesAndNeverEntered) {
    tree.File("Цель/Файл");
    tree.Link("Ссылка", "Цель");
    tree.Link("Файл-ссылка", "Цель/Файл");
    tree.Link("Петля", ".");
    host.noEnter = false;
    Run();
    // With "do not rename subdirectories" on, a link to a directory counts as a directory.
    EXPECT_EQ(tree.Entries(),
              (std::set<std::string>{"Цель", "Цель/Faiyl", "Ссылка", "Faiyl-ssilka", "Петля"}));
    EXPECT_FALSE(host.Shown(P("Ссылка/Файл")));

    host = RecordingHost();
    host.noRename = false;
    host.noEnter = false;
    Run();
    EXPECT_EQ(tree.Entries(),
              (std::set<std::string>{"TSel", "TSel/Faiyl", "Ssilka", "Faiyl-ssilka", "Petlya"}));
    EXPECT_EQ(std::filesystem::read_symlink(P("Ssilka")), "Цель");
    EXPECT_FALSE(host.Shown(P("Petlya/.")));
}

TEST_F(Walk, OptionsAreReadAtEachEntry) {
    tree.File("A/Файл");
    tree.File("B/Файл");
    host.noEnterFor = [&](const std::string& caption) { return caption != P("B"); };
    Run();
    EXPECT_TRUE(tree.Entries().contains("A/Файл"));
    EXPECT_TRUE(tree.Entries().contains("B/Faiyl"));
}

TEST_F(Walk, CurrentDirectoryStaysAtTheLastDirectoryEntered) {
    tree.Dir("A/A1");
    tree.Dir("B");
    // Which of A and B is entered last is the file system's listing order.
    const Listing listing = ListingOf(tree.Root());
    std::vector<std::string> order;
    for (std::size_t i = 0; i < listing.Size(); ++i)
        if (listing[i].name == "A" || listing[i].name == "B")
            order.emplace_back(listing[i].name);
    ASSERT_EQ(order.size(), 2u);

    Run();
    EXPECT_EQ(CurrentDirectory(), tree.Root());
    host.noEnter = false;
    Run();
    EXPECT_EQ(CurrentDirectory(), order.back() == "B" ? P("B") : P("A/A1"));
}

TEST_F(Walk, TrailingSeparatorMakesNoDifference) {
    tree.File("Dom/Kot");
    host.noEnter = false;
    Run(tree.Root() + "/");
    const std::vector<std::string> withSeparator = host.captions;
    host = RecordingHost();
    host.noEnter = false;
    Run(tree.Root());
    EXPECT_EQ(host.captions, withSeparator);
    EXPECT_TRUE(host.Shown(P("Dom/Kot")));
    EXPECT_FALSE(host.Shown(P("/Dom")));
}

TEST_F(Walk, ChosenDirectoryThatCannotBeEnteredRenamesNothing) {
    tree.File("Файл");
    try {
        Run(P("missing"));
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), 2);
        EXPECT_EQ(error.Path(), P("missing"));
    }
    EXPECT_FALSE(host.enabled);
    EXPECT_EQ(host.caption, "Start");
    EXPECT_TRUE(host.captions.empty());
    EXPECT_THROW(Run(P("Файл")), EInOutError);  // a file is no directory
    EXPECT_TRUE(tree.Entries().contains("Файл"));
}

TEST_F(Walk, SubdirectoryThatCannotBeEnteredEndsTheWholeRun) {
    // The directory vanishes between being listed and being entered: another process
    // could do that to any walk.
    tree.File("Дом/Кот");
    tree.File("Дом/Пёс");
    tree.File("Ель");
    host.noRename = false;
    host.noEnter = false;
    host.onCaption = [&](const std::string& caption) {
        if (caption == P("Дом")) {
            std::filesystem::remove_all(caption);
            tree.File("Дом");  // now a file: the rename goes ahead, the descent cannot
        }
    };
    try {
        Run();
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), 267);
        EXPECT_EQ(error.Path(), P("Dom"));
    }
    EXPECT_FALSE(host.enabled);
    EXPECT_EQ(host.caption, P("Дом"));  // as it was listed, before its rename
    EXPECT_EQ(host.captions.back(), P("Дом"));
    // What came before it stays renamed; what came after it was not examined.
    const bool elFirst = host.Shown(P("Ель"));
    EXPECT_EQ(tree.Entries().contains("El"), elFirst);
    EXPECT_EQ(tree.Entries().contains("Ель"), !elFirst);
}

// A walk that entered either mount would go through the tree again, or out of it.
TEST(WalkMounts, TheTreeMountedInsideItselfIsNotEnteredAgainNorWhatHoldsIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    TempTree outer;
    outer.File("Снаружи");
    outer.File("t/Файл");
    outer.Dir("t/sub/self");
    outer.Dir("t/sub/up");
    const std::string top = outer.Path("t");
    testing::BindMounts mounts;
    mounts.Bind(top, outer.Path("t/sub/self"));
    mounts.Bind(outer.Root(), outer.Path("t/sub/up"));
    ASSERT_TRUE(std::filesystem::exists(outer.Path("t/sub/self/Файл")));

    RecordingHost host;
    host.noEnter = false;
    PosixFileSystem fileSystem;
    ProcessDirectory(top, host, fileSystem);
    EXPECT_TRUE(std::filesystem::exists(outer.Path("t/Faiyl")));
    EXPECT_TRUE(std::filesystem::exists(outer.Path("Снаружи")));
    EXPECT_TRUE(host.Shown(top + "/sub/self"));
    for (const std::string& caption : host.captions)
        EXPECT_FALSE(caption.starts_with(top + "/sub/self/") ||
                     caption.starts_with(top + "/sub/up/"))
            << caption;
}

TEST(WalkRoot, EntriesOfTheRootAreTheSeparatorAndTheName) {
    // With both options on only files directly in "/" could be renamed; make sure none is.
    PosixFileSystem fileSystem;
    const Listing listing = ListingOf("/");
    for (std::size_t i = 0; i < listing.Size(); ++i)
        if (HasCyrillic(listing[i].name))
            GTEST_SKIP() << "/ holds a Russian name";
    RecordingHost host;
    ProcessDirectory("/", host, fileSystem);
    EXPECT_TRUE(host.Shown("/."));
    EXPECT_TRUE(host.Shown("/.."));
    EXPECT_TRUE(host.Shown("/tmp"));
    EXPECT_EQ(host.captions.size(), listing.Size());
    EXPECT_EQ(CurrentDirectory(), "/");
}

}  // namespace
}  // namespace kalvix
