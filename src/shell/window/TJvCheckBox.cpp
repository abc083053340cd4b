/*
 * Sets up a check box that starts ticked, in the window's text colour, and hides the mouse from
 * the style that draws it.
 */
#include "TJvCheckBox.h"

#include <QStyleOptionButton>

#include "WindowSettings.h"

TJvCheckBox::TJvCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    setChecked(true);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, kalvix::settings::kWindowText);
    setPalette(colours);
}

void TJvCheckBox::initStyleOption(QStyleOptionButton* option) const {
    // The base call fills in the state, so the flag can be cleared only afterwards.
    QCheckBox::initStyleOption(option);
    option->state &= ~QStyle::State_MouseOver;
}
