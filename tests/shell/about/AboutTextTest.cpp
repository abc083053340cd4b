#include "AboutText.h"

#include "ProgramVersion.h"
#include "Transliteration.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>
#include <string>
#include <string_view>
#include <vector>

namespace kalvix {
namespace {

// Gives one line more than there are separators: "a\r\nb" makes two lines, a text ending in CR LF
// has an empty last line, and an empty text makes one empty line. A lone CR or LF stays inside its
// line.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t end = text.find("\r\n");
        // When no separator is left, `end` is npos and substr takes the whole rest.
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return lines;
        text.remove_prefix(end + 2);
    }
}

// The length is passed along because a string_view need not end in a null byte.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Characters, not bytes: a Cyrillic letter is two bytes in UTF-8.
qsizetype CodePoints(std::string_view text) {
    // Counted in UCS-4 because QString::size counts UTF-16 units, two for a character outside the
    // basic plane.
    return FromUtf8(text).toUcs4().size();
}

struct FixedLine {
    int number;
    std::string_view text;
    qsizetype characters;
};

void PrintTo(const FixedLine& line, std::ostream* out) {
    *out << "line " << line.number;
}

constexpr FixedLine kFixedLines[] = {
    {1, "Kalvix Renamer, что это?", 24},
    {2, "Ну у вас наверняка была ситуация, когда после", 45},
    {3, "очередной проверки диска, каким-нить  NDD все файлы с ", 54},
    {4, "русскоязычными названиями, превращались в ", 42},
    {5, "\"$ас$$но.mp3\"  ну или, что то подобное.", 39},
    {6, "Вот эта программа и предупреждает такую ситуацию, ", 50},
    {7, "переименовывая файлы с русскими именами", 39},
    {8, "в аналогию на латинице : \"Прочьти.txt\" => \"Prochti.txt\"", 55},
    {9, "", 0},
    {10, "ВНИМАНИЕ !!!!", 13},
    {11, "", 0},
};

// Eleven lines of terms. Moving a line above them shifts these three constants and the numbers in
// the table together.
constexpr std::size_t kFirstTermsLine = 12;
constexpr std::size_t kLastTermsLine = 22;
constexpr std::size_t kFirstContactLine = 24;

class FixedLineTest : public testing::TestWithParam<FixedLine> {};

TEST_P(FixedLineTest, MatchesTextAndCharacterCount) {
    const FixedLine& expected = GetParam();
    const std::vector<std::string> lines = Lines(kAboutText);
    // Has to stop the test, since the next line indexes without a check.
    ASSERT_GE(lines.size(), static_cast<std::size_t>(expected.number));
    const std::string& line = lines[static_cast<std::size_t>(expected.number - 1)];
    EXPECT_EQ(line, expected.text);
    EXPECT_EQ(CodePoints(line), expected.characters);
}

INSTANTIATE_TEST_SUITE_P(AboutText, FixedLineTest, testing::ValuesIn(kFixedLines),
                         [](const testing::TestParamInfo<FixedLine>& test) {
                             return "Line" + std::to_string(test.param.number);
                         });

// The box shows the program at work on a name: the example is what the program itself
// makes of it, whatever either of them says.
TEST(AboutText, ItsExampleIsWhatTheProgramMakesOfTheName) {
    const QRegularExpression example(QStringLiteral("\"([^\"]+)\" => \"([^\"]+)\""));
    const QRegularExpressionMatch match = example.match(FromUtf8(kAboutText));
    ASSERT_TRUE(match.hasMatch()) << kAboutText;
    const std::string name = match.captured(1).toStdString();
    // A name without Cyrillic letters would make the comparison below prove little.
    EXPECT_TRUE(HasCyrillic(name)) << name;
    EXPECT_EQ(Transliterate(name), match.captured(2).toStdString());
}

TEST(AboutText, IsValidUtf8) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(
        QByteArrayView(kAboutText.data(), static_cast<qsizetype>(kAboutText.size())));
    EXPECT_FALSE(decoder.hasError());
    // Encoding the result again must give the same bytes, so nothing was dropped or replaced while
    // decoding.
    EXPECT_EQ(decoded.toStdString(), kAboutText);
}

TEST(AboutText, SeparatesLinesWithCrLfOnly) {
    for (std::size_t i = 0; i < kAboutText.size(); ++i) {
        if (kAboutText[i] == '\n') {
            // The index is tested first so that an LF at the very start is reported and not read
            // past; the CR check does the same at the end.
            EXPECT_TRUE(i > 0 && kAboutText[i - 1] == '\r') << "lone LF at byte " << i;
        }
        if (kAboutText[i] == '\r') {
            EXPECT_TRUE(i + 1 < kAboutText.size() && kAboutText[i + 1] == '\n')
                << "lone CR at byte " << i;
        }
    }
}

