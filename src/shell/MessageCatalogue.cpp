/*
 * Checks a compiled catalogue once, in the constructor, so that look-ups can read it in place
 * without bounds checks of their own. A catalogue that fails any check keeps a count of 0, and
 * Find then returns null for every text.
 */
#include "MessageCatalogue.h"

#include <cstring>

namespace kalvix {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
constexpr std::size_t kHeaderSize = 28;

}  // namespace

MessageCatalogue::MessageCatalogue(std::string_view bytes) : bytes_(bytes) {
    if (bytes_.size() < kHeaderSize)
        return;
    const std::uint32_t magic = Word(0);
    if (magic != kMagic && magic != kSwappedMagic)
        return;
    // Has to be set before the next Word call, which orders its bytes by it.
    swapped_ = magic == kSwappedMagic;
    // Revisions 0 and 1 share this layout; a later major revision would not.
    if ((Word(4) >> 16) > 1)
        return;
    const std::size_t count = Word(8);
    const std::size_t originals = Word(12);
    const std::size_t translations = Word(16);
    const std::size_t size = bytes_.size();
    // The count is tested first: at most size / 16 entries means count * 8 is at most half the
    // size, so the subtractions cannot wrap. With 160 bytes and 10 entries, a table may begin no
    // later than offset 80.
    if (count > size / 16 || originals > size - count * 8 || translations > size - count * 8)
        return;
    // Every text inside the bytes and ending in a NUL, the originals in order: then no
    // look-up can read past the end or miss.
    for (std::size_t i = 0; i < 2 * count; ++i) {
        const std::size_t entry = i < count ? originals + 8 * i : translations + 8 * (i - count);
        const std::size_t length = Word(entry);
        const std::size_t offset = Word(entry + 4);
        // Leaves room for the NUL: with 100 bytes and offset 90 the length may be at most 9, its
        // NUL at 99.
        if (offset >= size || length >= size - offset || bytes_[offset + length] != '\0')
            return;
    }
    originals_ = originals;
    translations_ = translations;
    for (std::size_t i = 1; i < count; ++i)
        if (!(Text(originals + 8 * (i - 1)) < Text(originals + 8 * i)))
            return;
    count_ = count;
}

// Copying bytes allows any alignment, and the shifts give the same value whatever the machine's
// byte order.
std::uint32_t MessageCatalogue::Word(std::size_t offset) const {
    unsigned char b[4];
    std::memcpy(b, bytes_.data() + offset, 4);
    if (swapped_)
        return std::uint32_t{b[3]} | std::uint32_t{b[2]} << 8 | std::uint32_t{b[1]} << 16 |
               std::uint32_t{b[0]} << 24;
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

std::string_view MessageCatalogue::Text(std::size_t entry) const {
    const std::size_t offset = Word(entry + 4);
    // Stops at the first NUL rather than at the stored length, so a plural entry yields its first
    // form.
    return std::string_view(bytes_.data() + offset, std::strlen(bytes_.data() + offset));
}

std::string_view MessageCatalogue::Original(std::size_t index) const {
    return Text(originals_ + 8 * index);
}

std::string_view MessageCatalogue::Translation(std::size_t index) const {
    return Text(translations_ + 8 * index);
}

// Searches the half-open range from low to high. An empty translation counts as none.
const char* MessageCatalogue::Find(std::string_view original) const {
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const std::string_view found = Original(middle);
        if (found == original) {
            const std::string_view translation = Translation(middle);
            return translation.empty() ? nullptr : translation.data();
        }
        if (found < original)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

}  // namespace kalvix
