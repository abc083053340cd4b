#include "FocusRect.h"

#include <QPainter>
#include <vector>

namespace kalvix {

void DrawFocusRect(QPainter& painter, const QRect& rect, const QColor& colour) {
    if (rect.isEmpty())
        return;
    // A checkerboard, as the classic controls draw it: the corners meet without a gap
    // or two dots side by side.
    std::vector<QPoint> dots;
    const auto dot = [&](int x, int y) {
        if ((x - rect.left() + y - rect.top()) % 2 == 0)
            dots.emplace_back(x, y);
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        dot(x, rect.top());
        dot(x, rect.bottom());
    }
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        dot(rect.left(), y);
        dot(rect.right(), y);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(colour);
    painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
    painter.restore();
}

}  // namespace kalvix
