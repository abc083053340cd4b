// The program's own texts in the user's language. Linux reads gettext's catalogue of the
// domain "kalvix"; Windows the catalogue built into the executable. Where there is none, or
// it has no text for a message, the message stays in English, as the sources write it.
// A message marks its fields {0}, {1}... so that a translation may put them in its own order.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace kalvix {

// Chooses the language of the messages from the user's settings: on Linux LC_ALL,
// LC_MESSAGES, LANG and LANGUAGE (only the messages' category: the names are read the same
// under every locale); on Windows the user's interface language. Called once, at the start,
// before any thread; without it every message is English.
void StartMessages();

// `english`, a message of the sources, in the user's language: text that lives as long as
// the program does.
const char* Tr(const char* english);

// A message that a table keeps, marked for the catalogue; Tr translates it where it is used.
constexpr const char* TrLater(const char* english) {
    return english;
}

// `text` with each {N} replaced by fields[N]; a {N} with no field stays as it is.
std::string Filled(std::string_view text, std::span<const std::string> fields);
std::string Filled(std::string_view text, std::initializer_list<std::string_view> fields);

// The columns `text` takes on a terminal: one a code point, one a byte that is no UTF-8.
std::size_t TextColumns(std::string_view text);

// The first `columns` columns of `text`, and its last.
std::string_view FirstColumns(std::string_view text, std::size_t columns);
std::string_view LastColumns(std::string_view text, std::size_t columns);

}  // namespace kalvix
