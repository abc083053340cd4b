// The undo and the journal's writer on real trees, the same on both platforms; what only
// one platform's file system makes is in its PlatformUndoCases.
#include "Undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "JournalWriter.h"
#include "PathRules.h"
#include "ProcessDirectory.h"
#include "RecordingWalk.h"
#include "SystemErrors.h"
#include "TempTree.h"
#include "UndoCases.h"

namespace kalvix {
namespace {

using testing::AccessDenied;
using testing::IdentityAt;
using testing::RecordingUndoReport;
using testing::TempTree;
using testing::UndoCase;

// Turns an expected line into the one this platform gives. The separators are replaced first, so
// that the root, put in afterwards, keeps the form the tree gave it.
std::string WithRoot(const std::string& line, const std::string& root) {
    std::string out = line;
    for (char& c : out)
        if (c == '/')
            c = kPathSeparator;
    for (std::size_t at; (at = out.find("ROOT")) != std::string::npos;)
        out.replace(at, 4, root);
    return out;
}

// What a journaled run, killed or whole, leaves; and what an undo makes of it.
const UndoCase kCases[] = {
    {"a rename made",
     [](const TempTree& t) {
         // The file has the Latin a, the name the run gave it; the record's old name is the
         // Cyrillic а, which looks the same.
         t.File("a", "x");
         return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("a"))}};
     },
     {"restored ROOT/a -> ROOT/а"},
     {"а"}},
    {"a rename never made",
     [](const TempTree& t) {
         // The file still has its Cyrillic name: the record is there, but the rename did not
         // follow. The identity is that of the file under its old name, so there is nothing to
         // take back.
         t.File("а", "x");
         return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("а"))}};
     },
     {"already ROOT/а"},
     {"а"}},
    {"a directory and its entries",
     [](const TempTree& t) {
         t.Dir("D");
         t.File("D/f");
         t.File("D/g");
         // The entries' records give their directory as D, its new name, since D was renamed
         // first. The undo goes through the records from last to first, so that D still has that
         // name when g and f are taken back.
         return std::vector<JournalRecord>{{"", "Д", "D", IdentityAt(t.Path("D"))},
                                           {"D", "ф", "f", IdentityAt(t.Path("D/f"))},
                                           {"D", "г", "g", IdentityAt(t.Path("D/g"))}};
     },
     {"restored ROOT/D/g -> ROOT/D/г", "restored ROOT/D/f -> ROOT/D/ф",
      "restored ROOT/D -> ROOT/Д"},
     {"Д", "Д/ф", "Д/г"}},
    {"the old name taken meanwhile",
     [](const TempTree& t) {
         t.File("a", "renamed");
         // Both names now exist, and the undo must not put the renamed file over the newer one.
         t.File("а", "made since");
         return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("a"))}};
     },
     {"not restored ROOT/a: taken"},
     {"a", "а"}},
    {"the entry gone",
     [](const TempTree& t) {
         t.File("x");
         // The identity {1, 1} stands for a file this tree does not have.
         return std::vector<JournalRecord>{{"", "а", "a", {1, 1}}};
     },
     {"not restored ROOT/a: gone"},
     {"x"}},
    {"another entry under the new name",
     [](const TempTree& t) {
         // The new name is there, but the file under it has another identity than the record's, so
         // it is reported as replaced and keeps its name.
         t.File("a", "another");
         return std::vector<JournalRecord>{{"", "а", "a", {1, 1}}};
     },
     {"not restored ROOT/a: replaced"},
     {"a"}},
    {"a directory that is gone, and one that is not",
     [](const TempTree& t) {
         t.File("b");
         // The missing directory D is reported as a system failure, not as gone, and does not stop
         // the undo from going on to the record before it.
         return std::vector<JournalRecord>{{"", "б", "b", IdentityAt(t.Path("b"))},
                                           {"D", "ф", "f", {1, 1}}};
     },
     {"not restored ROOT/D/f: system", "restored ROOT/b -> ROOT/б"},
     {"б"}},
};

