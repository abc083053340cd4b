/*
 * Paints a caption button by hand from the state QAbstractButton keeps: a one-pixel bevel, sunken
 * while pressed and raised under the mouse, then the caption. A disabled button gets no bevel and
 * an embossed caption.
 */
#include "TJvSpeedButton.h"

#include <qdrawutil.h>
#include <QPainter>

#include "WindowSettings.h"

namespace settings = kalvix::settings;

TJvSpeedButton::TJvSpeedButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    setText(caption);
    // A click leaves the keyboard focus on the control that had it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);  // the frame follows the mouse
}

QSize TJvSpeedButton::sizeHint() const {
    return settings::kSpeedButtonGeometry.size();
}

void TJvSpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Pressed is tested first, since the mouse is normally over a pressed button too.
    if (isEnabled() && isDown())
        qDrawShadeRect(&painter, rect(), palette(), true, 1);
    else if (isEnabled() && underMouse())
        qDrawShadeRect(&painter, rect(), palette(), false, 1);

    // One line, centred, clipped at the button's edges when it is wider.
    painter.setFont(settings::WindowFont(true));
    constexpr int kFlags = Qt::AlignCenter | Qt::TextSingleLine;
    if (isEnabled()) {
        painter.setPen(settings::kWindowText);
        painter.drawText(rect(), kFlags, text());
    } else {
        // The light copy, one pixel right and down, must come first so that the caption proper
        // covers all but its edge.
        painter.setPen(settings::kEmbossLight);
        painter.drawText(rect().translated(1, 1), kFlags, text());
        painter.setPen(settings::kDisabledText);
        painter.drawText(rect(), kFlags, text());
    }
}
