// What the undo's tests need of Windows. Its rename is one call that never replaces, so
// no two-step state (a placeholder) is ever left; an entry may still have a second name, a
// hard link, which the undo takes for the run's as it does on Linux.
#include <windows.h>

#include <gtest/gtest.h>

#include "UndoCases.h"
#include "Wide.h"
#include "Win32FileSystem.h"
#include "Win32Restore.h"

namespace kalvix::testing {

EntryIdentity IdentityAt(const std::string& path) {
    const HANDLE file =
        CreateFileW(WideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    BY_HANDLE_FILE_INFORMATION information{};
    EXPECT_TRUE(GetFileInformationByHandle(file, &information)) << path;
    CloseHandle(file);
    return {information.dwVolumeSerialNumber,
            std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

SystemError AccessDenied() {
    return {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, false};
}

std::unique_ptr<FileSystem> MakeNativeFileSystem() {
    return std::make_unique<Win32FileSystem>();
}

std::unique_ptr<RestoreFileSystem> MakeNativeRestoreFileSystem() {
    return std::make_unique<Win32RestoreFileSystem>();
}

std::vector<UndoCase> PlatformUndoCases() {
    return {
        {"an entry under both names, a hard link",
         [](const TempTree& t) {
             t.File("а", "x");
             EXPECT_TRUE(CreateHardLinkW(WideFromUtf8(t.Path("a")).c_str(),
                                         WideFromUtf8(t.Path("а")).c_str(), nullptr));
             return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("а"))}};
         },
         {"second name ROOT/a", "restored ROOT/a -> ROOT/а"},
         {"а"}},
        // No rename here leaves an empty entry behind: one under the old name is another's.
        {"the old name taken by an empty file",
         [](const TempTree& t) {
             t.File("a", "renamed");
             CloseHandle(CreateFileW(WideFromUtf8(t.Path("а")).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
             return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("a"))}};
         },
         {"not restored ROOT/a: taken"},
         {"a", "а"}},
        {"the old name taken by an empty directory",
         [](const TempTree& t) {
             t.File("D/f");
             t.Dir("Д");
             return std::vector<JournalRecord>{{"", "Д", "D", IdentityAt(t.Path("D"))}};
         },
         {"not restored ROOT/D: taken"},
         {"D", "D/f", "Д"}},
        // A journal edited, or made where a name may hold "\": the undo never moves an
        // entry into another directory, nor names a file's stream.
        {"an old name that is a path",
         [](const TempTree& t) {
             t.File("x");
             t.Dir("D");
             return std::vector<JournalRecord>{{"", "D\\x", "x", IdentityAt(t.Path("x"))}};
         },
         {"not restored ROOT/x: system"},
         {"x", "D"}},
        {"a new name that is a stream",
         [](const TempTree& t) {
             t.File("f");
             return std::vector<JournalRecord>{{"", "ф", "f:s", IdentityAt(t.Path("f"))}};
         },
         {"not restored ROOT/f:s: system"},
         {"f"}},
    };
}

}  // namespace kalvix::testing
