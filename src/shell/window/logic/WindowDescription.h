// The stored description of the main window that every toolkit draws alike: captions,
// colours, font and geometry at 96 pixels per inch. Each window's WindowSettings.h turns
// these into its toolkit's types.
#pragma once

#include <cstdint>

#include "ProgramVersion.h"

namespace kalvix::form {

// UTF-16, as both toolkits hold their text.
inline constexpr char16_t kCaption[] = u"" KALVIX_CAPTION;
inline constexpr char16_t kDoNotRenameCaption[] = u"Непереименовывать подкаталоги";
inline constexpr char16_t kDoNotEnterCaption[] = u"Незаходить в подкаталоги";
// What a screen reader calls the controls without a caption of their own. The Start
// button goes by its idle caption, kStartCaption.
inline constexpr char16_t kDriveComboName[] = u"Диск";
inline constexpr char16_t kDirectoryListName[] = u"Каталог";
inline constexpr char16_t kPanelName[] = u"Параметры";

// The pixels per inch the geometry below is given at.
inline constexpr int kDesignDpi = 96;

struct Point {
    int x, y;
};
struct Size {
    int width, height;
};
struct Box {
    int left, top, width, height;
};

// The outer top-left corner of the window, on the screen.
inline constexpr Point kPosition{222, 109};
inline constexpr Size kClientSize{208, 320};

// Relative to the window's client area.
inline constexpr Box kDriveComboGeometry{0, 0, 208, 22};
inline constexpr Box kDirectoryListGeometry{0, 22, 208, 225};
inline constexpr Box kPanelGeometry{0, 247, 208, 73};
// Relative to the panel.
inline constexpr Box kCheckBox1Geometry{8, 8, 196, 17};
inline constexpr Box kCheckBox2Geometry{8, 24, 177, 17};
inline constexpr Box kSpeedButtonGeometry{8, 43, 193, 22};

// $00BBGGRR: red in the lowest byte.
using Colour = std::uint32_t;
inline constexpr Colour kWindowColour = 11157582;  // $00AA404E, #4E40AA
inline constexpr Colour kListColour = 11447982;    // $00AEAEAE, #AEAEAE
inline constexpr Colour kWindowText = 0x0000FFFF;  // clYellow
inline constexpr Colour kListText = 0x00000000;    // clBlack

constexpr int Red(Colour colour) {
    return static_cast<int>(colour & 0xFF);
}
constexpr int Green(Colour colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
constexpr int Blue(Colour colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}

inline constexpr char16_t kFontFace[] = u"MS Sans Serif";
inline constexpr int kFontPixels = 11;  // 8 point

inline constexpr int kDriveRowHeight = 16;
inline constexpr int kDriveRowsShown = 8;
inline constexpr int kDriveIconOffset = 4;
inline constexpr int kDirectoryRowHeight = 17;
inline constexpr int kDirectoryIndent = 8;  // a step of the staircase of path rows
inline constexpr int kSmallIcon = 16;

}  // namespace kalvix::form
