// The main window's description (../logic/WindowDescription.h) in Qt's types, with what
// only the Qt window draws.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "WindowDescription.h"

namespace kalvix::settings {

constexpr QRect ToRect(form::Box box) {
    return {box.left, box.top, box.width, box.height};
}
constexpr QColor ToColor(form::Colour colour) {
    return {form::Red(colour), form::Green(colour), form::Blue(colour)};
}

inline const QString kCaption = QString::fromUtf16(form::kCaption);
inline const QString kDoNotRenameCaption = QString::fromUtf16(form::kDoNotRenameCaption);
inline const QString kDoNotEnterCaption = QString::fromUtf16(form::kDoNotEnterCaption);
inline const QString kDriveComboName = QString::fromUtf16(form::kDriveComboName);
inline const QString kDirectoryListName = QString::fromUtf16(form::kDirectoryListName);
inline const QString kPanelName = QString::fromUtf16(form::kPanelName);
inline constexpr char kStoredDirectory[] = "/";

inline constexpr QPoint kPosition{form::kPosition.x, form::kPosition.y};
inline constexpr QSize kClientSize{form::kClientSize.width, form::kClientSize.height};

// Relative to the window's client area.
inline constexpr QRect kDriveComboGeometry = ToRect(form::kDriveComboGeometry);
inline constexpr QRect kDirectoryListGeometry = ToRect(form::kDirectoryListGeometry);
inline constexpr QRect kPanelGeometry = ToRect(form::kPanelGeometry);
// Relative to the panel.
inline constexpr QRect kCheckBox1Geometry = ToRect(form::kCheckBox1Geometry);
inline constexpr QRect kCheckBox2Geometry = ToRect(form::kCheckBox2Geometry);
inline constexpr QRect kSpeedButtonGeometry = ToRect(form::kSpeedButtonGeometry);

inline constexpr QColor kWindowColour = ToColor(form::kWindowColour);
inline constexpr QColor kListColour = ToColor(form::kListColour);
inline constexpr QColor kWindowText = ToColor(form::kWindowText);
inline constexpr QColor kListText = ToColor(form::kListText);
// The disabled caption's emboss, drawn by the window where Windows draws it itself.
inline constexpr QColor kDisabledText{0x80, 0x80, 0x80};  // clGrayText
inline constexpr QColor kEmbossLight{0xFF, 0xFF, 0xFF};   // clBtnHighlight

inline const QString kFontFamily = QString::fromUtf16(form::kFontFace);
using form::kFontPixels;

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

using form::kDirectoryIndent;
using form::kDirectoryRowHeight;
using form::kDriveIconOffset;
using form::kDriveRowHeight;
using form::kDriveRowsShown;
using form::kSmallIcon;

}  // namespace kalvix::settings
