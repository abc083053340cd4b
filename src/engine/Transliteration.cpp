#include "Transliteration.h"

#include <array>
#include <cstdint>

namespace kalvix {
namespace {

struct Letter {
    char32_t codePoint;
    std::uint8_t ansi;  // Windows-1251
    std::string_view latin;
};

// The 33 letters of the Russian alphabet, capital and small. Capitals give capitals
// throughout ("Ж" is "ZH"); the hard and soft signs are dropped.
constexpr std::array<Letter, 66> kLetters{{
    {U'А', 0xC0, "A"},  {U'а', 0xE0, "a"},  {U'Б', 0xC1, "B"},  {U'б', 0xE1, "b"},
    {U'В', 0xC2, "V"},  {U'в', 0xE2, "v"},  {U'Г', 0xC3, "G"},  {U'г', 0xE3, "g"},
    {U'Д', 0xC4, "D"},  {U'д', 0xE4, "d"},  {U'Е', 0xC5, "E"},  {U'е', 0xE5, "e"},
    {U'Ё', 0xA8, "YO"}, {U'ё', 0xB8, "yo"}, {U'Ж', 0xC6, "ZH"}, {U'ж', 0xE6, "zh"},
    {U'З', 0xC7, "Z"},  {U'з', 0xE7, "z"},  {U'И', 0xC8, "I"},  {U'и', 0xE8, "i"},
    {U'Й', 0xC9, "IY"}, {U'й', 0xE9, "iy"}, {U'К', 0xCA, "K"},  {U'к', 0xEA, "k"},
    {U'Л', 0xCB, "L"},  {U'л', 0xEB, "l"},  {U'М', 0xCC, "M"},  {U'м', 0xEC, "m"},
    {U'Н', 0xCD, "N"},  {U'н', 0xED, "n"},  {U'О', 0xCE, "O"},  {U'о', 0xEE, "o"},
    {U'П', 0xCF, "P"},  {U'п', 0xEF, "p"},  {U'Р', 0xD0, "R"},  {U'р', 0xF0, "r"},
    {U'С', 0xD1, "S"},  {U'с', 0xF1, "s"},  {U'Т', 0xD2, "T"},  {U'т', 0xF2, "t"},
    {U'У', 0xD3, "U"},  {U'у', 0xF3, "u"},  {U'Ф', 0xD4, "F"},  {U'ф', 0xF4, "f"},
    {U'Х', 0xD5, "H"},  {U'х', 0xF5, "h"},  {U'Ц', 0xD6, "TS"}, {U'ц', 0xF6, "ts"},
    {U'Ч', 0xD7, "CH"}, {U'ч', 0xF7, "ch"}, {U'Ш', 0xD8, "SH"}, {U'ш', 0xF8, "sh"},
    {U'Щ', 0xD9, "SC"}, {U'щ', 0xF9, "sc"}, {U'Ъ', 0xDA, ""},   {U'ъ', 0xFA, ""},
    {U'Ы', 0xDB, "I"},  {U'ы', 0xFB, "i"},  {U'Ь', 0xDC, ""},   {U'ь', 0xFC, ""},
    {U'Э', 0xDD, "E"},  {U'э', 0xFD, "e"},  {U'Ю', 0xDE, "YU"}, {U'ю', 0xFE, "yu"},
    {U'Я', 0xDF, "YA"}, {U'я', 0xFF, "ya"},
}};

// A replacement of at most two letters, stored inline so that the hot loop copies
// two bytes without following a pointer.
struct Replacement {
    bool isLetter = false;
    std::uint8_t length = 0;
    char text[2] = {};
};

constexpr Replacement MakeReplacement(std::string_view latin) {
    Replacement r;
    r.isLetter = true;
    r.length = static_cast<std::uint8_t>(latin.size());
    for (std::size_t i = 0; i < latin.size(); ++i)
        r.text[i] = latin[i];
    return r;
}

// Indexed by the Windows-1251 byte.
constexpr std::array<Replacement, 256> kByAnsi = [] {
    std::array<Replacement, 256> table{};
    for (const Letter& letter : kLetters)
        table[letter.ansi] = MakeReplacement(letter.latin);
    return table;
}();

// Every Russian letter lies in U+0400..U+047F, whose UTF-8 form is the lead byte D0 or D1
// and one continuation byte; indexed by ((lead & 1) << 6) | (continuation & 0x3F).
constexpr std::array<Replacement, 128> kByCyrillicBlock = [] {
    std::array<Replacement, 128> table{};
    for (const Letter& letter : kLetters)
        table[letter.codePoint - 0x400] = MakeReplacement(letter.latin);
    return table;
}();

constexpr char32_t kCombiningBreve = 0x306;      // и + breve is й
constexpr char32_t kCombiningDiaeresis = 0x308;  // е + diaeresis is ё

constexpr bool IsCyrillicLead(unsigned char c) {
    return c == 0xD0 || c == 0xD1;
}
constexpr bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
constexpr unsigned CyrillicIndex(unsigned lead, unsigned cont) {
    return ((lead & 1u) << 6) | (cont & 0x3Fu);
}

// The code point of a two-byte sequence starting at s[i] (lead CC: U+0300..U+033F), or 0.
char32_t CombiningMarkAt(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size())
        return 0;
    const auto lead = static_cast<unsigned char>(s[i]);
    const auto cont = static_cast<unsigned char>(s[i + 1]);
    if (lead != 0xCC || !IsContinuation(cont))
        return 0;
    return 0x300 + (cont & 0x3Fu);
}

// A decomposed letter (base letter and combining mark) read as the composed one.
const Replacement* ComposedWithNextMark(char32_t base, std::string_view s, std::size_t next) {
    const char32_t mark = CombiningMarkAt(s, next);
    if (mark == 0)
        return nullptr;
    char32_t composed = 0;
    if (mark == kCombiningBreve && (base == U'И' || base == U'и'))
        composed = base + 1;  // Й й
    if (mark == kCombiningDiaeresis && base == U'Е')
        composed = U'Ё';
    if (mark == kCombiningDiaeresis && base == U'е')
        composed = U'ё';
    return composed ? &kByCyrillicBlock[composed - 0x400] : nullptr;
}

void Append(std::string& out, const Replacement& r) {
    out.append(r.text, r.length);
}

void TransliterateUtf8(std::string_view name, std::string& out) {
    const std::size_t n = name.size();
    std::size_t i = 0;
    while (i < n) {
        // Copy the run of bytes that cannot start a Russian letter in one go.
        std::size_t run = i;
        while (run < n && !IsCyrillicLead(static_cast<unsigned char>(name[run])))
            ++run;
        out.append(name.data() + i, run - i);
        i = run;
        if (i >= n)
            break;
        const auto lead = static_cast<unsigned char>(name[i]);
        const unsigned char cont = i + 1 < n ? static_cast<unsigned char>(name[i + 1]) : 0u;
        if (!IsContinuation(cont)) {
            out.push_back(name[i++]);
            continue;
        }
        const unsigned index = CyrillicIndex(lead, cont);
        const Replacement& r = kByCyrillicBlock[index];
        if (!r.isLetter) {
            out.append(name.data() + i, 2);
            i += 2;
            continue;
        }
        if (const Replacement* composed = ComposedWithNextMark(0x400 + index, name, i + 2)) {
            Append(out, *composed);
            i += 4;
            continue;
        }
        Append(out, r);
        i += 2;
    }
}

void TransliterateAnsi(std::string_view name, std::string& out) {
    for (const char c : name) {
        const Replacement& r = kByAnsi[static_cast<unsigned char>(c)];
        if (r.isLetter)
            Append(out, r);
        else
            out.push_back(c);
    }
}

}  // namespace

bool HasCyrillic(std::string_view name, NameEncoding encoding) {
    const std::size_t n = name.size();
    if (encoding == NameEncoding::Windows1251) {
        for (const char c : name)
            if (kByAnsi[static_cast<unsigned char>(c)].isLetter)
                return true;
        return false;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const auto lead = static_cast<unsigned char>(name[i]);
        if (!IsCyrillicLead(lead))
            continue;
        const auto cont = static_cast<unsigned char>(name[i + 1]);
        if (IsContinuation(cont) && kByCyrillicBlock[CyrillicIndex(lead, cont)].isLetter)
            return true;
    }
    return false;
}

void TransliterateInto(std::string_view name, NameEncoding encoding, std::string& out) {
    // The result never needs more than twice the bytes of the name.
    out.reserve(out.size() + 2 * name.size());
    if (encoding == NameEncoding::Windows1251)
        TransliterateAnsi(name, out);
    else
        TransliterateUtf8(name, out);
}

std::string Transliterate(std::string_view name, NameEncoding encoding) {
    std::string out;
    TransliterateInto(name, encoding, out);
    return out;
}

}  // namespace kalvix
