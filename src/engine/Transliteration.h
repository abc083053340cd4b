// Which names need renaming, and the Latin name they get.
#pragma once

#include <string>
#include <string_view>

namespace kalvix {

// How the bytes of a file name are to be read: Linux names are UTF-8 by convention,
// the Windows ANSI interface gives one byte a character in code page 1251.
enum class NameEncoding { Utf8, Windows1251 };

// The encoding of the names the file systems hand over: Linux's own, and the one the
// Windows build converts the wide-character names to, whatever the ANSI code page.
inline constexpr NameEncoding kNativeEncoding = NameEncoding::Utf8;

// True when `name` holds at least one of the 66 letters of the Russian alphabet.
bool HasCyrillic(std::string_view name, NameEncoding encoding = kNativeEncoding);

// `name` with every Russian letter replaced by its Latin form; every other character,
// and in UTF-8 every byte outside a valid sequence, passes through unchanged.
std::string Transliterate(std::string_view name, NameEncoding encoding = kNativeEncoding);

// The same, written to `buffer`, a scratch space for repeated calls: the result is the
// view returned, valid until the buffer is next used.
std::string_view TransliterateInto(std::string_view name, NameEncoding encoding,
                                   std::string& buffer);

}  // namespace kalvix
