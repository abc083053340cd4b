#include "Transliteration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ManualPage.h"

namespace kalvix {
namespace {

struct NameCase {
    std::string name;
    std::string latin;
};

class Utf8Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Utf8Names, TransliterateAndRecognise) {
    const NameCase& c = GetParam();
    EXPECT_EQ(Transliterate(c.name, NameEncoding::Utf8), c.latin);
    EXPECT_EQ(HasCyrillic(c.name, NameEncoding::Utf8), c.name != c.latin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Names,
    ::testing::Values(
        NameCase{"", ""}, NameCase{"Прочьти.txt", "Prochti.txt"},
        NameCase{"Readme 2.0 (final)-copy_#1.txt", "Readme 2.0 (final)-copy_#1.txt"},
        NameCase{"Щука", "SCuka"}, NameCase{"ЖЁЛТЫЙ", "ZHYOLTIIY"}, NameCase{"Объект", "Obekt"},
        NameCase{"Подъезд", "Podezd"}, NameCase{"Съешь", "Sesh"}, NameCase{"файл.тхт", "faiyl.tht"},
        NameCase{"Ёлка.doc", "YOlka.doc"}, NameCase{"ёж", "yozh"}, NameCase{"Ъ", ""},
        NameCase{"ЪЬ", ""}, NameCase{"Ь.d", ".d"}, NameCase{".Папка", ".Papka"},
        NameCase{"Мать", "Mat"}, NameCase{"Мат", "Mat"}, NameCase{"№5-Дом", "№5-Dom"},
        // Ukrainian and Belarusian letters are outside the table.
        NameCase{"Єє Іі Її Ўў", "Єє Іі Її Ўў"}, NameCase{"Київ", "Kiїv"},
        // Decomposed й and ё, as names copied from macOS come.
        NameCase{"и\u0306од", "iyod"}, NameCase{"И\u0306", "IY"}, NameCase{"е\u0308ж", "yozh"},
        NameCase{"Е\u0308", "YO"},
        // A combining mark after another letter stays where it is.
        NameCase{"а\u0306", "a\u0306"}, NameCase{"и\u0308", "i\u0308"},
        // Bytes outside valid UTF-8 pass through, and so does a lead byte cut off at the end.
        NameCase{"\xD0", "\xD0"},
        NameCase{"\xD0\x41",
                 "\xD0"
                 "A"},
        NameCase{"д\xD1", "d\xD1"}, NameCase{"\xFF\xFEя", "\xFF\xFEya"},
        NameCase{"\x80Я\x80", "\x80YA\x80"},
        // Every other code point in the Cyrillic block passes through.
        NameCase{"\xD0\x80\xD1\x9F", "\xD0\x80\xD1\x9F"}, NameCase{"\xD1\x90", "\xD1\x90"}));

// The table of letters as the manual page documents it: rows of a capital, its small
// letter and their Latin forms, or "(dropped)", separated by tabs.
struct Row {
    std::string capital, small, latinCapital, latinSmall;
};

std::vector<Row> ManualTable() {
    std::vector<Row> rows;
    std::istringstream page(testing::kManualPage);
    for (std::string line; std::getline(page, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        // A Russian capital is two bytes of UTF-8 from D0 80 to D0 AF.
        if (fields.size() < 3 || fields[0].size() != 2 || fields[0][0] != '\xD0' ||
            static_cast<unsigned char>(fields[0][1]) > 0xAF)
            continue;
        if (fields.size() == 3 && fields[2] == "(dropped)")
            fields = {fields[0], fields[1], "", ""};
        EXPECT_EQ(fields.size(), 4u) << line;
        if (fields.size() == 4)
            rows.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return rows;
}

char32_t CodePoint(const std::string& letter) {
    EXPECT_EQ(letter.size(), 2u) << letter;
    return letter.size() != 2
               ? 0
               : static_cast<char32_t>(((letter[0] & 0x1F) << 6) | (letter[1] & 0x3F));
}

// Windows-1251 holds А to я in alphabetical order from 0xC0, and Ё and ё at 0xA8 and
// 0xB8.
unsigned char AnsiCode(const std::string& letter) {
    const char32_t c = CodePoint(letter);
    if (c == U'Ё')
        return 0xA8;
    if (c == U'ё')
        return 0xB8;
    return static_cast<unsigned char>(0xC0 + (c - U'А'));
}

std::string InCapitals(std::string latin) {
    for (char& c : latin)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return latin;
}

// Every letter of the table, capital and small, on its own.
std::vector<std::pair<std::string, std::string>> Letters() {
    std::vector<std::pair<std::string, std::string>> letters;
    for (const Row& row : ManualTable()) {
        letters.emplace_back(row.capital, row.latinCapital);
        letters.emplace_back(row.small, row.latinSmall);
    }
    return letters;
}

// The table is the Russian alphabet, whose capitals give capitals throughout ("Ж" is
// "ZH"), and whose two signs are dropped.
TEST(Alphabet, TheDocumentedTableIsTheAlphabetWithItsCaseRule) {
    const std::vector<Row> rows = ManualTable();
    ASSERT_EQ(rows.size(), 33u);
    std::set<char32_t> capitals, wanted{U'Ё'};
    for (char32_t c = U'А'; c <= U'Я'; ++c)
        wanted.insert(c);
    std::size_t dropped = 0;
    for (const Row& row : rows) {
        capitals.insert(CodePoint(row.capital));
        // Unicode's small letter of the capital: 0x20 above it, or 0x50 for Ё.
        EXPECT_EQ(CodePoint(row.small), CodePoint(row.capital) + (row.capital == "Ё" ? 0x50 : 0x20))
            << row.capital;
        EXPECT_EQ(row.latinCapital, InCapitals(row.latinSmall)) << row.capital;
        EXPECT_LE(row.latinSmall.size(), 2u) << row.capital;
        EXPECT_TRUE(std::all_of(row.latinSmall.begin(), row.latinSmall.end(), [](char c) {
            return c >= 'a' && c <= 'z';
        })) << row.capital;
        dropped += row.latinSmall.empty();
    }
    EXPECT_EQ(capitals, wanted);
    EXPECT_EQ(dropped, 2u);
}

// Each letter on its own, in both encodings, as the table says; a capital's Latin form is
// its small letter's in capitals.
TEST(Alphabet, EveryLetterInBothEncodings) {
    const std::vector<std::pair<std::string, std::string>> letters = Letters();
    ASSERT_EQ(letters.size(), 66u);
    for (const auto& [letter, latin] : letters) {
        const std::string ansi(1, static_cast<char>(AnsiCode(letter)));
        EXPECT_TRUE(HasCyrillic(letter, NameEncoding::Utf8)) << letter;
        EXPECT_TRUE(HasCyrillic(ansi, NameEncoding::Windows1251)) << letter;
        EXPECT_EQ(Transliterate(letter, NameEncoding::Utf8), latin) << letter;
        EXPECT_EQ(Transliterate(ansi, NameEncoding::Windows1251), latin) << letter;
        // Each letter's output depends on that letter alone.
        EXPECT_EQ(Transliterate("x" + letter + "x", NameEncoding::Utf8), "x" + latin + "x");
    }
    for (const Row& row : ManualTable())
        EXPECT_EQ(Transliterate(row.capital), InCapitals(Transliterate(row.small))) << row.capital;
}

TEST(Windows1251, EveryByteOutsideTheTablePassesThrough) {
    std::vector<unsigned char> letters;
    for (const auto& letter : Letters())
        letters.push_back(AnsiCode(letter.first));
    ASSERT_EQ(letters.size(), 66u);
    int passed = 0;
    for (int code = 0; code < 256; ++code) {
        if (std::find(letters.begin(), letters.end(), code) != letters.end())
            continue;
        const std::string name(1, static_cast<char>(code));
        EXPECT_FALSE(HasCyrillic(name, NameEncoding::Windows1251)) << code;
        EXPECT_EQ(Transliterate(name, NameEncoding::Windows1251), name) << code;
        ++passed;
    }
    EXPECT_EQ(passed, 256 - 66);  // 0-167, 169-183 and 185-191
}

TEST(Windows1251, WholeNames) {
    // "Прочьти.txt" and "№5-Дом" in code page 1251; 0xB9 is №.
    EXPECT_EQ(Transliterate("\xCF\xF0\xEE\xF7\xFC\xF2\xE8.txt", NameEncoding::Windows1251),
              "Prochti.txt");
    EXPECT_EQ(Transliterate("\xB9"
                            "5-\xC4\xEE\xEC",
                            NameEncoding::Windows1251),
              "\xB9"
              "5-Dom");
    EXPECT_FALSE(
        HasCyrillic("\xB9\xAA\xBA\xB2\xB3\xAF\xBF\xA1\xA2 abc", NameEncoding::Windows1251));
    EXPECT_EQ(Transliterate("", NameEncoding::Windows1251), "");
    EXPECT_FALSE(HasCyrillic("", NameEncoding::Windows1251));
}

TEST(Utf8, ResultIsNeverLongerInBytes) {
    const std::vector<std::pair<std::string, std::string>> letters = Letters();
    ASSERT_EQ(letters.size(), 66u);
    for (const auto& a : letters)
        for (const auto& b : letters) {
            const std::string name = a.first + b.first;
            EXPECT_LE(Transliterate(name, NameEncoding::Utf8).size(), name.size()) << name;
        }
}

TEST(Utf8, ScratchBufferIsReusedAcrossNames) {
    std::string buffer;
    EXPECT_EQ(TransliterateInto("Длинное имя файла.txt", NameEncoding::Utf8, buffer),
              "Dlinnoe imya faiyla.txt");
    EXPECT_EQ(TransliterateInto("Дом", NameEncoding::Utf8, buffer), "Dom");
    EXPECT_EQ(TransliterateInto("", NameEncoding::Windows1251, buffer), "");
    // Long ASCII runs, on either side of a letter, cross the eight-byte steps intact.
    EXPECT_EQ(
        TransliterateInto("abcdefghijklmnoЖpqrstuvwxyz0123456789", NameEncoding::Utf8, buffer),
        "abcdefghijklmnoZHpqrstuvwxyz0123456789");
}

// Long ASCII runs are skipped by whole words: a Russian letter is found wherever it stands,
// and a lone lead byte or a Cyrillic letter that is not Russian is none.
TEST(Transliteration, FindsARussianLetterAtEveryPlaceOfALongName) {
    for (std::size_t at = 0; at <= 24; ++at) {
        const std::string latin(24, 'a');
        const std::string with = latin.substr(0, at) + "ж" + latin.substr(at);
        EXPECT_TRUE(HasCyrillic(with, NameEncoding::Utf8)) << at;
        EXPECT_FALSE(
            HasCyrillic(latin.substr(0, at) + "\xD0" + latin.substr(at), NameEncoding::Utf8))
            << at;
        EXPECT_FALSE(HasCyrillic(latin.substr(0, at) + "ѣ" + latin.substr(at), NameEncoding::Utf8))
            << at;
    }
}

}  // namespace
}  // namespace kalvix
