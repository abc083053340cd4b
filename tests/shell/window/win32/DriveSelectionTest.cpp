// The directory list's rules for drives, on Windows' own file system under Wine: a drive
// is entered where the system keeps its current directory, paths compare with letter
// case ignored, and hidden or system directories are never listed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DirectorySelection.h"
#include "PathRules.h"
#include "TempTree.h"
#include "Wide.h"
#include "Win32FileSystem.h"

namespace kalvix {
namespace {

using testing::TempTree;

bool Before(const std::string& a, const std::string& b) {
    return a < b;
}

class DriveSelection : public ::testing::Test {
  protected:
    DriveSelection()
        : volumes_(fileSystem_.Volumes()), list_(fileSystem_, volumes_, Before), drive_(volumes_) {
        tree_.Dir("Музыка/Рок/Альфа");
        tree_.Dir("Музыка/Рок/Бета");
        tree_.Dir("Музыка/Рок/Скрытая");
        SetFileAttributesW(WideFromUtf8(tree_.Path("Музыка/Рок/Скрытая")).c_str(),
                           FILE_ATTRIBUTE_HIDDEN);
        tree_.File("Музыка/Рок/Файл.txt");
        list_.Start(kFirstRoot);
        list_.Link(drive_);
    }

    std::vector<std::string> RowTexts() const {
        std::vector<std::string> texts;
        for (const DirectoryRow& row : list_.Rows())
            texts.push_back(row.text);
        return texts;
    }

    std::size_t RowOfDrive(const char* root) const {
        const auto& list = volumes_.List();
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const Volume& v) { return v.rootPath == root; });
        EXPECT_NE(it, list.end()) << root;
        return static_cast<std::size_t>(it - list.begin());
    }

    TempTree tree_;  // on C:, in the prefix's temporary folder
    Win32FileSystem fileSystem_;
    Volumes volumes_;
    DirectorySelection list_;
    VolumeSelector drive_;
};

TEST_F(DriveSelection, StartsAtTheFirstRootAndListsADirectoryFromItsDrive) {
    EXPECT_EQ(list_.Directory(), "C:\\");
    EXPECT_EQ(drive_.Drive(), "C:\\");
    const std::string rock = tree_.Path("Музыка/Рок");
    list_.SetDirectory(rock);
    EXPECT_EQ(list_.Directory(), rock);
    const std::vector<std::string> texts = RowTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(list_.Rows().front().path, "C:\\");
    EXPECT_EQ(list_.Rows()[list_.SelectedRow()].text, "Рок");
    // The subdirectories: neither the hidden one, nor the file, nor "." and "..".
    const auto firstFolder = texts.begin() + static_cast<std::ptrdiff_t>(list_.SelectedRow() + 1);
    const std::vector<std::string> folders(firstFolder, texts.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"Альфа", "Бета"}));
    EXPECT_EQ(list_.Rows().back().path, rock + "\\Бета");
}

TEST_F(DriveSelection, APathInAnotherLetterCaseIsTheSameDirectory) {
    const std::string rock = tree_.Path("Музыка/Рок");
    list_.SetDirectory(rock);
    int builds = 0;
    list_.OnRowsChanged([&] { ++builds; });
    std::string lower = rock;
    lower[0] = 'c';
    list_.SetDirectory(lower);
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(list_.Directory(), rock);
}

TEST_F(DriveSelection, APathOnAnotherDriveSelectsThatDriveFirst) {
    list_.SetDirectory("z:\\tmp");
    EXPECT_EQ(drive_.Drive(), "Z:\\");
    EXPECT_TRUE(SamePath(list_.Directory(), "Z:\\tmp")) << list_.Directory();
    EXPECT_EQ(list_.Rows().front().path, "Z:\\");
}

// Choosing a drive enters "X:", the drive's own current directory, which Windows keeps
// for each drive in the environment variable "=X:".
TEST_F(DriveSelection, ChoosingADriveEntersItsOwnCurrentDirectory) {
    list_.SetDirectory("Z:\\tmp");
    const std::string rock = tree_.Path("Музыка/Рок");
    ASSERT_TRUE(SetEnvironmentVariableW(L"=C:", WideFromUtf8(rock).c_str()));
    drive_.ChooseRow(RowOfDrive("C:\\"));
    EXPECT_EQ(drive_.Drive(), "C:\\");
    EXPECT_EQ(list_.Directory(), rock);
    SetEnvironmentVariableW(L"=C:", nullptr);
}

TEST_F(DriveSelection, AMissingDirectoryGivesTheCurrentOne) {
    const std::string rock = tree_.Path("Музыка/Рок");
    list_.SetDirectory(rock);
    list_.SetDirectory(tree_.Path("Нет"));
    EXPECT_EQ(list_.Directory(), rock);
}

}  // namespace
}  // namespace kalvix
