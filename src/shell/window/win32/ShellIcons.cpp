/*
 * Asks the Windows shell for a path's small icon index and display name, and draws icons from the
 * image list those indexes refer to. Each successful lookup stores that list in one shared
 * variable, so until the first one SmallIcons returns null and DrawSmallIcon draws nothing.
 */
#include "ShellIcons.h"

#include <shellapi.h>

#include "Wide.h"

namespace kalvix {
namespace {

HIMAGELIST smallIcons = nullptr;

std::wstring Trimmed(const wchar_t* text) {
    std::wstring name(text);
    const std::size_t first = name.find_first_not_of(L" \t");
    // Text of blanks alone ends here; past this point a last non-blank is sure to exist, so "  C:
    // " gives first 2, last 3 and a length of 2.
    if (first == std::wstring::npos)
        return {};
    return name.substr(first, name.find_last_not_of(L" \t") - first + 1);
}

}  // namespace

ShellItem ShellItemOf(const std::string& path, bool open, const std::string& fallback) {
    SHFILEINFOW info{};
    UINT flags = SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
    if (open)
        flags |= SHGFI_OPENICON;
    const std::wstring wide = WideFromUtf8(path);
    const auto list = SHGetFileInfoW(wide.c_str(), 0, &info, sizeof info, flags);
    ShellItem item;
    // With SHGFI_SYSICONINDEX the result is the image list's handle, zero on failure; the icon
    // then stays -1, which DrawSmallIcon skips.
    if (list != 0) {
        smallIcons = reinterpret_cast<HIMAGELIST>(list);
        item.icon = info.iIcon;
        item.name = Trimmed(info.szDisplayName);
    }
    if (item.name.empty())
        item.name = WideFromUtf8(fallback);
    return item;
}

HIMAGELIST SmallIcons() {
    return smallIcons;
}

void DrawSmallIcon(HDC dc, int icon, int x, int y, int size) {
    if (icon < 0 || smallIcons == nullptr)
        return;
    ImageList_DrawEx(smallIcons, icon, dc, x, y, size, size, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
}

}  // namespace kalvix
