// The drive selector's and the directory list's logic on real trees, without any toolkit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "DirectorySelection.h"
#include "FakeRefusingFileSystem.h"
#include "InOutError.h"
#include "PosixFileSystem.h"
#include "TempTree.h"

namespace kalvix {
namespace {

namespace fs = std::filesystem;
using testing::FakeRefusingFileSystem;
using testing::TempTree;

// The lambda takes unsigned char because std::tolower is defined only for values in that range and
// EOF, and the bytes of a UTF-8 name may be negative as plain char.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The order handed to the list for sorting subdirectories. Plain byte order would put "beta" after
// every capitalised name; here "Alpha", "beta", "delta", "gamma" come out alphabetically.
bool CaseBlind(const std::string& a, const std::string& b) {
    return Lower(a) < Lower(b);
}

// The process's own working directory, which the tests compare with the list's directory because
// moving the list must move the process too.
std::string CurrentDirectory() {
    return fs::current_path().string();
}

// Two volumes inside a temporary tree, A and B, beside the root volume.
class Selection : public ::testing::Test {
  protected:
    // The volumes are given out of order, so a test that passes doesn't lean on the order of this
    // list. The root volume has no name, which covers the row text without one.
    Selection()
        : volumes_({{tree_.Path("b"), "Beta"}, {"/", ""}, {tree_.Path("a"), "Alpha"}}),
          list_(fileSystem_, volumes_, CaseBlind),
          drive_(volumes_) {
        tree_.Dir("a/Music/Rock/beta");
        tree_.Dir("a/Music/Rock/Alpha");
        tree_.Dir("a/Music/Rock/gamma");
        tree_.Dir("a/Music/Rock/.hidden");
        tree_.File("a/Music/Rock/zeta.txt");
        // The target is relative to the link's own directory: from a/Music/Rock, "../../Music" is
        // a/Music. A link to a directory gets a row like a real subdirectory, while the next link,
        // to a file, gets none.
        tree_.Link("a/Music/Rock/delta", "../../Music");
        tree_.Link("a/Music/Rock/file-link", "zeta.txt");
        tree_.Dir("b/Films");
        list_.OnRowsChanged([this] { ++builds_; });
    }

    // Start comes before Link, so the selector is joined to a list that already has a directory.
    // The count is cleared last, so that builds_ holds only the rebuilds a test causes itself.
    void StartLinked(const std::string& directory) {
        list_.Start(directory);
        list_.Link(drive_);
        builds_ = 0;
    }

    std::vector<std::string> RowPaths() const {
        std::vector<std::string> paths;
        for (const DirectoryRow& row : list_.Rows())
            paths.push_back(row.path);
        return paths;
    }

    // Rows are looked up by path just before use, since a rebuild may shift every index.
    std::size_t RowOf(const std::string& path) const {
        const auto& rows = list_.Rows();
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const DirectoryRow& row) { return row.path == path; });
        EXPECT_NE(it, rows.end()) << path;
        return static_cast<std::size_t>(it - rows.begin());
    }

    // Declaration order is construction order: the volumes take their paths from the tree, the
    // list takes the file system and the volumes, and the selector takes the volumes.
    TempTree tree_;
    Volumes volumes_;
    FakeRefusingFileSystem fileSystem_;
    DirectorySelection list_;
    VolumeSelector drive_;
    int builds_ = 0;
};

TEST_F(Selection, RowsOfANestedDirectory) {
    StartLinked(tree_.Path("a/Music/Rock"));
    const std::string rock = tree_.Path("a/Music/Rock");
    const std::vector<DirectoryRow> expected{
        {tree_.Path("a"), "Alpha (" + tree_.Path("a") + ")", 0, RowKind::VolumeRoot},
        {tree_.Path("a/Music"), "Music", 1, RowKind::OpenFolder},
        {rock, "Rock", 2, RowKind::OpenFolder},
        // Sorted without regard to case; the hidden one, the file and the file's link left out.
        {rock + "/Alpha", "Alpha", 3, RowKind::Folder},
        {rock + "/beta", "beta", 3, RowKind::Folder},
        {rock + "/delta", "delta", 3, RowKind::Folder},
        {rock + "/gamma", "gamma", 3, RowKind::Folder},
    };
    EXPECT_EQ(list_.Rows(), expected);
    // The path rows run from depth 0 at the volume's root, so the open directory's row index
    // equals its depth: a is 0, Music 1, Rock 2.
    EXPECT_EQ(list_.SelectedRow(), 2u);
    EXPECT_EQ(list_.Directory(), rock);
    EXPECT_EQ(CurrentDirectory(), rock);
    EXPECT_EQ(drive_.Drive(), tree_.Path("a"));
}

