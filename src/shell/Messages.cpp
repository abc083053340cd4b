/*
 * Puts fields into message texts, and measures and cuts text by columns. The column functions all
 * step through CharLength, so they agree on widths and never cut inside a valid character.
 */
#include "Messages.h"

#include <vector>

#include "Utf8.h"

namespace kalvix {
namespace {

std::size_t CharLength(std::string_view text) {
    const std::size_t length = DecodeUtf8(text).length;
    // Never 0, so each loop moves on even over invalid bytes.
    return length == 0 ? 1 : length;
}

}  // namespace

std::string Filled(std::string_view text, std::span<const std::string> fields) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool digit = at + 2 < text.size() && text[at] == '{' && text[at + 2] == '}' &&
                           text[at + 1] >= '0' && text[at + 1] <= '9';
        // Without a digit, n becomes fields.size(), which the next test rejects like a number too
        // high.
        const std::size_t n = digit ? static_cast<std::size_t>(text[at + 1] - '0') : fields.size();
        if (n < fields.size()) {
            out += fields[n];
            // With the loop's own step this passes all three characters of {N}. The inserted text
            // is not scanned again, so a field containing "{0}" stays as it is.
            at += 2;
        } else {
            out.push_back(text[at]);
        }
    }
    return out;
}

std::string Filled(std::string_view text, std::initializer_list<std::string_view> fields) {
    const std::vector<std::string> copies(fields.begin(), fields.end());
    return Filled(text, copies);
}

std::size_t TextColumns(std::string_view text) {
    std::size_t columns = 0;
    for (; !text.empty(); ++columns)
        text.remove_prefix(CharLength(text));
    return columns;
}

std::string_view FirstColumns(std::string_view text, std::size_t columns) {
    std::size_t bytes = 0;
    for (; columns > 0 && bytes < text.size(); --columns)
        bytes += CharLength(text.substr(bytes));
    return text.substr(0, bytes);
}

std::string_view LastColumns(std::string_view text, std::size_t columns) {
    // Drops whole characters from the front until `columns` remain.
    for (std::size_t total = TextColumns(text); total > columns; --total)
        text.remove_prefix(CharLength(text));
    return text;
}

}  // namespace kalvix
