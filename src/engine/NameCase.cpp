#include "NameCase.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "Utf8.h"

namespace kalvix {
namespace {

// Every directory with a rename to make folds all its names: the two-byte range (Latin,
// Greek, Cyrillic and more) comes from a table, the rest from the C library.
constexpr char32_t kTableEnd = 0x800;

const std::array<char16_t, kTableEnd>& UpperCaseTable() {
    static const std::array<char16_t, kTableEnd> table = [] {
        std::array<char16_t, kTableEnd> t{};
        for (char32_t c = 0; c < kTableEnd; ++c)
            t[c] = static_cast<char16_t>(SimpleUpperCase(c));  // all of them stay in the BMP
        return t;
    }();
    return table;
}

}  // namespace

std::string FoldCase(std::string_view name) {
    std::string folded;
    return std::string(FoldCaseInto(name, folded));
}

std::string_view FoldCaseInto(std::string_view name, std::string& buffer) {
    const std::array<char16_t, kTableEnd>& table = UpperCaseTable();
    // An upper-case letter takes at most half as many bytes again (ɐ, two, gives Ɐ, three).
    if (buffer.size() < 2 * name.size())
        buffer.resize(2 * name.size());
    char* const start = buffer.data();
    char* out = start;
    while (!name.empty()) {
        // Eight ASCII bytes at a time, the bulk of a Latin name: each of a..z loses 0x20.
        if (name.size() >= 8) {
            constexpr std::uint64_t kOnes = 0x0101010101010101;
            constexpr std::uint64_t kHighs = 0x8080808080808080;
            std::uint64_t word;
            std::memcpy(&word, name.data(), sizeof word);
            if ((word & kHighs) == 0) {
                // The high bit of each byte: set from 'a' on, and from past 'z' on.
                const std::uint64_t fromA = word + kOnes * (0x80 - 'a');
                const std::uint64_t pastZ = word + kOnes * (0x80 - 'z' - 1);
                word -= ((fromA & ~pastZ) & kHighs) >> 2;
                std::memcpy(out, &word, sizeof word);
                out += sizeof word;
                name.remove_prefix(sizeof word);
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(name.front());
        if (byte < 0x80) {
            *out++ = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
            name.remove_prefix(1);
            continue;
        }
        const Utf8Char c = DecodeUtf8(name);
        if (c.length == 0) {
            *out++ = static_cast<char>(byte);
            name.remove_prefix(1);
            continue;
        }
        out = AppendUtf8(
            out, c.codePoint < kTableEnd ? table[c.codePoint] : SimpleUpperCase(c.codePoint));
        name.remove_prefix(c.length);
    }
    return {start, static_cast<std::size_t>(out - start)};
}

}  // namespace kalvix