TEST_F(Selection, AVolumeRootAndADirectoryWithoutSubdirectories) {
    StartLinked(tree_.Path("b"));
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{tree_.Path("b"), tree_.Path("b/Films")}));
    EXPECT_EQ(list_.SelectedRow(), 0u);
    list_.SetDirectory(tree_.Path("b/Films"));
    // The paths are the same as before, but Films has turned from a subdirectory row into the last
    // path row, so only its kind and the selection tell the two states apart.
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{tree_.Path("b"), tree_.Path("b/Films")}));
    EXPECT_EQ(list_.SelectedRow(), 1u);
    EXPECT_EQ(list_.Rows()[1].kind, RowKind::OpenFolder);
}

TEST_F(Selection, StartsAtTheStoredDirectoryWhereverTheProcessWas) {
    ASSERT_EQ(chdir(tree_.Path("a/Music").c_str()), 0);
    StartLinked("/");
    EXPECT_EQ(list_.Directory(), "/");
    EXPECT_EQ(CurrentDirectory(), "/");
    EXPECT_EQ(list_.Rows().front(), (DirectoryRow{"/", "/", 0, RowKind::VolumeRoot}));
    EXPECT_EQ(list_.SelectedRow(), 0u);
    EXPECT_EQ(drive_.Drive(), "/");
}

TEST_F(Selection, OpeningRows) {
    const std::string rock = tree_.Path("a/Music/Rock");
    const struct {
        std::string opened;
        std::string directory;
        int builds;
    } cases[] = {
        {tree_.Path("a/Music"), tree_.Path("a/Music"), 1},  // a path row moves up
        {tree_.Path("a"), tree_.Path("a"), 1},
        {rock + "/beta", rock + "/beta", 1},  // a subdirectory row moves in
        {rock, rock, 0},                      // the selected row changes nothing
    };
    for (const auto& c : cases) {
        // Each case starts again from Rock with a cleared count, so the cases don't depend on one
        // another.
        StartLinked(rock);
        list_.OpenRow(RowOf(c.opened));
        EXPECT_EQ(list_.Directory(), c.directory) << c.opened;
        EXPECT_EQ(CurrentDirectory(), c.directory) << c.opened;
        EXPECT_EQ(builds_, c.builds) << c.opened;
        EXPECT_EQ(list_.Rows()[list_.SelectedRow()].path, c.directory);
    }
}

TEST_F(Selection, AVanishedDirectoryFallsBackToTheCurrentDirectory) {
    const std::string rock = tree_.Path("a/Music/Rock");
    StartLinked(rock);
    // As after a run that renamed a subdirectory without entering it.
    fs::rename(rock + "/beta", rock + "/Beta2");
    // The rows still hold the old name, because nothing has rebuilt them since the rename. The
    // process still stands in Rock, so the fallback lands there and the list is read afresh.
    list_.OpenRow(RowOf(rock + "/beta"));
    EXPECT_EQ(list_.Directory(), rock);
    EXPECT_EQ(RowPaths().back(), rock + "/gamma");
    // Rows 0 to 2 are the path a, Music, Rock; Alpha is 3 and the renamed directory 4.
    EXPECT_EQ(list_.Rows()[4].path, rock + "/Beta2");

    // After a run that descended, the directory it entered last is taken.
    fs::rename(rock + "/gamma", rock + "/Gamma2");
    ASSERT_EQ(chdir((rock + "/Alpha").c_str()), 0);
    list_.OpenRow(RowOf(rock + "/gamma"));
    EXPECT_EQ(list_.Directory(), rock + "/Alpha");
}

TEST_F(Selection, ADirectoryThatCannotBeEnteredKeepsDirectory) {
    const std::string rock = tree_.Path("a/Music/Rock");
    // Only beta is refused. Unlike a vanished directory, one that exists but can't be entered
    // raises an error instead of falling back.
    fileSystem_.Refuse(rock + "/beta", 5);
    StartLinked(rock);
    const auto rowsBefore = list_.Rows();
    try {
        list_.OpenRow(RowOf(rock + "/beta"));
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), 5);
        EXPECT_EQ(error.Path(), rock + "/beta");
    }
    EXPECT_EQ(list_.Directory(), rock);
    // The refusal must come before any change to the rows, so that the user still sees a list
    // matching the directory.
    EXPECT_EQ(list_.Rows(), rowsBefore);
    EXPECT_EQ(builds_, 0);
}

