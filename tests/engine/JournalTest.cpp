/*
 * Pins the journal's text format from both sides: how names are escaped, what the lines look like,
 * and which texts the reader takes or refuses. Several tests build a text with the functions that
 * write the header and the records, hand it to ReadJournal and look at what comes back. Others
 * compare the text with literal lines, so that a change made alike in writer and reader still
 * shows. The tests share no state and touch no file.
 */
#include "Journal.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvix {
namespace {

JournalHeader Header() {
    return {"1.1.0", "2026-12-19T03:40:12Z", "/home/user/Music"};
}

std::string JournalOf(const std::vector<JournalRecord>& records) {
    std::string text = JournalHeaderText(Header());
    for (const JournalRecord& record : records)
        AppendJournalRecord(text, record);
    return text;
}

struct EscapeCase {
    std::string raw;
    std::string escaped;
};

TEST(JournalTest, EscapesWhatWouldBreakALineOrAField) {
    // Tab, newline, carriage return and backslash have short forms; other control bytes, and bytes
    // that are not valid UTF-8, become \x and two hex digits. The last case is valid UTF-8, but
    // for the control character U+009B, so both its bytes are escaped. The length 8 keeps the
    // string from ending at its zero byte.
    const EscapeCase cases[] = {
        {"Папка", "Папка"},
        {"a -> b", "a -> b"},
        {"tab\there", "tab\\there"},
        {"new\nline\r", "new\\nline\\r"},
        {"back\\slash\\t", "back\\\\slash\\\\t"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x1b[31m\x7f", "\\x1b[31m\\x7f"},
        {"\xff\xfe not utf-8 \xd0", "\\xff\\xfe not utf-8 \\xd0"},
        {"c1 \xc2\x9b", "c1 \\xc2\\x9b"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(EscapeJournalText(c.raw), c.escaped) << c.raw;
        std::string back;
        ASSERT_TRUE(UnescapeJournalText(c.escaped, back)) << c.escaped;
        EXPECT_EQ(back, c.raw) << c.escaped;
    }
}

// Plain text, ASCII or Cyrillic, is copied by whole words: a byte to escape is found
// wherever it stands.
TEST(JournalTest, EscapesAByteAtEveryPlaceOfALongName) {
    const EscapeCase specials[] = {
        {"\t", "\\t"},
        {"\\", "\\\\"},
        {"\x7f", "\\x7f"},
        {"\x1f", "\\x1f"},
        {"\xff", "\\xff"},
        {"\xc2\x9b", "\\xc2\\x9b"},
        {"\xd0\x96", "\xd0\x96"},
        {"\xd1", "\\xd1"},
        {"\xd0\xd0", "\\xd0\\xd0"},
    };
    const std::string plains[] = {"abcdefghijklmnopqrstuvwx", "абвгдежзийклмнопрстуфхцч",
                                  "Ёж ёлки.txt щука Щ"};
    for (const std::string& plain : plains)
        for (const EscapeCase& special : specials)
            for (std::size_t at = 0; at <= plain.size(); ++at) {
                // A special put between the two bytes of a letter would change what the bytes
                // around it mean: \xd1 within \xd0\xb0 leaves \xd0 alone and makes a letter of
                // \xd1\xb0, so the expected text would be wrong.
                if (at < plain.size() && (static_cast<unsigned char>(plain[at]) & 0xC0) == 0x80)
                    continue;  // within a letter
                const std::string raw = plain.substr(0, at) + special.raw + plain.substr(at);
                EXPECT_EQ(EscapeJournalText(raw),
                          plain.substr(0, at) + special.escaped + plain.substr(at))
                    << special.escaped << " at " << at << " of " << plain;
            }
}

TEST(JournalTest, EveryByteOfANameReadsBack) {
    std::string name;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '/')
            name.push_back(static_cast<char>(byte));
    // The directory holds the four characters \x41, which must not read back as A, and the second
    // number is the largest that 64 bits hold.
    const JournalRecord record{
        "dir\t1/Под \\x41", name, "new\nname", {2049, 18446744073709551615u}};
    const JournalContents read = ReadJournal(JournalOf({record}));
    ASSERT_EQ(read.problem, JournalProblem::None);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].directory, record.directory);
    EXPECT_EQ(read.records[0].from, record.from);
    EXPECT_EQ(read.records[0].to, record.to);
    EXPECT_EQ(read.records[0].identity, record.identity);
    EXPECT_EQ(read.header.top, Header().top);
    EXPECT_EQ(read.header.program, Header().program);
    EXPECT_EQ(read.header.started, Header().started);
}

TEST(JournalTest, ALineIsReadableText) {
    std::string line;
    AppendJournalRecord(line, {"", "Папка", "Papka", {2049, 131075}});
    AppendJournalRecord(line, {"Papka", "ф", "f", {2049, 131076}});
    // An empty directory is written as a dot. The second record names its directory Papka, the
    // name it has after the first rename.
    EXPECT_EQ(line, "rename\t2049\t131075\t.\tПапка\tPapka\nrename\t2049\t131076\tPapka\tф\tf\n");
    EXPECT_EQ(JournalHeaderText(Header()),
              "kalvix-journal 1\nprogram\t1.1.0\nstarted\t2026-12-19T03:40:12Z\n"
              "top\t/home/user/Music\n");
}

TEST(JournalTest, ADirectorysRecordsAtOnceAreItsLinesOneByOne) {
    const std::string directories[] = {"", "Papka", "dir\t1/Под \\x41\n\xff"};
    const PlannedRename renames[] = {
        {"Папка", "Papka", {2049, 131075}},
        {"new\nline\r\x1b", "new\nline", {1, 18446744073709551615u}},
        {"\xd0", "\xd0\x90", {0, 0}},
    };
    for (const std::string& directory : directories) {
        std::string oneByOne = "before\n";
        for (const PlannedRename& rename : renames)
            AppendJournalRecord(oneByOne, directory, rename.from, rename.to, rename.identity);
        std::string atOnce = "before\n";
        AppendJournalRecords(atOnce, directory, renames);
        EXPECT_EQ(atOnce, oneByOne) << directory;
    }
}

struct RefusedCase {
    std::string text;
    JournalProblem problem;
    std::size_t line;
};

TEST(JournalTest, RefusesWhatItDidNotWrite) {
    const std::string head = JournalHeaderText(Header());
    const std::string good = "rename\t1\t2\t.\tА\tA\n";
    // A name must be one part of a path, so a/b and .. are refused, and a directory may have
    // neither an empty part nor two dots as a part. The raw \r is refused since the writer would
    // have escaped it. A good line before the bad one moves the expected line number from 5 to 6.
    const RefusedCase cases[] = {
        {"hello\n", JournalProblem::NotAJournal, 1},
        {"kalvix-journal 2\nprogram\t9\n", JournalProblem::OtherVersion, 1},
        {"kalvix-journal 1\nstarted\tx\n", JournalProblem::DamagedLine, 2},
        {"kalvix-journal 1\nprogram\t1\nstarted\tx\ntop\t\n", JournalProblem::DamagedLine, 4},
        {head + good + "rename\t1\t2\t.\tА\n", JournalProblem::DamagedLine, 6},
        {head + "rename\t1\tx\t.\tА\tA\n", JournalProblem::DamagedLine, 5},
        {head + "rename\t1\t-2\t.\tА\tA\n", JournalProblem::DamagedLine, 5},
        {head + "rename\t1\t2\t.\tА\\q\tA\n", JournalProblem::DamagedLine, 5},
        {head + "rename\t1\t2\t.\tА\\x4\tA\n", JournalProblem::DamagedLine, 5},
        {head + "rename\t1\t2\t.\ta/b\tA\n", JournalProblem::DamagedLine, 5},
        {head + "rename\t1\t2\t.\t..\tA\n", JournalProblem::DamagedLine, 5},
        {head + "rename\t1\t2\ta//b\tА\tA\n", JournalProblem::DamagedLine, 5},
        {head + "rename\t1\t2\t../x\tА\tA\n", JournalProblem::DamagedLine, 5},
        {head + "rename\t1\t2\t.\tА\tA\r\n", JournalProblem::DamagedLine, 5},
        {head + "move\t1\t2\t.\tА\tA\n" + good, JournalProblem::DamagedLine, 5},
        {head + "\n" + good, JournalProblem::DamagedLine, 5},
        // A refusal of a rename the journal does not hold.
        {head + good + "failed\t1\t2\t.\tА\tB\n", JournalProblem::DamagedLine, 6},
        {head + "failed\t1\t2\t.\tА\tA\n" + good, JournalProblem::DamagedLine, 5},
    };
    for (const RefusedCase& c : cases) {
        const JournalContents read = ReadJournal(c.text);
        EXPECT_EQ(read.problem, c.problem) << c.text;
        EXPECT_EQ(read.line, c.line) << c.text;
        EXPECT_TRUE(read.records.empty()) << c.text;
    }
    EXPECT_EQ(ReadJournal("kalvix-journal 2\n").found, "2");
}

// One write a record: a run killed within one leaves its line without the newline, and
// the rename after it was never made.
TEST(JournalTest, ALastLineCutShortIsLeftOut) {
    const std::string whole = JournalOf({{"", "А", "A", {1, 2}}, {"", "Б", "B", {1, 3}}});
    // The last line is 18 bytes long, so cuts of 1 to 11 leave at least its first word and tab. A
    // cut of 1 takes only the newline, and the record is still left out, though its fields are
    // complete; a cut of 4 splits the two bytes of Б.
    for (std::size_t cut = 1; cut < 12; ++cut) {
        const JournalContents read = ReadJournal(whole.substr(0, whole.size() - cut));
        ASSERT_EQ(read.problem, JournalProblem::None) << cut;
        EXPECT_TRUE(read.cutShort);
        ASSERT_EQ(read.records.size(), 1u) << cut;
        EXPECT_EQ(read.records[0].from, "А");
    }
    // Cut short within its header, or before it: a run that renamed nothing.
    for (const std::string_view text : {"kalvix-journal 1\nprogram\t1.", "", "kalvix-jo"}) {
        const JournalContents headerOnly = ReadJournal(text);
        EXPECT_EQ(headerOnly.problem, JournalProblem::None) << text;
        EXPECT_TRUE(headerOnly.records.empty());
    }
    // With its newline the line is whole and is judged; without it the same bytes passed above as
    // a header cut short.
    EXPECT_EQ(ReadJournal("kalvix-jo\n").problem, JournalProblem::NotAJournal);
}

// A rename the system refused is followed by its "failed" line: the undo leaves it be.
TEST(JournalTest, ARefusedRenameIsMarked) {
    std::string text = JournalHeaderText(Header());
    AppendJournalRecord(text, "", "А", "A", {1, 2});
    AppendJournalRecord(text, "", "Б", "B", {1, 3});
    // The last argument turns the line into a "failed" one. It adds no record: it marks the
    // earlier one with the same fields as not made, although another rename stands between the
    // two.
    AppendJournalRecord(text, "", "А", "A", {1, 2}, true);
    const JournalContents read = ReadJournal(text);
    ASSERT_EQ(read.problem, JournalProblem::None);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_FALSE(read.records[0].made);
    EXPECT_TRUE(read.records[1].made);
    EXPECT_NE(text.find("\nfailed\t1\t2\t.\tА\tA\n"), std::string::npos);
}

TEST(JournalTest, TimeIsUtcInIso8601) {
    EXPECT_EQ(JournalTime(0), "1970-01-01T00:00:00Z");
    // 20806 days make 1797638400 seconds; the 13212 left over are 3 hours, 40 minutes and 12
    // seconds.
    EXPECT_EQ(JournalTime(1797651612), "2026-12-19T03:40:12Z");
}

}  // namespace
}  // namespace kalvix
