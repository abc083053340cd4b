// The messages through glibc's gettext.
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "Messages.h"

namespace kalvix {
namespace {

constexpr const char* kDomain = "kalvix";

// The catalogues' directory: "locale" beside the executable where the build lays them out
// so, else the one the program was installed with.
std::string CatalogueDirectory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = executable.parent_path() / "locale";
        if (std::filesystem::is_directory(beside, error))
            return beside.string();
    }
    return KALVIX_LOCALE_DIRECTORY;
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether the environment names the C locale (in any character set, "C.UTF-8" too) for
// the messages, as setlocale reads it, and no LANGUAGE: then gettext would find no
// catalogue, and the locale need not be loaded, which costs a start a tenth of its time.
bool EnglishAlone() {
    if (IsSet("LANGUAGE"))
        return false;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!IsSet(name))
            continue;
        const std::string_view locale = std::getenv(name);
        return locale == "C" || locale == "POSIX" || locale.starts_with("C.");
    }
    return true;
}

}  // namespace

void StartMessages() {
    if (EnglishAlone())
        return;
    // Only the messages' category: the character type and the numbers stay the C
    // library's, so that nothing else of a run changes with the locale.
    const char* locale = std::setlocale(LC_MESSAGES, "");
    if (locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0)
        return;  // gettext looks for no catalogue then
    bindtextdomain(kDomain, CatalogueDirectory().c_str());
    // The program writes UTF-8 whatever LC_CTYPE says, as it writes names; the C library's
    // own messages (strerror's) come the same way, not transliterated into the "C"
    // character set.
    bind_textdomain_codeset(kDomain, "UTF-8");
    bind_textdomain_codeset("libc", "UTF-8");
}

const char* Tr(const char* english) {
    return dgettext(kDomain, english);
}

}  // namespace kalvix
