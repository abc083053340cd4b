/*
 * Finds icons by row kind from a small table and builds the program's icon from the resource tree.
 * RowIcon() asks the application's style for its fallback, so it needs a running QApplication.
 */
#include "Icons.h"

#include <QApplication>
#include <QDirIterator>
#include <QStyle>

namespace kalvix {
namespace {

struct IconSource {
    RowKind kind;
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

constexpr IconSource kRowIcons[] = {
    {RowKind::VolumeRoot, "drive-harddisk", QStyle::SP_DriveHDIcon},
    {RowKind::OpenFolder, "folder-open", QStyle::SP_DirOpenIcon},
    {RowKind::Folder, "folder", QStyle::SP_DirClosedIcon},
};

}  // namespace

QIcon RowIcon(RowKind kind) {
    for (const IconSource& source : kRowIcons)
        if (source.kind == kind)
            return QIcon::fromTheme(QString::fromLatin1(source.themeName),
                                    QApplication::style()->standardIcon(source.fallback));
    // A kind that has no entry in the table gets a null icon, which draws nothing.
    return {};
}

QIcon ProgramIcon() {
    QIcon icon;
    // Each directory found stands for one size: "48x48" would add
    // ":/icons/hicolor/48x48/apps/kalvix.png". A new size needs no change here.
    QDirIterator sizes(QStringLiteral(":/icons/hicolor"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (sizes.hasNext())
        icon.addFile(sizes.next() + QStringLiteral("/apps/kalvix.png"));
    return icon;
}

}  // namespace kalvix
