// The stored description of the main window on Windows: captions, colours, fonts and
// geometry at 96 pixels per inch, in one place.
#pragma once

#include <windows.h>

#include "ProgramVersion.h"

namespace kalvix::settings {

inline constexpr wchar_t kCaption[] = L"" KALVIX_CAPTION;
inline constexpr wchar_t kDoNotRenameCaption[] = L"Непереименовывать подкаталоги";
inline constexpr wchar_t kDoNotEnterCaption[] = L"Незаходить в подкаталоги";
inline constexpr wchar_t kAboutCaption[] = L"Information";
inline constexpr char kStoredDirectory[] = "C:\\";

// The pixels per inch the geometry below is given at.
inline constexpr int kDesignDpi = 96;

struct Box {
    int left, top, width, height;
};

// The outer top-left corner of the window, on the screen.
inline constexpr POINT kPosition{222, 109};
inline constexpr SIZE kClientSize{208, 320};

// Relative to the window's client area.
inline constexpr Box kDriveComboGeometry{0, 0, 208, 22};
inline constexpr Box kDirectoryListGeometry{0, 22, 208, 225};
inline constexpr Box kPanelGeometry{0, 247, 208, 73};
// Relative to the panel.
inline constexpr Box kCheckBox1Geometry{8, 8, 196, 17};
inline constexpr Box kCheckBox2Geometry{8, 24, 177, 17};
inline constexpr Box kSpeedButtonGeometry{8, 43, 193, 22};

// $00BBGGRR, as COLORREF holds them.
inline constexpr COLORREF kWindowColour = 11157582;  // $00AA404E, #4E40AA
inline constexpr COLORREF kListColour = 11447982;    // $00AEAEAE, #AEAEAE
inline constexpr COLORREF kWindowText = 0x0000FFFF;  // clYellow
inline constexpr COLORREF kListText = 0x00000000;    // clBlack

inline constexpr wchar_t kFontFace[] = L"MS Sans Serif";
inline constexpr int kFontPixels = 11;  // 8 point

inline constexpr int kDriveRowHeight = 16;
inline constexpr int kDriveRowsShown = 8;
inline constexpr int kDriveIconOffset = 4;
inline constexpr int kDirectoryRowHeight = 17;
inline constexpr int kDirectoryIndent = 8;  // a step of the staircase of path rows
inline constexpr int kSmallIcon = 16;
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
