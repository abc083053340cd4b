// The messages through glibc's gettext.
#include <libintl.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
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

}  // namespace

void StartMessages() {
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