TEST_F(Selection, ChoosingAVolumeMovesTheList) {
    StartLinked(tree_.Path("a/Music"));
    // ChooseRow takes an index into the sorted volumes, hence the lookup by root.
    drive_.ChooseRow(*volumes_.IndexOfRoot(tree_.Path("b")));
    EXPECT_EQ(drive_.Drive(), tree_.Path("b"));
    EXPECT_EQ(list_.Directory(), tree_.Path("b"));  // the volume's root
    EXPECT_EQ(CurrentDirectory(), tree_.Path("b"));
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{tree_.Path("b"), tree_.Path("b/Films")}));
    EXPECT_EQ(builds_, 1);

    // The volume shown already, and a root that is no volume, change nothing.
    for (const std::string& root : {tree_.Path("b"), tree_.Path("a/Music"), std::string("")}) {
        drive_.SetDrive(root);
        EXPECT_EQ(drive_.Drive(), tree_.Path("b")) << root;
        EXPECT_EQ(list_.Directory(), tree_.Path("b")) << root;
    }
    EXPECT_EQ(builds_, 1);
}

TEST_F(Selection, AVolumeThatCannotBeEntered) {
    fileSystem_.Refuse(tree_.Path("b"), 21);
    StartLinked(tree_.Path("a/Music"));
    EXPECT_THROW(drive_.SetDrive(tree_.Path("b")), EInOutError);
    // The selector shows the chosen volume; the list stays where it was.
    EXPECT_EQ(drive_.Drive(), tree_.Path("b"));
    EXPECT_EQ(list_.Directory(), tree_.Path("a/Music"));
    // Choosing the previous volume again shows it and leaves the list alone.
    drive_.SetDrive(tree_.Path("a"));
    EXPECT_EQ(drive_.Drive(), tree_.Path("a"));
    EXPECT_EQ(list_.Directory(), tree_.Path("a/Music"));
    EXPECT_EQ(builds_, 0);
}

TEST_F(Selection, ADirectoryOnAnotherVolumeMovesTheSelector) {
    StartLinked(tree_.Path("a/Music"));
    list_.SetDirectory(tree_.Path("b/Films"));
    EXPECT_EQ(drive_.Drive(), tree_.Path("b"));
    EXPECT_EQ(list_.Directory(), tree_.Path("b/Films"));
    EXPECT_EQ(builds_, 1);  // the volume's root is entered on the way without rows of its own
    list_.SetDirectory("/");
    EXPECT_EQ(drive_.Drive(), "/");
    EXPECT_EQ(list_.Directory(), "/");
}

TEST_F(Selection, ValuesThatChangeNothing) {
    const std::string music = tree_.Path("a/Music");
    // "Rock" does exist below the current directory, so this shows that relative paths are ignored
    // rather than resolved.
    for (const std::string& value :
         {std::string(), std::string("Rock"), std::string("a/Music"), music}) {
        StartLinked(music);
        list_.SetDirectory(value);
        EXPECT_EQ(list_.Directory(), music) << value;
        EXPECT_EQ(builds_, 0) << value;
    }
}

TEST_F(Selection, ADirectoryThatDoesNotExistGivesTheCurrentDirectory) {
    StartLinked(tree_.Path("a/Music"));
    // The process is moved away from the list's directory so that the two possible fallbacks
    // differ: the result must be Rock, not the list's former a/Music.
    ASSERT_EQ(chdir(tree_.Path("a/Music/Rock").c_str()), 0);
    list_.SetDirectory(tree_.Path("a/Nowhere"));
    EXPECT_EQ(list_.Directory(), tree_.Path("a/Music/Rock"));
}

TEST(Volumes, SortedOnceAndTheLongestRootHoldsAPath) {
    const Volumes volumes(
        {{"/mnt/usb", "Stick"}, {"/", "root"}, {"/mnt", "mnt"}, {"/mnt/usb", "Twice"}, {"", "x"}});
    // Five entries leave three: the empty root is dropped, and of the two for /mnt/usb the first,
    // "Stick", stays.
    ASSERT_EQ(volumes.Size(), 3u);
    EXPECT_EQ(volumes[0].rootPath, "/");
    EXPECT_EQ(volumes[1].rootPath, "/mnt");
    EXPECT_EQ(volumes[2].name, "Stick");
    EXPECT_EQ(volumes.RootOf("/mnt/usb/music"), "/mnt/usb");
    // A root matches whole path components: "/mnt/usb2" begins with the characters of "/mnt/usb"
    // but isn't below it.
    EXPECT_EQ(volumes.RootOf("/mnt/usb2"), "/mnt");
    EXPECT_EQ(volumes.RootOf("/etc"), "/");
    // A path that no listed volume holds gives "/", even when "/" isn't listed.
    EXPECT_EQ(Volumes(std::vector<Volume>{{"/mnt", ""}}).RootOf("/etc"), "/");
}

TEST(Volumes, RowTexts) {
    EXPECT_EQ(VolumeRowText({"/mnt/data", "Data"}), "Data (/mnt/data)");
    // A name that is empty or equals the root adds nothing, so the root stands alone instead of "/
    // (/)".
    EXPECT_EQ(VolumeRowText({"/", "/"}), "/");
    EXPECT_EQ(VolumeRowText({"/", ""}), "/");
}

}  // namespace
}  // namespace kalvix
