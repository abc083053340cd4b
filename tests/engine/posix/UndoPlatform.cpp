// What the undo's tests need of Linux: the states a two-step rename leaves where the
// kernel's no-replace rename is refused (a second name, an empty placeholder), which no
// other platform's rename makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "PosixFileSystem.h"
#include "PosixRestore.h"
#include "UndoCases.h"

namespace kalvix::testing {

// Uses lstat, so a link is identified by itself and not by its target. A rename keeps device and
// inode, so a record can be matched to its entry under the old name or the new one.
EntryIdentity IdentityAt(const std::string& path) {
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

SystemError AccessDenied() {
    return {5, EACCES, false};
}

std::unique_ptr<FileSystem> MakeNativeFileSystem() {
    return std::make_unique<PosixFileSystem>();
}

std::unique_ptr<RestoreFileSystem> MakeNativeRestoreFileSystem() {
    return std::make_unique<PosixRestoreFileSystem>();
}

// Each case gives a title, a function that builds the tree and returns its journal records, the
// report lines with ROOT for the tree's path, and the names left at the end. A record holds
// directory, old name, new name and identity; the old names are Cyrillic, so а and a are two
// different entries.
std::vector<UndoCase> PlatformUndoCases() {
    return {
        {"a file left with both names",
         [](const TempTree& t) {
             t.File("а", "x");
             // A hard link: both names share one inode, so the identity taken through the old name
             // fits the new one too.
             EXPECT_EQ(link(t.Path("а").c_str(), t.Path("a").c_str()), 0);
             return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("а"))}};
         },
         {"second name ROOT/a", "restored ROOT/a -> ROOT/а"},
         {"а"}},
        {"a placeholder file under the new name",
         [](const TempTree& t) {
             t.File("а", "x");
             // O_EXCL makes the placeholder a new file with its own inode, so the recorded
             // identity fits only the old name and the entry counts as already there.
             close(open(t.Path("a").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
             return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("а"))}};
         },
         {"placeholder ROOT/a", "already ROOT/а"},
         {"а"}},
        {"a placeholder directory under the new name",
         [](const TempTree& t) {
             t.Dir("Д");
             t.File("Д/ф");
             EXPECT_EQ(mkdir(t.Path("D").c_str(), 0700), 0);
             return std::vector<JournalRecord>{{"", "Д", "D", IdentityAt(t.Path("Д"))}};
         },
         {"placeholder ROOT/D", "already ROOT/Д"},
         {"Д", "Д/ф"}},
        {"an undo's placeholder under the old name",
         [](const TempTree& t) {
             t.Dir("D");
             t.File("D/f");
             EXPECT_EQ(mkdir(t.Path("Д").c_str(), 0700), 0);
             return std::vector<JournalRecord>{{"", "Д", "D", IdentityAt(t.Path("D"))}};
         },
         {"placeholder ROOT/Д", "restored ROOT/D -> ROOT/Д"},
         {"Д", "Д/f"}},
        {"an empty file of others' under the old name",
         [](const TempTree& t) {
             t.File("a", "renamed");
             // The mode is 0644 where the placeholder file above has 0600; this file is kept, and
             // the old name counts as taken.
             close(open(t.Path("а").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
             return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("a"))}};
         },
         {"not restored ROOT/a: taken"},
         {"a", "а"}},
        {"a refused rename, an empty file of this user's under its new name",
         [](const TempTree& t) {
             t.File("а", "x");
             close(open(t.Path("a").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
             JournalRecord refused{"", "а", "a", IdentityAt(t.Path("а"))};
             // The tree is that of the placeholder file case. With made false the record is passed
             // over: nothing is reported and both names stay.
             refused.made = false;
             return std::vector<JournalRecord>{refused};
         },
         {},
         {"a", "а"}},
    };
}

}  // namespace kalvix::testing
