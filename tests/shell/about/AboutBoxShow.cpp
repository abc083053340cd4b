// Opens the about box over a window in the main window's colours and exits when the box
// is closed; the screenshot test drives it under Xvfb.
#include <QApplication>
#include <QLabel>

#include "AboutBox.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Tool);
    window.setStyleSheet(QStringLiteral("color: yellow; background-color: blueviolet;"));
    window.setGeometry(222, 109, 208, 320);
    new QLabel(QStringLiteral("Start"), &window);
    window.show();
    kalvix::ShowAboutBox(&window);
    return 0;
}
