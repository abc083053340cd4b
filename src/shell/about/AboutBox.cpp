#include "AboutBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include "AboutText.h"

namespace kalvix {
namespace {

constexpr auto kCaption = "Information";
constexpr auto kCopySeparator = "---------------------------\n";
constexpr auto kCopyButtonGap = "   ";

// A button caption as the user reads it: "&&" is a literal ampersand, a single "&"
// only marks the mnemonic.
QString WithoutMnemonic(const QString& caption) {
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        plain += caption[i];
    }
    return plain;
}

// QMessageBox, plus what the desktop's standard dialog does and Qt leaves out on Linux:
// Ctrl+C copies caption, text and buttons, and the box is centred on the screen rather
// than over the window that opened it.
class AboutMessageBox : public QMessageBox {
  public:
    explicit AboutMessageBox(QScreen* screen) : screen_(screen) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QApplication::clipboard()->setText(CopyText());
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    // QDialog's showEvent centres the box over its transient parent; by the time it
    // returns the box has its final size, so it is moved to the screen's centre here.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        QRect frame = frameGeometry();
        frame.moveCenter(screen_->availableGeometry().center());
        move(frame.topLeft());
    }

  private:
    QString CopyText() const {
        QStringList captions;
        for (const QAbstractButton* button : buttons())
            captions << WithoutMnemonic(button->text());
        const QString separator = QString::fromLatin1(kCopySeparator);
        return separator + windowTitle() + u'\n' + separator + text() + u'\n' + separator +
               captions.join(QString::fromLatin1(kCopyButtonGap)) + u'\n' + separator;
    }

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
