#include "TJvCheckBox.h"

#include "WindowSettings.h"

TJvCheckBox::TJvCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    setChecked(true);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, kalvix::settings::kWindowText);
    setPalette(colours);
}
