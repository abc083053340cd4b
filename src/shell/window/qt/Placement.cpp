/*
 * Clamps a window's position to the available area, each axis on its own.
 */
#include "Placement.h"

#include <algorithm>

namespace kalvix {

QPoint PlaceOnScreen(const QRect& available, const QSize& frame, const QPoint& wanted) {
    // The lower bound is applied last so that it wins: on a length of 1920 from 0, size 800 wanted
    // at 1500 goes to 1120, but size 2000 gives -80 and then 0.
    const auto along = [](int want, int size, int first, int length) {
        return std::max(first, std::min(want, first + length - size));
    };
    return {along(wanted.x(), frame.width(), available.left(), available.width()),
            along(wanted.y(), frame.height(), available.top(), available.height())};
}

}  // namespace kalvix
