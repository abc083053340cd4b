// Where the window goes: at its stored place, unless that would leave part of it off the
// screen's available area; then moved back inside it, as far as it fits.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kalvix {

// The top left corner for a window of outer size `frame` that wants to be at `wanted`.
// A window larger than `available` keeps its top left corner on it.
QPoint PlaceOnScreen(const QRect& available, const QSize& frame, const QPoint& wanted);

}  // namespace kalvix
