// What the Windows shell shows for a path: its small icon and its display name.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <string>

namespace kalvix {

struct ShellItem {
    std::wstring name;  // the display name, leading and trailing blanks removed
    int icon = -1;      // in SmallIcons(); none when negative
};

// `path`'s item; `open` asks for a folder's open form. `fallback` is the name where the
// shell gives none.
ShellItem ShellItemOf(const std::string& path, bool open, const std::string& fallback);

// The system's list of small icons, which ShellItem::icon indexes.
HIMAGELIST SmallIcons();

// Draws `icon` of SmallIcons() with its top-left corner at x, y, `size` pixels square.
void DrawSmallIcon(HDC dc, int icon, int x, int y, int size);

}  // namespace kalvix
