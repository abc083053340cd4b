#include "TJvSpeedButton.h"

#include <qdrawutil.h>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "WindowSettings.h"

namespace settings = kalvix::settings;

TJvSpeedButton::TJvSpeedButton(const QString& caption, QWidget* parent)
    : QAbstractButton(parent), caption_(settings::WindowFont(true)) {
    caption_.SetText(caption);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);  // the frame follows the mouse
    // The face is see-through: the button draws the panel's colour under its caption
    // itself, and the panel need not be drawn under the button at each entry of a run.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TJvSpeedButton::SetCaption(const QString& caption) {
    if (caption == caption_.Text())
        return;
    caption_.SetText(caption);
    update(CaptionBand());
}

QSize TJvSpeedButton::sizeHint() const {
    return settings::kSpeedButtonGeometry.size();
}

QRect TJvSpeedButton::CaptionBand() const {
    const int lineHeight = static_cast<int>(std::ceil(caption_.Height()));
    return {0, (height() - lineHeight) / 2, width(), lineHeight + 1};
}

void TJvSpeedButton::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QWidget* under = parentWidget();
    painter.fillRect(event->rect(), under->palette().brush(under->backgroundRole()));
    if (isEnabled() && isDown())
        qDrawShadeRect(&painter, rect(), palette(), true, 1);
    else if (isEnabled() && underMouse())
        qDrawShadeRect(&painter, rect(), palette(), false, 1);

    // One line, centred, cut at the button's edges when it is wider.
    const QPointF topLeft((width() - caption_.Width()) / 2, CaptionBand().top());
    if (isEnabled()) {
        caption_.Draw(painter, topLeft, rect(), settings::kWindowText);
    } else {
        caption_.Draw(painter, topLeft + QPointF(1, 1), rect(), settings::kEmbossLight);
        caption_.Draw(painter, topLeft, rect(), settings::kDisabledText);
    }
}
