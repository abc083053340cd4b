#include "Transliteration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kalvix {
namespace {

struct NameCase {
    std::string name;
    std::string latin;
};

class Utf8Names : public testing::TestWithParam<NameCase> {};

TEST_P(Utf8Names, TransliterateAndRecognise) {
    const NameCase& c = GetParam();
    EXPECT_EQ(Transliterate(c.name, NameEncoding::Utf8), c.latin);
    EXPECT_EQ(HasCyrillic(c.name, NameEncoding::Utf8), c.name != c.latin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Names,
    testing::Values(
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

// The whole alphabet, each letter on its own, in both encodings from one list.
struct Letter {
    const char* utf8;
    unsigned char ansi;
    const char* latin;
};

constexpr Letter kAlphabet[] = {
    {"А", 0xC0, "A"},  {"Б", 0xC1, "B"},  {"В", 0xC2, "V"},  {"Г", 0xC3, "G"},  {"Д", 0xC4, "D"},
    {"Е", 0xC5, "E"},  {"Ё", 0xA8, "YO"}, {"Ж", 0xC6, "ZH"}, {"З", 0xC7, "Z"},  {"И", 0xC8, "I"},
    {"Й", 0xC9, "IY"}, {"К", 0xCA, "K"},  {"Л", 0xCB, "L"},  {"М", 0xCC, "M"},  {"Н", 0xCD, "N"},
    {"О", 0xCE, "O"},  {"П", 0xCF, "P"},  {"Р", 0xD0, "R"},  {"С", 0xD1, "S"},  {"Т", 0xD2, "T"},
    {"У", 0xD3, "U"},  {"Ф", 0xD4, "F"},  {"Х", 0xD5, "H"},  {"Ц", 0xD6, "TS"}, {"Ч", 0xD7, "CH"},
    {"Ш", 0xD8, "SH"}, {"Щ", 0xD9, "SC"}, {"Ъ", 0xDA, ""},   {"Ы", 0xDB, "I"},  {"Ь", 0xDC, ""},
    {"Э", 0xDD, "E"},  {"Ю", 0xDE, "YU"}, {"Я", 0xDF, "YA"}, {"а", 0xE0, "a"},  {"б", 0xE1, "b"},
    {"в", 0xE2, "v"},  {"г", 0xE3, "g"},  {"д", 0xE4, "d"},  {"е", 0xE5, "e"},  {"ё", 0xB8, "yo"},
    {"ж", 0xE6, "zh"}, {"з", 0xE7, "z"},  {"и", 0xE8, "i"},  {"й", 0xE9, "iy"}, {"к", 0xEA, "k"},
    {"л", 0xEB, "l"},  {"м", 0xEC, "m"},  {"н", 0xED, "n"},  {"о", 0xEE, "o"},  {"п", 0xEF, "p"},
    {"р", 0xF0, "r"},  {"с", 0xF1, "s"},  {"т", 0xF2, "t"},  {"у", 0xF3, "u"},  {"ф", 0xF4, "f"},
    {"х", 0xF5, "h"},  {"ц", 0xF6, "ts"}, {"ч", 0xF7, "ch"}, {"ш", 0xF8, "sh"}, {"щ", 0xF9, "sc"},
    {"ъ", 0xFA, ""},   {"ы", 0xFB, "i"},  {"ь", 0xFC, ""},   {"э", 0xFD, "e"},  {"ю", 0xFE, "yu"},
    {"я", 0xFF, "ya"},
};

TEST(Alphabet, EveryLetterInBothEncodings) {
    ASSERT_EQ(std::size(kAlphabet), 66u);
    for (const Letter& letter : kAlphabet) {
        const std::string ansi(1, static_cast<char>(letter.ansi));
        EXPECT_TRUE(HasCyrillic(letter.utf8, NameEncoding::Utf8)) << letter.utf8;
        EXPECT_TRUE(HasCyrillic(ansi, NameEncoding::Windows1251)) << letter.utf8;
        EXPECT_EQ(Transliterate(letter.utf8, NameEncoding::Utf8), letter.latin) << letter.utf8;
        EXPECT_EQ(Transliterate(ansi, NameEncoding::Windows1251), letter.latin) << letter.utf8;
        // Each letter's output depends on that letter alone.
        EXPECT_EQ(Transliterate(std::string("x") + letter.utf8 + "x", NameEncoding::Utf8),
                  std::string("x") + letter.latin + "x");
    }
}

TEST(Windows1251, EveryByteOutsideTheTablePassesThrough) {
    std::vector<unsigned char> letters;
    for (const Letter& letter : kAlphabet)
        letters.push_back(letter.ansi);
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
    for (const Letter& a : kAlphabet)
        for (const Letter& b : kAlphabet) {
            const std::string name = std::string(a.utf8) + b.utf8;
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

}  // namespace
}  // namespace kalvix
