// Transliteration of arbitrary bytes in both encodings, against its invariants.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Transliteration.h"

namespace {

using kalvix::NameEncoding;

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The UTF-8 form of a letter of the table: U+0401, U+0410..U+044F, U+0451.
bool IsUtf8Letter(unsigned char lead, unsigned char continuation) {
    if ((lead != 0xD0 && lead != 0xD1) || !IsContinuation(continuation))
        return false;
    const unsigned codePoint = ((lead & 0x1Fu) << 6) | (continuation & 0x3Fu);
    return (codePoint >= 0x410 && codePoint <= 0x44F) || codePoint == 0x401 || codePoint == 0x451;
}

bool IsUtf8Sign(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size())
        return false;
    const auto lead = static_cast<unsigned char>(s[i]);
    const auto next = static_cast<unsigned char>(s[i + 1]);
    return (lead == 0xD0 && (next == 0xAA || next == 0xAC)) ||
           (lead == 0xD1 && (next == 0x8A || next == 0x8C));
}

bool HoldsUtf8Letter(std::string_view s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (IsUtf8Letter(static_cast<unsigned char>(s[i]), static_cast<unsigned char>(s[i + 1])))
            return true;
    return false;
}

// The 66 letters of code page 1251: 168 (Ё), 184 (ё) and 192..255.
bool IsAnsiLetter(unsigned char c) {
    return c == 0xA8 || c == 0xB8 || c >= 0xC0;
}

std::size_t CountAnsiSigns(std::string_view s) {
    std::size_t signs = 0;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        signs += (b == 0xDA || b == 0xFA || b == 0xDC || b == 0xFC) ? 1 : 0;
    }
    return signs;
}

// Invalid UTF-8 on which the result can hold a letter: a stray lead byte D0 or D1, then
// one or more hard or soft signs, then a stray continuation byte. The signs are dropped
// and the two stray bytes meet in the result, where they can make a letter (D0 D1 8C BF
// gives D0 BF, "п") that a second transliteration then renames. Only such names are
// exempt from idempotence and from "no letter survives".
bool JoinsIntoLetter(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto lead = static_cast<unsigned char>(s[i]);
        if (lead != 0xD0 && lead != 0xD1)
            continue;
        std::size_t j = i + 1;
        while (IsUtf8Sign(s, j))
            j += 2;
        if (j > i + 1 && j < s.size() && IsUtf8Letter(lead, static_cast<unsigned char>(s[j])))
            return true;
    }
    return false;
}

// A scratch buffer left over from a longer name, as the walk reuses one, changes nothing.
void CheckReusedBuffer(std::string_view name, NameEncoding encoding, const std::string& result) {
    std::string buffer(2 * name.size() + 7, '\xD0');
    KALVIX_FUZZ_CHECK(kalvix::TransliterateInto(name, encoding, buffer) == result);
    buffer.clear();
    KALVIX_FUZZ_CHECK(kalvix::TransliterateInto(name, encoding, buffer) == result);
}

void CheckUtf8(std::string_view name) {
    const std::string result = kalvix::Transliterate(name, NameEncoding::Utf8);
    KALVIX_FUZZ_CHECK(kalvix::HasCyrillic(name, NameEncoding::Utf8) == (result != name));
    // A Russian letter is two bytes; its Latin form at most two.
    KALVIX_FUZZ_CHECK(result.size() <= name.size());
    if (!JoinsIntoLetter(name)) {
        KALVIX_FUZZ_CHECK(!HoldsUtf8Letter(result));
        KALVIX_FUZZ_CHECK(!kalvix::HasCyrillic(result, NameEncoding::Utf8));
        KALVIX_FUZZ_CHECK(kalvix::Transliterate(result, NameEncoding::Utf8) == result);
    }
    CheckReusedBuffer(name, NameEncoding::Utf8, result);
}

void CheckAnsi(std::string_view name) {
    const std::string result = kalvix::Transliterate(name, NameEncoding::Windows1251);
    KALVIX_FUZZ_CHECK(kalvix::HasCyrillic(name, NameEncoding::Windows1251) == (result != name));
    KALVIX_FUZZ_CHECK(result.size() <= 2 * name.size());
    KALVIX_FUZZ_CHECK(result.size() + CountAnsiSigns(name) >= name.size());
    for (const char c : result)
        KALVIX_FUZZ_CHECK(!IsAnsiLetter(static_cast<unsigned char>(c)));
    KALVIX_FUZZ_CHECK(!kalvix::HasCyrillic(result, NameEncoding::Windows1251));
    KALVIX_FUZZ_CHECK(kalvix::Transliterate(result, NameEncoding::Windows1251) == result);
    CheckReusedBuffer(name, NameEncoding::Windows1251, result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    CheckUtf8(name);
    CheckAnsi(name);
    return 0;
}
