// The dotted focus rectangle of the desktop's classic controls: which control has the
// keyboard focus shows whatever Qt's style would draw, on any of the window's colours.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace kalvix {

// Every other pixel of the outline of `rect`, in `colour`, its top left corner one of them.
void DrawFocusRect(QPainter& painter, const QRect& rect, const QColor& colour);

}  // namespace kalvix
