// The icons of the drive selector's and the directory list's rows: the desktop's icon
// theme first, Qt's standard icons where the theme has none.
#pragma once

#include <QIcon>

#include "DirectorySelection.h"

namespace kalvix {

QIcon RowIcon(RowKind kind);

}  // namespace kalvix
