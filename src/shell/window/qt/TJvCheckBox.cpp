/*
 * Leaves the box and caption to the style but takes over the focus frame. The base class's
 * painting goes through the overridden initStyleOption(), so the style never learns of focus or
 * hover.
 */
#include "TJvCheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "FocusRect.h"
#include "WindowSettings.h"

TJvCheckBox::TJvCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    setChecked(true);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, kalvix::settings::kWindowText);
    setPalette(colours);
}

void TJvCheckBox::initStyleOption(QStyleOptionButton* option) const {
    QCheckBox::initStyleOption(option);
    option->state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
}

void TJvCheckBox::paintEvent(QPaintEvent* event) {
    QCheckBox::paintEvent(event);
    // Asks the widget, since the option has had its focus state removed.
    if (!hasFocus())
        return;
    QStyleOptionButton option;
    initStyleOption(&option);
    QPainter painter(this);
    // Within the box, so that no edge of it is cut off.
    const QRect frame =
        style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, this) & rect();
    kalvix::DrawFocusRect(painter, frame, kalvix::settings::kWindowText);
}
