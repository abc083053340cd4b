#include "Transliteration.h"

#include <array>
#include <cstdint>
#include <cstring>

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

// Indexed by the Windows-1251 byte; a byte that is no letter stands for itself.
constexpr std::array<Replacement, 256> kByAnsi = [] {
    std::array<Replacement, 256> table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
        table[code].length = 1;
        table[code].text[0] = static_cast<char>(code);
    }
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

// The composed letter that `base` and a combining mark at [mark, end) stand for, if any.
const Replacement* ComposedWithMark(char32_t base, const char* mark, const char* end) {
    if (end - mark < 2 || static_cast<unsigned char>(mark[0]) != 0xCC)
        return nullptr;
    const auto cont = static_cast<unsigned char>(mark[1]);
    if (!IsContinuation(cont))
        return nullptr;
    const char32_t code = 0x300 + (cont & 0x3Fu);
    char32_t composed = 0;
    if (code == kCombiningBreve && (base == U'И' || base == U'и'))
        composed = base + 1;  // Й й
    if (code == kCombiningDiaeresis && base == U'Е')
        composed = U'Ё';
    if (code == kCombiningDiaeresis && base == U'е')
        composed = U'ё';
    return composed ? &kByCyrillicBlock[composed - 0x400] : nullptr;
}

// Writes the transliteration of `name` to `out`, which has room for 2 * name.size() bytes
// (the result never needs more), and returns the end of what it wrote.
char* TransliterateUtf8(std::string_view name, char* out) {
    const char* p = name.data();
    const char* const end = p + name.size();
    while (p < end) {
        // Runs of ASCII, the bulk of most names, go eight bytes at a time.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                std::memcpy(out, &word, sizeof word);
                out += sizeof word;
                p += sizeof word;
                continue;
            }
        }
        const auto lead = static_cast<unsigned char>(p[0]);
        if (!IsCyrillicLead(lead) || p + 1 == end ||
            !IsContinuation(static_cast<unsigned char>(p[1]))) {
            *out++ = *p++;
            continue;
        }
        const unsigned index = CyrillicIndex(lead, static_cast<unsigned char>(p[1]));
        const Replacement* r = &kByCyrillicBlock[index];
        if (!r->isLetter) {
            out[0] = p[0];
            out[1] = p[1];
            out += 2;
            p += 2;
            continue;
        }
        p += 2;
        if (const Replacement* composed = ComposedWithMark(0x400 + index, p, end)) {
            r = composed;
            p += 2;
        }
        // Both bytes are always written; the length says how many count.
        out[0] = r->text[0];
        out[1] = r->text[1];
        out += r->length;
    }
    return out;
}

char* TransliterateAnsi(std::string_view name, char* out) {
    for (const char c : name) {
        const Replacement& r = kByAnsi[static_cast<unsigned char>(c)];
        out[0] = r.text[0];
        out[1] = r.text[1];
        out += r.length;
    }
    return out;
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
        // Eight ASCII bytes at a time: no lead byte among them.
        if (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, name.data() + i, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                i += sizeof word - 1;
                continue;
            }
        }
        const auto lead = static_cast<unsigned char>(name[i]);
        if (!IsCyrillicLead(lead))
            continue;
        const auto cont = static_cast<unsigned char>(name[i + 1]);
        if (IsContinuation(cont) && kByCyrillicBlock[CyrillicIndex(lead, cont)].isLetter)
            return true;
    }
    return false;
}

std::string_view TransliterateInto(std::string_view name, NameEncoding encoding,
                                   std::string& buffer) {
    // The buffer only grows, so that reusing it costs no clearing.
    if (buffer.size() < 2 * name.size())
        buffer.resize(2 * name.size());
    char* const begin = buffer.data();
    char* const end = encoding == NameEncoding::Windows1251 ? TransliterateAnsi(name, begin)
                                                            : TransliterateUtf8(name, begin);
    return {begin, static_cast<std::size_t>(end - begin)};
}

std::string Transliterate(std::string_view name, NameEncoding encoding) {
    std::string buffer;
    buffer.resize(TransliterateInto(name, encoding, buffer).size());
    return buffer;
}

}  // namespace kalvix
