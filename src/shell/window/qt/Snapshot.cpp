#include "Snapshot.h"

#include <QPainter>

namespace kalvix {

Snapshot::Snapshot(QWidget* parent, const QRect& area) : QWidget(parent) {
    setGeometry(area);
    // Opaque: Qt then paints nothing that lies under it, neither the controls nor the
    // parent's background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void Snapshot::Take() {
    if (!window()->isVisible())
        return;
    // Taken while hidden, so that it pictures the controls, not itself; at the screen's
    // pixel ratio, so that it is copied without scaling.
    picture_ = parentWidget()->grab(geometry());
    raise();
    show();
}

void Snapshot::Drop() {
    hide();
    picture_ = {};
}

void Snapshot::paintEvent(QPaintEvent*) {
    QPainter(this).drawPixmap(0, 0, picture_);
}

}  // namespace kalvix