TEST(UndoTest, TakesBackWhatARunLeft) {
    std::vector<UndoCase> cases(std::begin(kCases), std::end(kCases));
    for (UndoCase& c : testing::PlatformUndoCases())
        cases.push_back(std::move(c));
    for (const UndoCase& c : cases) {
        // Each pass makes a tree of its own, for the records hold the identities of that tree's
        // files. A dry run must report the same lines as a real one and leave the tree as it was.
        for (const bool dryRun : {true, false}) {
            TempTree tree;
            JournalContents journal;
            journal.header.top = tree.Root();
            journal.records = c.make(tree);
            const std::set<std::string> before = tree.Entries();
            const auto fileSystem = testing::MakeNativeRestoreFileSystem();
            RecordingUndoReport report;
            SystemError error;
            // The undo returns true even where single entries could not be restored; those show
            // only in the report.
            ASSERT_TRUE(UndoJournal(journal, *fileSystem, report, dryRun, error)) << c.what;
            std::vector<std::string> wanted;
            for (const std::string& line : c.report)
                wanted.push_back(WithRoot(line, tree.Root()));
            EXPECT_EQ(report.lines, wanted) << c.what;
            EXPECT_EQ(tree.Entries(), dryRun ? before : c.after) << c.what << " dry " << dryRun;
            if (dryRun)
                continue;
            // Run again, it finds everything it took back under its old name.
            RecordingUndoReport again;
            ASSERT_TRUE(UndoJournal(journal, *fileSystem, again, false, error));
            EXPECT_EQ(tree.Entries(), c.after) << c.what << " again";
            // Nothing is left to take back, and what could not be still cannot.
            const auto failures = [](const std::vector<std::string>& lines) {
                return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                    return line.starts_with("not restored");
                });
            };
            EXPECT_EQ(failures(again.lines), failures(report.lines)) << c.what;
            // Lines that begin with "not restored" pass, as only the start of the line is
            // compared.
            for (const std::string& line : again.lines)
                EXPECT_FALSE(line.starts_with("restored")) << c.what << ": " << line;
        }
    }
}

TEST(UndoTest, AMissingTopIsAnError) {
    TempTree tree;
    JournalContents journal;
    // The journal has no records, so the failure can come only from the top itself.
    journal.header.top = tree.Path("missing");
    const auto fileSystem = testing::MakeNativeRestoreFileSystem();
    RecordingUndoReport report;
    SystemError error;
    EXPECT_FALSE(UndoJournal(journal, *fileSystem, report, false, error));
    EXPECT_EQ(error.code, 2);
    EXPECT_TRUE(report.lines.empty());
}

TEST(JournalWriterTest, WritesEveryRecordAndNeverOverAFile) {
    TempTree tree;
    const std::string path = tree.Path("journal");
    SystemError error;
    auto writer = JournalWriter::Create(path, {"1.1.0", "now", "/top"}, error);
    ASSERT_TRUE(writer) << error.native;
    // Record and Finish return an error that is false when all went well, while Create returns the
    // writer and puts its error in the last argument.
    for (std::uint64_t i = 1; i <= 3; ++i)
        EXPECT_FALSE(writer->Record({"d", "ф" + std::to_string(i), "f", {7, i}}));
    EXPECT_FALSE(writer->Finish());
    const JournalContents read = ReadJournal(tree.Read("journal"));
    ASSERT_EQ(read.problem, JournalProblem::None);
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[2].identity.inode, 3u);
    EXPECT_EQ(read.header.top, "/top");

    EXPECT_FALSE(JournalWriter::Create(path, {}, error));
    EXPECT_EQ(error.native, FileExistsError().native);
    // The refused Create must leave the first journal's contents as they were, not cut the file to
    // nothing.
    EXPECT_EQ(ReadJournal(tree.Read("journal")).records.size(), 3u);
}

// Refuses the first rename to "Kit" it is asked for, as a system that refuses one entry
// would: what cannot happen here on its own.
class FakeRefusingFirstRename final : public FileSystem {
  public:
    Opened Open(const std::string& path) override {
        Opened opened = real_->Open(path);
        // The wrapper is what catches the renames; an open that gave no directory has nothing to
        // wrap and goes back as it is.
        if (opened.directory)
            opened.directory = std::make_unique<Directory>(*this, std::move(opened.directory));
        return opened;
    }
    SystemError CurrentDirectory(std::string& out) override { return real_->CurrentDirectory(out); }
    SystemError FindDirectory(const std::string& path) override {
        return real_->FindDirectory(path);
    }
    std::vector<Volume> Volumes() override { return real_->Volumes(); }
    std::size_t DescriptorBudget() override { return real_->DescriptorBudget(); }

