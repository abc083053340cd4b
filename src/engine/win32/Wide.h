// Windows names are UTF-16; the program carries them as UTF-8. A name Windows holds may
// have a lone surrogate, which UTF-8 cannot write, so the conversion writes it as UTF-8
// would write its code point (as WTF-8 does) and reads it back the same way: every name
// the system lists converts back to exactly that name.
#pragma once

#include <string>
#include <string_view>

namespace kalvix {

std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view utf8);

}  // namespace kalvix
