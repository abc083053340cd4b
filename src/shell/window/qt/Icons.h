// The icons of the drive selector's and the directory list's rows, the desktop's icon theme
// first and Qt's standard icons where the theme has none; and the program's own.
#pragma once

#include <QIcon>

#include "DirectorySelection.h"

namespace kalvix {

QIcon RowIcon(RowKind kind);

// The program's own icon, from the PNGs built into it at every size there is.
QIcon ProgramIcon();

}  // namespace kalvix
