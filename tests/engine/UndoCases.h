// What the undo's tests share on both platforms: a report that records each step, the
// cases as trees a run (or an undo) left, and what differs by platform.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "Journal.h"
#include "TempTree.h"
#include "Undo.h"

namespace kalvix::testing {

class RecordingUndoReport final : public UndoReport {
  public:
    void Restored(std::string_view from, std::string_view to) override {
        lines.push_back("restored " + std::string(from) + " -> " + std::string(to));
    }
    void AlreadyRestored(std::string_view path) override {
        lines.push_back("already " + std::string(path));
    }
    void Mended(std::string_view path, Mend mend) override {
        lines.push_back((mend == Mend::SecondName ? "second name " : "placeholder ") +
                        std::string(path));
    }
    void NotRestored(std::string_view path, const UndoFailure& failure) override {
        static const char* const kProblems[] = {"system", "gone", "replaced", "taken"};
        lines.push_back("not restored " + std::string(path) + ": " +
                        kProblems[static_cast<int>(failure.problem)]);
    }

    std::vector<std::string> lines;
};

struct UndoCase {
    const char* what;
    // Makes the tree as a run (or an undo) left it, and returns the journal's records.
    std::function<std::vector<JournalRecord>(const TempTree&)> make;
    std::vector<std::string> report;  // with ROOT for the tree's path, "/" for its separator
    std::set<std::string> after;
};

// Defined by each platform's tests.

// The cases that only this platform's file system makes or meets.
std::vector<UndoCase> PlatformUndoCases();
// Which file the entry at `path` is, not following a link, asked by its path.
EntryIdentity IdentityAt(const std::string& path);
// A refusal the system could give one entry's rename: access denied.
SystemError AccessDenied();
std::unique_ptr<FileSystem> MakeNativeFileSystem();
std::unique_ptr<RestoreFileSystem> MakeNativeRestoreFileSystem();

}  // namespace kalvix::testing