    // The old name of the entry whose rename was refused, empty until then. It both limits the
    // refusals to one and tells the test which of the two files was asked for first.
    std::string refused;

  private:
    class Directory final : public WrappedDirectory {
      public:
        Directory(FakeRefusingFirstRename& owner, std::unique_ptr<kalvix::Directory> inner)
            : WrappedDirectory(std::move(inner)), owner_(owner) {}

        SystemError Rename(std::string_view from, std::string_view to, EntryKind kind) override {
            if (owner_.refused.empty() && to == "Kit") {
                owner_.refused = from;
                return AccessDenied();
            }
            return WrappedDirectory::Rename(from, to, kind);
        }

      protected:
        // Passes the same owner on to the new wrapper, so that one refusal counts for the whole
        // file system.
        std::unique_ptr<kalvix::Directory> Wrap(std::unique_ptr<kalvix::Directory> inner) override {
            return std::make_unique<Directory>(owner_, std::move(inner));
        }

      private:
        // Not owned: the file system must outlive the directories it opened.
        FakeRefusingFirstRename& owner_;
    };

    const std::unique_ptr<FileSystem> real_ = testing::MakeNativeFileSystem();
};

class JournalingReport final : public WalkReport {
  public:
    explicit JournalingReport(RenameJournal& journal) : journal_(journal) {}
    void NotDone(const FileError& error) override { notDone.push_back(error.path); }
    // Through this pointer the walk gets the journal to record in; the writer stays the caller's
    // and must outlive the report.
    RenameJournal* Journal() override { return &journal_; }

    std::vector<std::string> notDone;

  private:
    RenameJournal& journal_;
};

// The directory's renames are recorded at its first; one that goes otherwise because an
// earlier one failed (the name it would have taken stays free) is recorded on its own.
TEST(JournalWriterTest, ARenameThePlanDidNotForeseeIsRecordedToo) {
    TempTree tree;
    tree.Dir("d");
    // Two names of one Latin name, which differ by more than case, as Windows needs.
    tree.File("d/Кит", "1");
    tree.File("d/Кыт", "2");
    tree.File("d/Пёс", "3");
    // Taken before the journal is created, which is why the journal is erased from the last
    // listing below.
    const std::set<std::string> before = tree.Entries();
    SystemError error;
    // The journal stands beside d, not in it, so the walk does not come upon it.
    auto writer = JournalWriter::Create(tree.Path("journal"), {"1", "now", tree.Path("d")}, error);
    ASSERT_TRUE(writer);
    FakeRefusingFirstRename fileSystem;
    testing::RecordingHost host;
    JournalingReport report(*writer);
    ProcessDirectory(tree.Path("d"), host, fileSystem, &report);
    ASSERT_FALSE(writer->Finish());
    // One of the two with the same Latin name was refused; the other took it.
    EXPECT_EQ(report.notDone, std::vector<std::string>{tree.Path("d/" + fileSystem.refused)});
    const std::set<std::string> renamed = tree.Entries();
    EXPECT_TRUE(renamed.contains("d/Pyos"));
    EXPECT_TRUE(renamed.contains("d/" + fileSystem.refused));
    EXPECT_TRUE(renamed.contains("d/Kit"));

    const JournalContents journal = ReadJournal(tree.Read("journal"));
    ASSERT_EQ(journal.problem, JournalProblem::None);
    // Two planned, one of them refused, and one recorded as it came.
    ASSERT_EQ(journal.records.size(), 3u);
    // The three records are one for Pyos and two for Kit: the one refused, which is marked as not
    // made, and that of the other file, which took the free name.
    EXPECT_EQ(std::count_if(journal.records.begin(), journal.records.end(),
                            [](const JournalRecord& record) { return !record.made; }),
              1);
    const auto restore = testing::MakeNativeRestoreFileSystem();
    RecordingUndoReport undone;
    ASSERT_TRUE(UndoJournal(journal, *restore, undone, false, error));
    // Pyos and Kit go back; the refused file never left its old name, so nothing is restored for
    // it.
    EXPECT_EQ(std::count_if(undone.lines.begin(), undone.lines.end(),
                            [](const std::string& line) { return line.starts_with("restored"); }),
              2);
    std::set<std::string> after = tree.Entries();
    after.erase("journal");
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace kalvix
