#include "ErrorReport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "InOutError.h"
#include "Messages.h"

namespace kalvix {
namespace {

TEST(ErrorReport, ApplicationTitle) {
    EXPECT_EQ(ApplicationTitle("/work/build/kalvix"), "kalvix");
    EXPECT_EQ(ApplicationTitle("KALVIX.EXE"), "Kalvix");
    EXPECT_EQ(ApplicationTitle("./my.tool.bin"), "my");
    EXPECT_EQ(ApplicationTitle("kalvix"), "kalvix");
#ifdef _WIN32
    EXPECT_EQ(ApplicationTitle("C:\\Tools\\kalvix.exe"), "kalvix");
    EXPECT_EQ(ApplicationTitle("C:/Tools/Kalvix.EXE"), "Kalvix");
#else
    EXPECT_EQ(ApplicationTitle("/opt/odd\\Kalvix"), "odd\\kalvix");  // a backslash is a name's
#endif
}

// A line's name for the program stays one line, and is never empty.
TEST(ErrorReport, TitleForLine) {
    EXPECT_EQ(TitleForLine("/usr/bin/kalvix"), "kalvix");
    EXPECT_EQ(TitleForLine(""), "kalvix");
    EXPECT_EQ(TitleForLine(".hidden"), "kalvix");
    EXPECT_EQ(TitleForLine("x\n\x1b[31mX"), "$'x\\n\\x1b[31mx'");
}

TEST(ErrorReport, FullStopOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(WithFullStop("File access denied"), "File access denied.");
    EXPECT_EQ(WithFullStop("I/O error 21"), "I/O error 21.");
    EXPECT_EQ(WithFullStop(""), "");
    EXPECT_EQ(WithFullStop("Done."), "Done.");
    EXPECT_EQ(WithFullStop("Really!"), "Really!");  // '!' is below '.'
    EXPECT_EQ(WithFullStop("a/"), "a/.");
    EXPECT_EQ(WithFullStop("Ошибка"), "Ошибка.");
}

TEST(ErrorReport, BoxTextAndLine) {
    const EInOutError denied(5, "/srv/Секрет");
    EXPECT_EQ(ErrorBoxText(denied), "File access denied.");
    EXPECT_EQ(ErrorLine("kalvix", denied), "kalvix: /srv/Секрет: File access denied.");
    // The box keeps the bare code; a Linux line adds the system's words where a code
    // stands for one error alone.
    const EInOutError notADirectory(267, "/etc/passwd");
    EXPECT_EQ(ErrorBoxText(notADirectory), "I/O error 267.");
    const EInOutError general(31, "/mnt/x");
    EXPECT_EQ(ErrorLine("kalvix", general), "kalvix: /mnt/x: I/O error 31.");
#ifdef _WIN32
    EXPECT_EQ(ErrorLine("kalvix", notADirectory), "kalvix: /etc/passwd: I/O error 267.");
#else
    EXPECT_EQ(ErrorLine("kalvix", notADirectory),
              "kalvix: /etc/passwd: I/O error 267 (Not a directory).");
    EXPECT_EQ(ErrorLine("kalvix", EInOutError(1921, "/l")),
              "kalvix: /l: I/O error 1921 (Too many levels of symbolic links).");
    // A code that stands for many errors takes its words from the one that happened.
    const EInOutError crossDevice(FileError{Operation::Enter, "/mnt/x", {31, EXDEV}});
    EXPECT_EQ(ErrorBoxText(crossDevice), "I/O error 31.");
    EXPECT_EQ(ErrorLine("kalvix", crossDevice),
              "kalvix: /mnt/x: I/O error 31 (" + std::string(std::strerror(EXDEV)) + ").");
#endif
    const std::runtime_error other("out of memory");
    EXPECT_EQ(ErrorBoxText(other), "out of memory.");
    EXPECT_EQ(ErrorLine("kalvix", other), "kalvix: out of memory.");
}

// A message line stays one line, and nothing in it reaches the terminal as a command.
TEST(ErrorReport, PathsWithControlsOrBrokenUtf8AreWrittenInDollarQuotes) {
    const std::pair<std::string, std::string> cases[] = {
        {"/srv/Музыка/it's a \\ \"x\"", "/srv/Музыка/it's a \\ \"x\""},
        {"/tmp/a\nb", "$'/tmp/a\\nb'"},
        {"/tmp/\t\r", "$'/tmp/\\t\\r'"},
        {"/tmp/\x1b[31mred", "$'/tmp/\\x1b[31mred'"},
        {"/tmp/\x7f", "$'/tmp/\\x7f'"},
        {"/tmp/\xc2\x9b"
         "2J",
         "$'/tmp/\\xc2\\x9b2J'"},  // C1 CSI
        {"/tmp/\xff\xd0ж", "$'/tmp/\\xff\\xd0ж'"},
        {"/tmp/it's\n\\", "$'/tmp/it\\'s\\n\\\\'"},
        {"/tmp/\x01"
         "1",
         "$'/tmp/\\x011'"},
    };
    for (const auto& [path, written] : cases)
        EXPECT_EQ(PathForLine(path), written) << written;
    EXPECT_EQ(QuotedArgument("B"), "'B'");
    EXPECT_EQ(QuotedArgument("it's"), "$'it\\'s'");
    EXPECT_EQ(QuotedArgument("a\nb"), "$'a\\nb'");
    const EInOutError error(2, "/tmp/a\nb");
    EXPECT_EQ(ErrorLine("kalvix", error), "kalvix: $'/tmp/a\\nb': File not found.");
    EXPECT_EQ(PassedOverLine("kalvix", "/tmp/Мат\n", "not renamed", "File exists"),
              "kalvix: $'/tmp/Мат\\n': not renamed: File exists");
}

// A translation puts the fields where its language wants them; what a field holds is
// never read as a field again.
TEST(Messages, FieldsFilledInAnyOrder) {
    const struct {
        const char* text;
        std::string filled;
    } cases[] = {
        {"{0}: {1}: not renamed: {2}", "kalvix: /a: not renamed: File exists"},
        {"{2} — {0} ({1})", "File exists — kalvix (/a)"},
        {"{1}{1}", "/a/a"},
        {"{3} {x} {} {", "{3} {x} {} {"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filled(c.text, {"kalvix", "/a", "File exists"}), c.filled) << c.text;
    EXPECT_EQ(Filled("{0}/{1}", {"{1}", "b"}), "{1}/b");
}

TEST(Messages, ColumnsAreCodePoints) {
    EXPECT_EQ(TextColumns("переименовано 3"), 15u);
    EXPECT_EQ(TextColumns("a\xff\xfe"
                          "b"),
              4u);  // a byte that is no UTF-8 is one
    EXPECT_EQ(FirstColumns("Ёж и ель", 4), "Ёж и");
    EXPECT_EQ(FirstColumns("Ёж", 9), "Ёж");
    EXPECT_EQ(LastColumns("Ёж и ель", 3), "ель");
    EXPECT_EQ(LastColumns("Ёж", 0), "");
}

}  // namespace
}  // namespace kalvix
