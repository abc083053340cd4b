// The stored description of the main window: captions, colours, fonts and geometry at
// 96 pixels per inch, in one place.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "ProgramVersion.h"

namespace kalvix::settings {

inline const QString kCaption = QStringLiteral(KALVIX_CAPTION);
inline const QString kDoNotRenameCaption = QStringLiteral("Непереименовывать подкаталоги");
inline const QString kDoNotEnterCaption = QStringLiteral("Незаходить в подкаталоги");
inline constexpr char kStoredDirectory[] = "/";

inline constexpr QPoint kPosition{222, 109};
inline constexpr QSize kClientSize{208, 320};

// Relative to the window's client area.
inline constexpr QRect kDriveComboGeometry{0, 0, 208, 22};
inline constexpr QRect kDirectoryListGeometry{0, 22, 208, 225};
inline constexpr QRect kPanelGeometry{0, 247, 208, 73};
// Relative to the panel.
inline constexpr QRect kCheckBox1Geometry{8, 8, 196, 17};
inline constexpr QRect kCheckBox2Geometry{8, 24, 177, 17};
inline constexpr QRect kSpeedButtonGeometry{8, 43, 193, 22};

inline constexpr QColor kWindowColour{0x4E, 0x40, 0xAA};  // 11157582, $00AA404E
inline constexpr QColor kListColour{0xAE, 0xAE, 0xAE};    // 11447982, $00AEAEAE
inline constexpr QColor kWindowText{0xFF, 0xFF, 0x00};    // clYellow
inline constexpr QColor kListText{0x00, 0x00, 0x00};      // clBlack
inline constexpr QColor kDisabledText{0x80, 0x80, 0x80};  // clGrayText
inline constexpr QColor kEmbossLight{0xFF, 0xFF, 0xFF};   // clBtnHighlight

inline const QString kFontFamily = QStringLiteral("MS Sans Serif");
inline constexpr int kFontPixels = 11;

// "MS Sans Serif" at 11 pixels; where it is missing, faces of the same widths before any
// sans-serif face, so that the captions fit their controls.
inline QFont WindowFont(bool bold = false) {
    QFont font;
    font.setFamilies({kFontFamily, QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    font.setPixelSize(kFontPixels);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    return font;
}

inline constexpr int kDriveRowHeight = 16;
inline constexpr int kDriveRowsShown = 8;
inline constexpr int kDriveIconOffset = 4;
inline constexpr int kDirectoryRowHeight = 17;
inline constexpr int kDirectoryIndent = 8;  // a step of the staircase of path rows
inline constexpr int kSmallIcon = 16;

}  // namespace kalvix::settings
