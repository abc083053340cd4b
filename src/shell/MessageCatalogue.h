// A catalogue of messages in GNU gettext's compiled form (.mo), read in place: a header of
// 32-bit words (the magic number 0x950412de in the writer's byte order, the revision, the
// count N, the offsets of two tables), then the tables of N (length, offset) pairs, of the
// original texts sorted by their bytes and of their translations, each text ending in a
// NUL. A look-up is a binary search of the originals; the hash table is not needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalvix {

class MessageCatalogue {
  public:
    MessageCatalogue() = default;
    // The catalogue in `bytes`, which must outlive it; bytes that are no whole, sorted
    // catalogue give an empty one.
    explicit MessageCatalogue(std::string_view bytes);

    std::size_t Size() const { return count_; }
    // The entry's original and its translation (of a plural entry, its first forms).
    std::string_view Original(std::size_t index) const;
    std::string_view Translation(std::size_t index) const;

    // The translation of `original`, NUL-terminated; null when the catalogue has none.
    const char* Find(std::string_view original) const;

  private:
    std::uint32_t Word(std::size_t offset) const;
    // The text a (length, offset) pair at `entry` names, up to its first NUL.
    std::string_view Text(std::size_t entry) const;

    std::string_view bytes_;
    bool swapped_ = false;
    std::size_t count_ = 0;
    std::size_t originals_ = 0;
    std::size_t translations_ = 0;
};

}  // namespace kalvix
