// The main window's description (../logic/WindowDescription.h) in Win32's types, with
// what only the Win32 window needs.
#pragma once

#include <windows.h>

#include "WindowDescription.h"

namespace kalvix::settings {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16");
inline const wchar_t* Wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

inline const wchar_t* const kCaption = Wide(form::kCaption);
inline const wchar_t* const kDoNotRenameCaption = Wide(form::kDoNotRenameCaption);
inline const wchar_t* const kDoNotEnterCaption = Wide(form::kDoNotEnterCaption);
inline const wchar_t* const kDriveComboName = Wide(form::kDriveComboName);
inline const wchar_t* const kDirectoryListName = Wide(form::kDirectoryListName);
inline const wchar_t* const kPanelName = Wide(form::kPanelName);
inline constexpr wchar_t kAboutCaption[] = L"Information";
inline constexpr char kStoredDirectory[] = "C:\\";

using form::Box;
using form::kDesignDpi;

// The outer top-left corner of the window, on the screen.
inline constexpr POINT kPosition{form::kPosition.x, form::kPosition.y};
inline constexpr SIZE kClientSize{form::kClientSize.width, form::kClientSize.height};

using form::kCheckBox1Geometry;
using form::kCheckBox2Geometry;
using form::kDirectoryListGeometry;
using form::kDriveComboGeometry;
using form::kPanelGeometry;
using form::kSpeedButtonGeometry;

// COLORREF holds $00BBGGRR as the description does.
inline constexpr COLORREF kWindowColour = form::kWindowColour;
inline constexpr COLORREF kListColour = form::kListColour;
inline constexpr COLORREF kWindowText = form::kWindowText;
inline constexpr COLORREF kListText = form::kListText;

inline const wchar_t* const kFontFace = Wide(form::kFontFace);
using form::kFontPixels;

using form::kDirectoryIndent;
using form::kDirectoryRowHeight;
using form::kDriveIconOffset;
using form::kDriveRowHeight;
using form::kDriveRowsShown;
using form::kSmallIcon;
inline constexpr int kIconGap = 4;  // between a row's icon and its name

// The window's controls, by their ids.
enum ControlId : int {
    kDirectoryListId = 100,
    kDriveComboId,
    kPanelId,
    kCheckBox1Id,
    kCheckBox2Id,
    kSpeedButtonId,
};

}  // namespace kalvix::settings
