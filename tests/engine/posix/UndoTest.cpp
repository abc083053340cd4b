/*
 * Runs the undo against real directory trees: a table case builds what a run left and returns the
 * journal records for it, UndoJournal works through them, and the calls it makes on the report are
 * kept as text and compared with the case's lines, then the tree with the case's names. Each case
 * runs dry and for real, the real undo twice over the same tree. Old names are Cyrillic and new
 * ones Latin, so а and a look alike here but are two different names. The last test writes a
 * journal, reads it back and checks that a second writer leaves it alone.
 */
#include "Undo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "JournalWriter.h"
#include "PosixRestore.h"
#include "TempTree.h"

namespace kalvix {
namespace {

using testing::TempTree;

// Device and inode stay the same through a rename, which is how a record finds its entry under
// either name. lstat keeps a link from being identified by its target.
EntryIdentity IdentityAt(const std::string& path) {
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Turns each call into one line, in the order the calls come, so comparing the lines checks the
// order of the undo's steps as well as their outcome.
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
        // Indexed by the value of failure.problem, so the strings must stay in the order of that
        // enum and grow with it.
        static const char* const kProblems[] = {"system", "gone", "replaced", "taken"};
        lines.push_back("not restored " + std::string(path) + ": " +
                        kProblems[static_cast<int>(failure.problem)]);
    }

    std::vector<std::string> lines;
};

// One state of the tree and what the undo must make of it. The report is the same for a dry run
// and a real one; after holds only for the real one.
struct UndoCase {
    const char* what;
    // Makes the tree as a run (or an undo) left it, and returns the journal's records.
    std::function<std::vector<JournalRecord>(const TempTree&)> make;
    std::vector<std::string> report;  // with ROOT for the tree's path
    // Paths relative to the tree's root, compared as a whole set, so a placeholder left behind
    // fails the case too.
    std::set<std::string> after;
};

std::string WithRoot(const std::string& line, const std::string& root) {
    std::string out = line;
    // The search starts from the front after each replacement, so the root must not itself contain
    // ROOT. The line "restored ROOT/a -> ROOT/а" takes two replacements, and the third find ends
    // the loop.
    for (std::size_t at; (at = out.find("ROOT")) != std::string::npos;)
        out.replace(at, 4, root);
    return out;
}

// What a journaled run, killed or whole, leaves; and what an undo makes of it.
const UndoCase kCases[] = {
    {"a rename made",
     [](const TempTree& t) {
         t.File("a", "x");
         return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("a"))}};
     },
     {"restored ROOT/a -> ROOT/а"},
     {"а"}},
    {"a rename never made",
     [](const TempTree& t) {
         t.File("а", "x");
         // The recorded identity is still under the old name, so there is nothing to move and the
         // entry is only reported.
         return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("а"))}};
     },
     {"already ROOT/а"},
     {"а"}},
    {"a file left with both names",
     [](const TempTree& t) {
         t.File("а", "x");
         EXPECT_EQ(link(t.Path("а").c_str(), t.Path("a").c_str()), 0);
         return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("а"))}};
     },
     {"second name ROOT/a", "restored ROOT/a -> ROOT/а"},
     {"а"}},
    {"a placeholder file under the new name",
     [](const TempTree& t) {
         t.File("а", "x");
         // An empty file with an inode of its own: it does not match the record, and the undo
         // removes it while the real file stays where it is.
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
         // The real directory is under the new name, so the empty one has to go before the old
         // name is free for it.
         EXPECT_EQ(mkdir(t.Path("Д").c_str(), 0700), 0);
         return std::vector<JournalRecord>{{"", "Д", "D", IdentityAt(t.Path("D"))}};
     },
     {"placeholder ROOT/Д", "restored ROOT/D -> ROOT/Д"},
     {"Д", "Д/f"}},
    {"a directory and its entries",
     [](const TempTree& t) {
         t.Dir("D");
         t.File("D/f");
         t.File("D/g");
         // Records stand in the order of the renames, the directory first and its entries under
         // its new name. The undo goes from last to first, so ROOT/D/g and ROOT/D/f are still
         // valid paths when their turn comes, and D goes back last.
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
         t.File("а", "made since");
         return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("a"))}};
     },
     {"not restored ROOT/a: taken"},
     {"a", "а"}},
    {"an empty file of others' under the old name",
     [](const TempTree& t) {
         t.File("a", "renamed");
         close(open(t.Path("а").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
         return std::vector<JournalRecord>{{"", "а", "a", IdentityAt(t.Path("a"))}};
     },
     {"not restored ROOT/a: taken"},
     {"a", "а"}},
    {"the entry gone",
     [](const TempTree& t) {
         t.File("x");
         // A made-up identity; with no entry called a in the tree, the result is gone.
         return std::vector<JournalRecord>{{"", "а", "a", {1, 1}}};
     },
     {"not restored ROOT/a: gone"},
     {"x"}},
    {"another entry under the new name",
     [](const TempTree& t) {
         t.File("a", "another");
         // Here an entry called a exists but its identity is not {1, 1}, so it is reported as
         // replaced and left untouched.
         return std::vector<JournalRecord>{{"", "а", "a", {1, 1}}};
     },
     {"not restored ROOT/a: replaced"},
     {"a"}},
    {"a directory that is gone, and one that is not",
     [](const TempTree& t) {
         t.File("b");
         // Taken from last to first, the record in the absent D fails with a system error, and the
         // undo still goes on to restore b.
         return std::vector<JournalRecord>{{"", "б", "b", IdentityAt(t.Path("b"))},
                                           {"D", "ф", "f", {1, 1}}};
     },
     {"not restored ROOT/D/f: system", "restored ROOT/b -> ROOT/б"},
     {"б"}},
};

TEST(UndoTest, TakesBackWhatARunLeft) {
    for (const UndoCase& c : kCases) {
        for (const bool dryRun : {true, false}) {
            // A new tree for each pass, so the real run does not start from what the dry run may
            // have touched.
            TempTree tree;
            JournalContents journal;
            journal.header.top = tree.Root();
            journal.records = c.make(tree);
            const std::set<std::string> before = tree.Entries();
            PosixRestoreFileSystem fileSystem;
            RecordingUndoReport report;
            SystemError error;
            // True means the journal was worked through, even where single entries could not be
            // restored; those show up only in the report.
            ASSERT_TRUE(UndoJournal(journal, fileSystem, report, dryRun, error)) << c.what;
            std::vector<std::string> wanted;
            for (const std::string& line : c.report)
                wanted.push_back(WithRoot(line, tree.Root()));
            EXPECT_EQ(report.lines, wanted) << c.what;
            EXPECT_EQ(tree.Entries(), dryRun ? before : c.after) << c.what << " dry " << dryRun;
            if (dryRun)
                continue;
            // Run again, it finds everything it took back under its old name.
            RecordingUndoReport again;
            ASSERT_TRUE(UndoJournal(journal, fileSystem, again, false, error));
            EXPECT_EQ(tree.Entries(), c.after) << c.what << " again";
            // Nothing is left to take back, and what could not be still cannot.
            const auto failures = [](const std::vector<std::string>& lines) {
                // Counts the failures of both runs: none for the directory and its entries, one
                // each time for the case with a missing directory.
                return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                    return line.starts_with("not restored");
                });
            };
            EXPECT_EQ(failures(again.lines), failures(report.lines)) << c.what;
            // A line for a failure begins with "not", so this prefix matches only an entry moved
            // again.
            for (const std::string& line : again.lines)
                EXPECT_FALSE(line.starts_with("restored")) << c.what << ": " << line;
        }
    }
}