TEST(AboutText, EndsWithTheContactBlockWithoutLineBreak) {
    const std::vector<std::string> lines = Lines(kAboutText);
    ASSERT_FALSE(kAboutText.empty());
    EXPECT_NE(kAboutText.back(), '\n');
    EXPECT_NE(kAboutText.back(), '\r');
    EXPECT_FALSE(lines.back().empty());
}

TEST(AboutText, HasTermsThenEmptyLineThenContactBlockOfTwoOrThreeLines) {
    const std::vector<std::string> lines = Lines(kAboutText);
    ASSERT_GE(lines.size(), kFirstContactLine + 1);
    // With the lower bound this allows 25 or 26 lines: the contact block is 24 to 25 or 24 to 26.
    EXPECT_LE(lines.size(), kFirstContactLine + 2);
    for (std::size_t number = kFirstTermsLine; number <= kLastTermsLine; ++number)
        EXPECT_FALSE(lines[number - 1].empty()) << "line " << number;
    EXPECT_EQ(lines[kLastTermsLine], "");
    for (std::size_t number = kFirstContactLine; number <= lines.size(); ++number)
        EXPECT_FALSE(lines[number - 1].empty()) << "line " << number;
}

TEST(AboutText, TermsOfUseAreInCapitals) {
    const std::vector<std::string> lines = Lines(kAboutText);
    ASSERT_GE(lines.size(), kLastTermsLine);
    for (std::size_t number = kFirstTermsLine; number <= kLastTermsLine; ++number) {
        const QString line = FromUtf8(lines[number - 1]);
        EXPECT_EQ(line, line.toUpper()) << "line " << number;
        // A line without letters equals its own upper case, so the check above needs this one
        // beside it.
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\p{Cyrillic}"))))
            << "line " << number;
    }
}

TEST(AboutText, FirstTermsLineHoldsAQuotedPhrase) {
    const std::vector<std::string> lines = Lines(kAboutText);
    ASSERT_GE(lines.size(), kFirstTermsLine);
    // A letter is required between the quotes: "" or "..." alone would not do.
    const QRegularExpression quoted(QStringLiteral("\"[^\"]*\\p{L}[^\"]*\""));
    EXPECT_TRUE(FromUtf8(lines[kFirstTermsLine - 1]).contains(quoted));
}

// The program is free software under the MIT licence of LICENSE: the terms say so, and set
// no condition that licence does not.
TEST(AboutText, TermsMakeTheProgramFreeSoftwareUnderTheMitLicence) {
    const std::vector<std::string> lines = Lines(kAboutText);
    ASSERT_GE(lines.size(), kLastTermsLine);
    std::string terms;
    // Joined with spaces, so that a phrase broken over two lines is still found.
    for (std::size_t number = kFirstTermsLine; number <= kLastTermsLine; ++number)
        terms += lines[number - 1] + " ";
    EXPECT_NE(terms.find("СВОБОДНАЯ ПРОГРАММА"), std::string::npos) << terms;
    EXPECT_NE(terms.find("ИЗМЕНЯТЬ И РАСПРОСТРАНЯТЬ НА УСЛОВИЯХ ЛИЦЕНЗИИ MIT."), std::string::npos)
        << terms;
    EXPECT_EQ(terms.find("НЕИЗМЕННОМ"), std::string::npos) << terms;
}

TEST(AboutText, ContactBlockNamesTheProgramAndVersionAndNoAddress) {
    const std::string version(KALVIX_VERSION);
    // Cuts at the second dot: 1.2.3 becomes 1.2. With fewer dots find returns npos and the whole
    // version stays.
    const std::string majorMinor = version.substr(0, version.find('.', version.find('.') + 1));
    const std::vector<std::string> lines = Lines(kAboutText);
    ASSERT_GE(lines.size(), kFirstContactLine);
    EXPECT_EQ(lines[kFirstContactLine - 1], "Kalvix Renamer v " + majorMinor);
    // The caption macro must agree as well, so the text, the caption and the version change
    // together.
    EXPECT_EQ(lines[kFirstContactLine - 1], KALVIX_CAPTION);
    EXPECT_EQ(kAboutText.find('@'), std::string_view::npos);
    EXPECT_EQ(kAboutText.find("://"), std::string_view::npos);
}

}  // namespace
}  // namespace kalvix
