#include "AboutBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include "AboutText.h"
#include "CopyingMessageBox.h"

namespace kalvix {
namespace {

constexpr auto kCaption = "Information";

// The box is centred on the screen rather than over the window that opened it, as the
// desktop's standard dialog is.
class AboutMessageBox : public CopyingMessageBox {
  public:
    explicit AboutMessageBox(QScreen* screen) : screen_(screen) {}

  protected:
    // QDialog's showEvent centres the box over its transient parent; by the time it
    // returns the box has its final size, so it is moved to the screen's centre here.
    void showEvent(QShowEvent* event) override {
        CopyingMessageBox::showEvent(event);
        QRect frame = frameGeometry();
        frame.moveCenter(screen_->availableGeometry().center());
        move(frame.topLeft());
    }

  private:
    QScreen* screen_;
};

bool aboutBoxOpen = false;

}  // namespace

void ShowAboutBox(QWidget* parent) {
    if (aboutBoxOpen)
        return;
    aboutBoxOpen = true;
    struct Reopenable {
        ~Reopenable() { aboutBoxOpen = false; }
    } reopenable;

    QWidget* window = parent ? parent->window() : nullptr;
    QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();

    // No parent widget: a child dialog would take on the style sheet of the window that
    // opened it, and the box keeps the desktop's colours. The window is still its
    // transient parent, so the window manager keeps the box above it.
    AboutMessageBox box(screen);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QString::fromLatin1(kCaption));
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(kAboutText.data(), static_cast<qsizetype>(kAboutText.size()))
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    // The desktop's standard dialog puts its button in the middle below the text.
    if (auto* buttonBox = box.findChild<QDialogButtonBox*>())
        buttonBox->setCenterButtons(true);
    if (window && window->windowHandle()) {
        box.winId();
        box.windowHandle()->setTransientParent(window->windowHandle());
    }
    box.exec();
}

}  // namespace kalvix
