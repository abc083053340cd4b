/*
 * Sets the palette's Window colour, which auto-fill then paints behind the panel's children.
 */
#include "TJvPanel.h"

#include "WindowSettings.h"

TJvPanel::TJvPanel(QWidget* parent) : QWidget(parent) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kalvix::settings::kWindowColour);
    setPalette(colours);
    setAutoFillBackground(true);
}