TEST(UndoTest, AMissingTopIsAnError) {
    JournalContents journal;
    journal.header.top = "/nonexistent/kalvix-top";
    PosixRestoreFileSystem fileSystem;
    RecordingUndoReport report;
    SystemError error;
    // Without the top directory the whole undo fails before any record, so the error comes back
    // through the return value and the report stays empty.
    EXPECT_FALSE(UndoJournal(journal, fileSystem, report, false, error));
    EXPECT_EQ(error.code, 2);
    EXPECT_TRUE(report.lines.empty());
}

TEST(JournalWriterTest, WritesEveryRecordAndNeverOverAFile) {
    TempTree tree;
    const std::string path = tree.Path("journal");
    SystemError error;
    auto writer = JournalWriter::Create(path, {"1.1.0", "now", "/top"}, error);
    ASSERT_TRUE(writer) << error.native;
    // Record and Finish return something that tests false on success. The inode follows i, so
    // records[2] holding inode 3 shows that the order was kept.
    for (std::uint64_t i = 1; i <= 3; ++i)
        EXPECT_FALSE(writer->Record({"d", "ф" + std::to_string(i), "f", {7, i}}));
    EXPECT_FALSE(writer->Finish());
    const JournalContents read = ReadJournal(tree.Read("journal"));
    ASSERT_EQ(read.problem, JournalProblem::None);
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[2].identity.inode, 3u);
    EXPECT_EQ(read.header.top, "/top");

    // Create refuses a path that exists instead of truncating it; reading the three records again
    // proves the first journal survived.
    EXPECT_FALSE(JournalWriter::Create(path, {}, error));
    EXPECT_EQ(error.native, EEXIST);
    EXPECT_EQ(ReadJournal(tree.Read("journal")).records.size(), 3u);
}

}  // namespace
}  // namespace kalvix
