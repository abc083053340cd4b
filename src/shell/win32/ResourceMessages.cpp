// The messages from the catalogue built into the executable, under a Russian user
// interface language.
#include <windows.h>

#include "MessageCatalogue.h"
#include "Messages.h"

namespace kalvix {
namespace {

MessageCatalogue catalogue;

}  // namespace

void StartMessages() {
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_RUSSIAN)
        return;
    const HRSRC found =
        FindResourceW(nullptr, L"KALVIX_MESSAGES_RU", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (found == nullptr)
        return;
    const HGLOBAL loaded = LoadResource(nullptr, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes != nullptr)
        catalogue = MessageCatalogue(
            std::string_view(static_cast<const char*>(bytes), SizeofResource(nullptr, found)));
}

const char* Tr(const char* english) {
    const char* translation = catalogue.Find(english);
    return translation != nullptr ? translation : english;
}

}  // namespace kalvix
